// A page larger than the module's memory can hold with its rewrite: an
// error that says so, and the next page rewritten as if nothing had
// happened.  Prints the error's code and the next page's rewrite.
//     node memory.mjs PACKAGE
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const { hidePage } = await import(pathToFileURL(join(process.argv[2], "index.js")));
const page = new Uint8Array(2.2e9).fill(0x78);
page.set(new TextEncoder().encode("<p>jane@example.org "));
try {
  hidePage(page, { seed: 1 });
  console.log("no error");
} catch (error) {
  console.log(error.code);
}
console.log(hidePage("<p>jo@example.org</p>", { seed: 1 }));
