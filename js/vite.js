// veilmark for Vite: a plug-in that hides every address in the assets and
// chunks of a build that veilmark-page reads (pages, feeds and other XML,
// JSON files and web app manifests, scripts) as they are emitted, each by
// its file name's kind, and reports what stays exposed (text files...).
// Once the bundle is written, the files that Vite copied from the public
// folder are rewritten in place as veilmark-page -i does it.
import { exposedError, hideSiteFile, hideSiteFolder, siteSeed, siteSettings } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(options = {}) {
  const { failOnExposed = false } = options;
  let seed, settings, referencesOnly, written;
  // What stays exposed in the whole build, said once, as --check says it:
  // when the bundle is written, with what came from public/.
  let exposed = "";
  return {
    name: "veilmark",
    apply: "build",
    // After vite:build-html, which emits the pages in its own generateBundle.
    enforce: "post",
    configResolved(config) {
      seed = siteSeed(options, config.root);
      written = config.build.write !== false;
      // The project's veilmark.json, under the options.
      ({ settings, referencesOnly } = siteSettings(config.root, options));
    },
    generateBundle(_, bundle) {
      exposed = "";
      for (const [fileName, output] of Object.entries(bundle)) {
        // A chunk's code is a string; an asset's source a string or bytes.
        const field = output.type === "chunk" ? "code" : "source";
        const text = typeof output[field] === "string";
        const bytes = text ? encoder.encode(output[field]) : output[field];
        const done = hideSiteFile(bytes, fileName, { seed, referencesOnly, settings });
        if (done === null) continue;
        exposed += done.exposed;
        if (done.changed) output[field] = text ? decoder.decode(done.hidden) : done.hidden;
      }
      if ((exposed && failOnExposed) || !written) report(this);
    },
    // What is in the output folder and not in the bundle came from public/.
    writeBundle({ dir }, bundle) {
      if (dir !== undefined) exposed += hideSiteFolder(dir, { seed, referencesOnly, settings, done: Object.keys(bundle) });
      report(this);
    },
  };

  function report(context) {
    if (exposed && failOnExposed) context.error(exposedError(exposed).message);
    if (exposed) context.warn(`addresses that cannot be hidden:\n${exposed}`);
  }
}
