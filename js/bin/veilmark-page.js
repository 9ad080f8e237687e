#!/usr/bin/env node
// veilmark-page: rewrites whole HTML pages so that every e-mail address in
// them is hidden from harvesters, while browsers show the page as before.
// The native program's own code, built to WebAssembly, run over node:fs.
import { runProgram } from "../lib/host.js";

process.exitCode = runProgram(process.argv.slice(2), process.env);
