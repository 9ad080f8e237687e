// veilmark-page on Node.js: the native program's command line, messages and
// exit statuses, with the page module in WebAssembly and the files read and
// written here.
import * as fs from "node:fs";
import { REFERENCES_ONLY, VeilmarkError, checkPage, encodingKnown, rewritePage, summary, whyRefused } from "./module.js";
import { FileError, readPage, reason, replaceFile, writeAll } from "./files.js";
import { parseOptions } from "./options.js";
import { forEachPage } from "./walk.js";
import { version } from "./version.js";

const usage = `Usage: veilmark-page [OPTION]... [FILE]...
Hides every e-mail address in HTML pages from address harvesters, while
browsers show the pages as before.  Writes each page to standard output.

A FILE that is a folder stands for every *.html and *.htm page in it and in
its folders, in the order of their paths.  With no FILE, or when FILE is -,
reads standard input.  A FILE that is not an HTML page, by its name or its
bytes, is left as it is.

  -i, --in-place  rewrite each FILE in place; a FILE with nothing to hide
                    is not written at all
      --check     change nothing: list each exposed address as
                    FILE:LINE:COLUMN: ADDRESS: PLACE
      --references-only  hide text with character references alone, no
                    filler comment, for pages that a framework hydrates
      --encoding=LABEL  read a page that declares no encoding (no byte order
                    mark, no <meta charset>) in LABEL instead of UTF-8
  -j, --jobs=N    read and rewrite up to N pages at once (1 to 1024); by
                    default one for each processor when there is more than
                    one page, the output and messages in order all the same
  -v, --verbose   tell how many addresses each FILE had, and the total
      --seed=N    draw the filler comments from the seed N (0 to 4294967295)
                    instead of SOURCE_DATE_EPOCH (seconds since 1970, in
                    decimal; empty counts as unset) or, without it, a new
                    seed on each run
  -h, --help      display this help and exit
      --version   output version information and exit

Exit status: 0 if all went well, 1 if --check found an address, 2 if there
was trouble (bad usage, a file that could not be read or written, or that
is not an HTML page).
`;

const encoder = new TextEncoder();

function warn(name, text) {
  process.stderr.write(`veilmark-page: ${name}: ${text}\n`);
}

// Standard output as the C library's stream: after the first error nothing
// more goes through, and the error is reported at the end.
const output = {
  error: null,
  write(bytes) {
    if (this.error !== null) return;
    try {
      writeAll(1, typeof bytes === "string" ? encoder.encode(bytes) : bytes);
    } catch (error) {
      this.error = error;
    }
  },
};

// Standard error takes the summary as the native program writes it, line
// by line between the warnings.
function tell(bytes) {
  if (bytes.length > 0) process.stderr.write(bytes);
}

// In place only a regular file is replaced; a FIFO is not even read, as
// that would take its data from whoever writes to it.
function isRegularFile(name) {
  let info;
  try {
    info = fs.statSync(name);
  } catch {
    return true;
  }
  if (info.isFile()) return true;
  warn(name, "not a regular file");
  return false;
}

// The page rewritten, or checked; false when it could not be written in place.
function doPage(name, page, options, seed) {
  if (options.check) {
    const { report, count } = checkPage(page, encoder.encode(name), false, options.encodingLabel);
    output.write(report);
    return count > 0 ? 1 : 0;
  }
  const { output: bytes, changed } = rewritePage(page, seed, options.referencesOnly ? REFERENCES_ONLY : 0,
    options.encodingLabel);
  if (!options.inPlace) {
    output.write(bytes);
  } else if (changed) {
    // An untouched file keeps its time stamp, so that a site's upload skips it.
    replaceFile(name, bytes);
  }
  return 0;
}

// 0, 1 for a --check that found an address, 2 for trouble.
function processFile(name, options, seed) {
  if (options.inPlace && !isRegularFile(name)) return 2;
  let page;
  try {
    page = readPage(name);
  } catch (error) {
    warn(name, reason(error));
    return 2;
  }
  try {
    const why = whyRefused(page, encoder.encode(name));
    if (why !== "") {
      warn(name, why);
      return 2;
    }
    const status = doPage(name, page, options, seed);
    tell(summary.add(encoder.encode(name)));
    return status;
  } catch (error) {
    if (!(error instanceof VeilmarkError || error instanceof FileError)) throw error;
    warn(name, error.message);
    return 2;
  }
}

function processAll(options) {
  // One seed for the whole run, drawn again from the start for each file:
  // a file's output then depends on its own bytes alone.
  const seed = options.seedGiven ? options.seed : Math.floor(Math.random() * 2 ** 32);
  let status = 0;
  // Node.js reads one page at a time: -j is taken, as the native program
  // takes it, and changes nothing, its output being the same for any N.
  summary.start(options.check, options.verbose);
  const trouble = (name, why) => {
    warn(name, why);
    status = 2;
  };
  for (const operand of options.files) {
    forEachPage(operand, (name) => { status = Math.max(status, processFile(name, options, seed)); }, trouble);
  }
  tell(summary.finish());
  return status;
}

// --encoding's label checked by the module's table of labels, as the
// native program checks it, and kept as bytes for the module.
function parseEncoding(parsed) {
  const { options } = parsed;
  if (!options || options.encoding === null) return parsed;
  // The label's bytes as they were on the command line.
  const label = Buffer.from(options.encoding, "utf8");
  if (!encodingKnown(label)) return { error: `unknown encoding '${options.encoding}'` };
  options.encodingLabel = label;
  return parsed;
}

function run(argv, environment) {
  const { options, error } = parseEncoding(parseOptions(argv, environment.SOURCE_DATE_EPOCH));
  if (error) {
    process.stderr.write(`veilmark-page: ${error}\nTry 'veilmark-page --help' for more information.\n`);
    return 2;
  }
  let status = 0;
  if (options.help) {
    output.write(usage);
  } else if (options.version) {
    output.write(`veilmark-page ${version}\nCopyright (c) 2026 the veilmark developers\nLicense: MIT.\n`);
  } else {
    status = processAll(options);
  }
  if (output.error !== null) {
    process.stderr.write(`veilmark-page: write error: ${reason(output.error)}\n`);
    return 2;
  }
  return status;
}

export function main() {
  process.exitCode = run(process.argv.slice(2), process.env);
}
