// What the plug-ins share: a seed that a site's build always gets the same,
// and the rewrite of the files of a built site, each by its kind.
import * as fs from "node:fs";
import * as path from "node:path";
import { REFERENCES_ONLY, checkPage, environmentSeed, excludedBy, rewritePage, siteKind } from "./module.js";

export { hideSiteFolder, siteSettings } from "./host.js";

// FNV-1a over the name's UTF-8: the same name, the same seed, everywhere.
function nameSeed(name) {
  let hash = 0x811c9dc5;
  for (const byte of new TextEncoder().encode(name)) hash = Math.imul(hash ^ byte, 0x01000193) >>> 0;
  return hash;
}

/**
 * The seed of a site's build: the one given, else SOURCE_DATE_EPOCH's (as
 * veilmark-page takes it), else one from the site's name, which is the
 * package name in the project's package.json when it has one.
 */
export function siteSeed({ seed, site } = {}, root = process.cwd()) {
  if (seed !== undefined) return seed;
  const fromEnvironment = environmentSeed(process.env.SOURCE_DATE_EPOCH);
  if (fromEnvironment.given) return fromEnvironment.seed;
  if (site === undefined) {
    try {
      site = JSON.parse(fs.readFileSync(path.join(root, "package.json"), "utf8")).name;
    } catch {
      // no package.json: the fixed name below
    }
  }
  return nameSeed(site ?? "veilmark");
}

const encoder = new TextEncoder();

/**
 * The file with its addresses hidden, read as veilmark-page's walk of a
 * site reads a file under the name (a page, a feed, a JSON file, a script,
 * a text file, whose addresses it can only report), and what stays exposed
 * (in scripts, styles, comments, text files...) as --check lists it under
 * the name; null for a file that the walk leaves unread, or that the
 * site's settings (siteSettings) exclude by its path from the output
 * folder; the addresses they allow are left as they are.
 */
export function hideSiteFile(bytes, name, { seed, referencesOnly = false, settings = "", path = name }) {
  const kind = siteKind(name);
  if (kind === null || excludedBy(path, settings)) return null;
  const { output: hidden, changed } = rewritePage(bytes, seed, referencesOnly ? REFERENCES_ONLY : 0, kind, settings);
  const { report, count } = checkPage(hidden, encoder.encode(name), true, kind, settings);
  return { hidden, changed, exposed: count ? new TextDecoder().decode(report) : "" };
}

export function exposedError(report) {
  return new Error(`veilmark: addresses that cannot be hidden:\n${report}`);
}
