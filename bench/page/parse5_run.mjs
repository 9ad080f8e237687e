// What a JavaScript site tool does to rewrite a page: parse it with parse5
// and serialise the tree again.  Each FILE is read, parsed, serialised and
// written to standard output, in order, in this one process.
import { readFileSync, writeSync } from "node:fs";
import { parse, serialize } from "parse5";

for (const file of process.argv.slice(2)) {
  const page = serialize(parse(readFileSync(file, "utf8")));
  writeSync(1, page);
}
