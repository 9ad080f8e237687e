// The package's API over a folder of pages: for each FILE in the folder,
// OUT/FILE.hidden is hidePage over its bytes with the seed, OUT/FILE.string
// the same over it as a string (only for pages in valid UTF-8), OUT/FILE.refs
// with referencesOnly, and OUT/FILE.json what checkPage lists, or the error
// each threw.
//     node api.mjs PACKAGE FOLDER OUT SEED
import { readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [packageFolder, folder, out, seedText] = process.argv.slice(2);
const { hidePage, checkPage } = await import(pathToFileURL(join(packageFolder, "index.js")));
const seed = Number(seedText);
const strict = new TextDecoder("utf-8", { fatal: true, ignoreBOM: true });

function attempt(file, run) {
  try {
    writeFileSync(file, run());
  } catch (error) {
    writeFileSync(file + ".error", `${error.name}: ${error.message}`);
  }
}

for (const name of readdirSync(folder).sort()) {
  const page = new Uint8Array(readFileSync(join(folder, name)));
  attempt(join(out, `${name}.hidden`), () => hidePage(page, { seed }));
  attempt(join(out, `${name}.refs`), () => hidePage(page, { seed, referencesOnly: true }));
  attempt(join(out, `${name}.json`), () => JSON.stringify(checkPage(page, { name })));
  let text = null;
  try {
    text = strict.decode(page);
  } catch {
    // not UTF-8: as a string it would not be the same page
  }
  if (text !== null) attempt(join(out, `${name}.string`), () => hidePage(text, { seed }));
}
