// veilmark: hides every e-mail address in an HTML page, a feed, a JSON
// file or a script from address harvesters, while browsers and readers get
// the same as before.  The same rewrite and check as the veilmark-page
// program, from its own code built to WebAssembly.
import { REFERENCES_ONLY, VeilmarkError, checkPage as check, rewritePage, siteKind } from "./lib/module.js";

export { VeilmarkError };

/**
 * What veilmark-page reads a file of a site as, by its name: "page" (*.html,
 * *.htm), "xml", "json", "script" or "text"; null for a file that it leaves
 * unread (an image, a font, an archive, a name it does not know).
 */
export function kindOf(name) {
  if (typeof name !== "string") throw new TypeError("veilmark: kindOf takes a file's name");
  return siteKind(name);
}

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

// Addresses published on purpose, as the module's calls take them: a list
// of strings, each with an "@", as --allow takes them.
function allowedOf(allow) {
  if (allow === undefined) return "";
  if (!Array.isArray(allow)) throw new TypeError("veilmark: allow takes an array of addresses");
  return allow.map((address) => {
    if (typeof address !== "string" || !address.includes("@") || address.includes("\n")) {
      throw new TypeError(`veilmark: invalid allowed address '${address}': no '@'`);
    }
    return `allow\t${address}\n`;
  }).join("");
}

/**
 * The page (or the file of the kind) with every address hidden, in the form
 * it was given: a string for a string, bytes for bytes; those in allow left
 * as they are.
 */
export function hidePage(html, { seed, referencesOnly = false, kind, allow } = {}) {
  return rewritePage(pageOf(html, "hidePage"), seedOf(seed), referencesOnly ? REFERENCES_ONLY : 0, kind,
    allowedOf(allow)).output;
}

// One line of the report: ":LINE:COLUMN: ADDRESS: PLACE", the name left
// empty.  No place's name holds ": ", so the last one ends the address.
// A file that its kind's syntax could not read has ": REASON" first.
const reportLine = /^:(\d+):(\d+): (.*): ([^:]*)$/s;
const notReadLine = /^: (.*)$/s;

function finding(line, name) {
  const found = reportLine.exec(line);
  if (found) return { line: Number(found[1]), column: Number(found[2]), address: found[3], place: found[4] };
  const notRead = notReadLine.exec(line);
  if (!notRead) throw new Error(`veilmark: ${name}: a report that does not parse`);
  return { line: 0, column: 0, address: "", place: "not read", reason: notRead[1] };
}

/**
 * Every exposed address in the page (or the file of the kind), as
 * veilmark-page --check lists it: the line and the column (in bytes) from 1,
 * the address as a harvester reads it, and the place ("text", "attribute",
 * "mailto link", "JSON string", "text file", an element's name...).  A file
 * that its kind's syntax could not read comes first as { place: "not read",
 * reason }, its line and column 0.  The addresses in allow are not listed.
 */
export function checkPage(html, { name = "-", kind, allow } = {}) {
  let checked;
  try {
    checked = check(pageOf(html, "checkPage"), new Uint8Array(), false, kind, allowedOf(allow));
  } catch (error) {
    if (error instanceof VeilmarkError) error.message = `${name}: ${error.message}`;
    throw error;
  }
  const lines = decoder.decode(checked.report).split("\n").slice(0, -1);
  const findings = lines.map((line) => finding(line, name));
  if (findings.length !== checked.count) throw new Error(`veilmark: ${name}: a report that does not parse`);
  return findings;
}
