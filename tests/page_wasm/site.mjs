// The plug-ins' hideSiteFolder over a folder and their siteSeed, from the
// package's own code.  Prints { report } or { error }, and { seed } or
// { seedError }, as JSON.
//     node site.mjs PACKAGE FOLDER SEED
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [packageFolder, folder, seed] = process.argv.slice(2);
const { hideSiteFolder, siteSeed } = await import(pathToFileURL(join(packageFolder, "lib", "site.js")));
const result = {};
try {
  result.report = hideSiteFolder(folder, { seed: Number(seed) });
} catch (error) {
  result.error = error.message;
}
try {
  result.seed = siteSeed({}, folder);
} catch (error) {
  result.seedError = error.message;
}
console.log(JSON.stringify(result));
