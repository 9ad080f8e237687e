// veilmark for Eleventy: eleventyConfig.addPlugin(veilmark, options) hides
// every address in each output that veilmark-page reads (pages, feeds, JSON
// files, scripts) as it is written, by its output path's kind, and reports
// what stays exposed (in text files, scripts, comments...).  Once the build
// is done, what Eleventy copied into the output folder without a template
// (addPassthroughCopy) is rewritten in place as veilmark-page -i does it.
import * as fs from "node:fs";
import * as path from "node:path";
import { exposedError, hideSiteFile, hideSiteFolder, siteSeed } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(eleventyConfig, options = {}) {
  const seed = siteSeed(options);
  const { referencesOnly = false, failOnExposed = false } = options;
  const report = (exposed) => {
    if (exposed && failOnExposed) throw exposedError(exposed);
    if (exposed) console.warn(`veilmark: addresses that cannot be hidden:\n${exposed}`);
  };
  // The outputs that went through the transform in this build.
  let transformed = new Set();
  eleventyConfig.on("eleventy.before", () => {
    transformed = new Set();
  });
  eleventyConfig.addTransform("veilmark", function (content) {
    const outputPath = this.page?.outputPath ?? this.outputPath;
    if (typeof outputPath !== "string" || typeof content !== "string") return content;
    transformed.add(path.resolve(outputPath));
    const done = hideSiteFile(encoder.encode(content), outputPath, { seed, referencesOnly });
    if (done === null) return content;
    report(done.exposed);
    return done.changed ? decoder.decode(done.hidden) : content;
  });
  // Eleventy 3's directories has the output folder of the command line too.
  eleventyConfig.on("eleventy.after", ({ directories, dir, outputMode }) => {
    if (outputMode !== undefined && outputMode !== "fs") return;
    const folder = path.resolve(directories?.output ?? dir.output);
    // A dry run (--dryrun) writes no output folder.
    if (!fs.existsSync(folder)) return;
    const done = [...transformed].map((name) => path.relative(folder, name).split(path.sep).join("/"));
    report(hideSiteFolder(folder, { seed, referencesOnly, done }));
  });
}
