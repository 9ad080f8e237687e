// The package's API over files of every kind, each read as kindOf says its
// name is: prints, as JSON, for each FILE its kind, hidePage's output (as
// Latin-1, a byte to a character) and checkPage's list, then what an unknown
// kind throws.
//     node kinds.mjs PACKAGE SEED FILE...
import { readFileSync } from "node:fs";
import { basename, join } from "node:path";
import { pathToFileURL } from "node:url";

const [packageFolder, seedText, ...files] = process.argv.slice(2);
const { hidePage, checkPage, kindOf } = await import(pathToFileURL(join(packageFolder, "index.js")));
const seed = Number(seedText);

const result = { files: {} };
for (const file of files) {
  const bytes = new Uint8Array(readFileSync(file));
  const kind = kindOf(basename(file)) ?? undefined;
  result.files[basename(file)] = {
    kind: kind ?? null,
    hidden: Array.from(hidePage(bytes, { seed, kind }), (byte) => String.fromCharCode(byte)).join(""),
    string: hidePage(new TextDecoder().decode(bytes), { seed, kind }),
    findings: checkPage(bytes, { kind }),
  };
}
try {
  hidePage("<p>jo@example.org</p>", { kind: "pdf" });
} catch (error) {
  result.unknown = `${error.name}: ${error.message}`;
}
console.log(JSON.stringify(result));
