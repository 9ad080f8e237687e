// veilmark-page on Node.js: the native program's command line, messages and
// exit statuses, with the page module in WebAssembly and the files read and
// written here.
import { VeilmarkError, checkPage, rewritePage } from "./module.js";
import { FileError, readPage, reason, replaceFile, writeAll } from "./files.js";
import { parseOptions } from "./options.js";
import { version } from "./version.js";

const usage = `Usage: veilmark-page [OPTION]... [FILE]...
Hides every e-mail address in HTML pages from address harvesters, while
browsers show the pages as before.  Writes each page to standard output.

With no FILE, or when FILE is -, reads standard input.

  -i, --in-place  rewrite each FILE in place; a FILE with nothing to hide
                    is not written at all
      --check     change nothing: list each exposed address as
                    FILE:LINE:COLUMN: ADDRESS: PLACE
      --seed=N    draw the filler comments from the seed N (0 to 4294967295)
                    instead of SOURCE_DATE_EPOCH or, without it, a new seed
                    on each run
  -h, --help      display this help and exit
      --version   output version information and exit

Exit status: 0 if all went well, 1 if --check found an address, 2 if there
was trouble (bad usage, a file that could not be read or written).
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

// 0, 1 for a --check that found an address, 2 for trouble.
function processFile(name, options, seed) {
  let page;
  try {
    page = readPage(name);
  } catch (error) {
    warn(name, reason(error));
    return 2;
  }
  try {
    if (options.check) {
      const { report, count } = checkPage(page, encoder.encode(name));
      output.write(report);
      return count > 0 ? 1 : 0;
    }
    const { output: bytes, changed } = rewritePage(page, seed);
    if (!options.inPlace) {
      output.write(bytes);
    } else if (changed) {
      // An untouched file keeps its time stamp, so that a site's upload skips it.
      replaceFile(name, bytes);
    }
    return 0;
  } catch (error) {
    if (!(error instanceof VeilmarkError || error instanceof FileError)) throw error;
    warn(name, error.message);
    return 2;
  }
}

function run(argv, environment) {
  const { options, error } = parseOptions(argv, environment.SOURCE_DATE_EPOCH);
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
    // One seed for the whole run, drawn again from the start for each file:
    // a file's output then depends on its own bytes alone.
    const seed = options.seedGiven ? options.seed : Math.floor(Math.random() * 2 ** 32);
    for (const name of options.files) status = Math.max(status, processFile(name, options, seed));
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
