// veilmark for Eleventy: eleventyConfig.addPlugin(veilmark, options) hides
// every address in each output that veilmark-page reads (pages, feeds, JSON
// files, scripts) as it is written, by its output path's kind, and reports
// what stays exposed (in text files, scripts, comments...).
import { exposedError, hideSiteFile, siteSeed } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(eleventyConfig, options = {}) {
  const seed = siteSeed(options);
  const { referencesOnly = false, failOnExposed = false } = options;
  eleventyConfig.addTransform("veilmark", function (content) {
    const outputPath = this.page?.outputPath ?? this.outputPath;
    if (typeof outputPath !== "string" || typeof content !== "string") return content;
    const done = hideSiteFile(encoder.encode(content), outputPath, { seed, referencesOnly });
    if (done === null) return content;
    if (done.exposed && failOnExposed) throw exposedError(done.exposed);
    if (done.exposed) console.warn(`veilmark: addresses that cannot be hidden:\n${done.exposed}`);
    return done.changed ? decoder.decode(done.hidden) : content;
  });
}
