// veilmark for Astro: an integration that hides every address in the built
// files once the build is done: the output folder walked as veilmark-page
// -i walks a site, pages, feeds, JSON files and scripts each by its kind,
// and text files reported.  Inside <astro-island> the page
// module gives text character references alone, so that hydration meets the
// nodes its framework rendered.
import { fileURLToPath } from "node:url";
import { exposedError, hideSiteFolder, siteSeed, siteSettings } from "./lib/site.js";

export default function veilmark(options = {}) {
  const { failOnExposed = false } = options;
  let root;
  return {
    name: "veilmark",
    hooks: {
      "astro:config:done": ({ config }) => {
        root = fileURLToPath(config.root);
      },
      "astro:build:done": ({ dir, logger }) => {
        const seed = siteSeed(options, root);
        const { settings, referencesOnly } = siteSettings(root, options);
        const exposed = hideSiteFolder(fileURLToPath(dir), { seed, referencesOnly, settings });
        if (!exposed) return;
        if (failOnExposed) throw exposedError(exposed);
        logger.warn(`addresses that cannot be hidden:\n${exposed}`);
      },
    },
  };
}
