// veilmark for Vite: a plug-in that hides every address in the .html assets
// of a build as they are emitted.
import { exposedError, hideSitePage, siteSeed } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(options = {}) {
  const { referencesOnly = false, failOnExposed = false } = options;
  let seed;
  return {
    name: "veilmark",
    apply: "build",
    // After vite:build-html, which emits the pages in its own generateBundle.
    enforce: "post",
    configResolved(config) {
      seed = siteSeed(options, config.root);
    },
    generateBundle(_, bundle) {
      for (const [fileName, asset] of Object.entries(bundle)) {
        if (asset.type !== "asset" || !fileName.endsWith(".html")) continue;
        const text = typeof asset.source === "string";
        const bytes = text ? encoder.encode(asset.source) : asset.source;
        const { hidden, exposed } = hideSitePage(bytes, fileName, { seed, referencesOnly });
        if (exposed && failOnExposed) this.error(exposedError(exposed).message);
        if (exposed) this.warn(`addresses that cannot be hidden:\n${exposed}`);
        asset.source = text ? decoder.decode(hidden) : hidden;
      }
    },
  };
}
