// veilmark for Eleventy: eleventyConfig.addPlugin(veilmark, options) hides
// every address in each output that veilmark-page reads (pages, feeds, JSON
// files, scripts) as it is written, by its output path's kind, and reports
// what stays exposed (in text files, scripts, comments...).  Once the build
// is done, what Eleventy copied into the output folder without a template
// (addPassthroughCopy) is rewritten in place as veilmark-page -i does it.
import * as fs from "node:fs";
import * as path from "node:path";
import { exposedError, hideSiteFile, hideSiteFolder, siteSeed, siteSettings } from "./lib/site.js";

const encoder = new TextEncoder();
const decoder = new TextDecoder("utf-8", { ignoreBOM: true });

export default function veilmark(eleventyConfig, options = {}) {
  const seed = siteSeed(options);
  const { failOnExposed = false } = options;
  // The project's veilmark.json, read where Eleventy runs, under the options.
  const { settings, referencesOnly } = siteSettings(process.cwd(), options);
  // The outputs that went through the transform in this build, and what
  // stays exposed in the build, said once at its end as the other
  // plug-ins say it (failOnExposed fails the build at the first).
  let transformed = new Set();
  let exposed = "";
  const found = (report) => {
    if (report && failOnExposed) throw exposedError(report);
    exposed += report;
  };
  eleventyConfig.on("eleventy.before", () => {
    transformed = new Set();
    exposed = "";
  });
  eleventyConfig.addTransform("veilmark", function (content) {
    const outputPath = this.page?.outputPath ?? this.outputPath;
    if (typeof outputPath !== "string" || typeof content !== "string") return content;
    transformed.add(path.resolve(outputPath));
    // Patterns match the path below the output folder, as for veilmark-page.
    const below = path.relative(eleventyConfig.directories?.output ?? "_site", outputPath).split(path.sep).join("/");
    const done = hideSiteFile(encoder.encode(content), outputPath, { seed, referencesOnly, settings, path: below });
    if (done === null) return content;
    found(done.exposed);
    return done.changed ? decoder.decode(done.hidden) : content;
  });
  // Eleventy 3's directories has the output folder of the command line too;
  // a dry run (--dryrun) writes none.
  eleventyConfig.on("eleventy.after", ({ directories, dir, outputMode }) => {
    const folder = path.resolve(directories?.output ?? dir.output);
    if ((outputMode === undefined || outputMode === "fs") && fs.existsSync(folder)) {
      const done = [...transformed].map((name) => path.relative(folder, name).split(path.sep).join("/"));
      found(hideSiteFolder(folder, { seed, referencesOnly, settings, done }));
    }
    if (exposed) console.warn(`veilmark: addresses that cannot be hidden:\n${exposed}`);
  });
}
