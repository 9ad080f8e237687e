// veilmark for Vite: a plug-in that hides every address in the assets and
// chunks of a build that veilmark-page reads (pages, feeds and other XML,
// JSON files and web app manifests, scripts) as they are emitted, each by
// its file name's kind, and reports what stays exposed (text files...).
import { exposedError, hideSiteFile, siteSeed, siteSettings } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(options = {}) {
  const { failOnExposed = false } = options;
  let seed, settings, referencesOnly;
  return {
    name: "veilmark",
    apply: "build",
    // After vite:build-html, which emits the pages in its own generateBundle.
    enforce: "post",
    configResolved(config) {
      seed = siteSeed(options, config.root);
      ({ settings, referencesOnly } = siteSettings(config.root, options));
    },
    generateBundle(_, bundle) {
      // What stays exposed in the whole bundle, said once, as --check says it.
      let exposed = "";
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
      if (exposed && failOnExposed) this.error(exposedError(exposed).message);
      if (exposed) this.warn(`addresses that cannot be hidden:\n${exposed}`);
    },
  };
}
