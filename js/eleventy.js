// veilmark for Eleventy: eleventyConfig.addPlugin(veilmark, options) hides
// every address in each .html output as it is written.
import { exposedError, hideSitePage, siteSeed } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(eleventyConfig, options = {}) {
  const seed = siteSeed(options);
  const { referencesOnly = false, failOnExposed = false } = options;
  eleventyConfig.addTransform("veilmark", function (content) {
    const outputPath = this.page?.outputPath ?? this.outputPath;
    if (typeof outputPath !== "string" || !outputPath.endsWith(".html")) return content;
    const { hidden, exposed } = hideSitePage(encoder.encode(content), outputPath, { seed, referencesOnly });
    if (exposed && failOnExposed) throw exposedError(exposed);
    return decoder.decode(hidden);
  });
}
