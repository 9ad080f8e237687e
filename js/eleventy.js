// veilmark for Eleventy: eleventyConfig.addPlugin(veilmark, options) hides
// every address in each output that veilmark-page reads (pages, feeds, JSON
// files, scripts) as it is written, by its output path's kind, and reports
// what stays exposed (in text files, scripts, comments...).
import * as path from "node:path";
import { exposedError, hideSiteFile, siteSeed, siteSettings } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(eleventyConfig, options = {}) {
  const seed = siteSeed(options);
  const { failOnExposed = false } = options;
  // The project's veilmark.json, read where Eleventy runs, under the options.
  const { settings, referencesOnly } = siteSettings(process.cwd(), options);
  eleventyConfig.addTransform("veilmark", function (content) {
    const outputPath = this.page?.outputPath ?? this.outputPath;
    if (typeof outputPath !== "string" || typeof content !== "string") return content;
    // Patterns match the path below the output folder, as for veilmark-page.
    const below = path.relative(eleventyConfig.directories?.output ?? "_site", outputPath).split(path.sep).join("/");
    const done = hideSiteFile(encoder.encode(content), outputPath, { seed, referencesOnly, settings, path: below });
    if (done === null) return content;
    if (done.exposed && failOnExposed) throw exposedError(done.exposed);
    if (done.exposed) console.warn(`veilmark: addresses that cannot be hidden:\n${done.exposed}`);
    return done.changed ? decoder.decode(done.hidden) : content;
  });
}
