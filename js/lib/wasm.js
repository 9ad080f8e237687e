// The module, compiled from veilmark.wasm beside the package as it is
// imported: at once, with no top-level await, so that require() and a
// CommonJS config take the package too.  Some 300 KB compile in a few
// milliseconds.
import { readFileSync } from "node:fs";

export const compiled = new WebAssembly.Module(readFileSync(new URL("../veilmark.wasm", import.meta.url)));
