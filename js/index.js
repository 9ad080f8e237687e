// veilmark: hides every e-mail address in an HTML page from address
// harvesters, while browsers show the page as before.  The same rewrite and
// check as the veilmark-page program, from its own code built to WebAssembly.
import { REFERENCES_ONLY, VeilmarkError, checkPage as check, rewritePage } from "./lib/module.js";

export { VeilmarkError };

const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

function pageOf(html, what) {
  if (html instanceof Uint8Array || typeof html === "string") return html;
  throw new TypeError(`veilmark: ${what} takes a string or a Uint8Array`);
}

// A seed as veilmark-page's --seed takes it; without one, a new one per
// call, as the program draws one per run.
function seedOf(seed) {
  if (seed === undefined) return Math.floor(Math.random() * 2 ** 32);
  if (!Number.isInteger(seed) || seed < 0 || seed > 0xffffffff) {
    throw new RangeError(`veilmark: invalid seed ${seed}: an integer from 0 to 4294967295`);
  }
  return seed;
}

/**
 * The page with every address hidden, in the form it was given: a string
 * for a string, bytes for bytes.
 */
export function hidePage(html, { seed, referencesOnly = false } = {}) {
  return rewritePage(pageOf(html, "hidePage"), seedOf(seed), referencesOnly ? REFERENCES_ONLY : 0).output;
}

// One line of the report: ":LINE:COLUMN: ADDRESS: PLACE", the name left
// empty.  No place's name holds ": ", so the last one ends the address.
const reportLine = /^:(\d+):(\d+): (.*): ([^:]*)$/s;

/**
 * Every exposed address in the page, as veilmark-page --check lists it: the
 * line and the column (in bytes) from 1, the address as a harvester reads it,
 * and the place ("text", "attribute", "mailto link", an element's name...).
 */
export function checkPage(html, { name = "-" } = {}) {
  let checked;
  try {
    checked = check(pageOf(html, "checkPage"), new Uint8Array());
  } catch (error) {
    if (error instanceof VeilmarkError) error.message = `${name}: ${error.message}`;
    throw error;
  }
  const lines = decoder.decode(checked.report).split("\n").slice(0, -1);
  const findings = lines.map((line) => {
    const [, row, column, address, place] = reportLine.exec(line);
    return { line: Number(row), column: Number(column), address, place };
  });
  if (findings.length !== checked.count) throw new Error(`veilmark: ${name}: a report that does not parse`);
  return findings;
}
