// An Eleventy site with veilmark's plug-in, left out when VEILMARK_OFF is
// set; with VEILMARK_FAIL set, an address that stays exposed fails the build.
// The old pages in legacy/ are copied through as they are.
import veilmark from "veilmark/eleventy";

export default function (eleventyConfig) {
  eleventyConfig.addPassthroughCopy("legacy");
  if (!process.env.VEILMARK_OFF) eleventyConfig.addPlugin(veilmark, { failOnExposed: !!process.env.VEILMARK_FAIL });
}
