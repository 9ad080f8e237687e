// An Eleventy site with veilmark's plug-in, left out when VEILMARK_OFF is set.
import veilmark from "veilmark/eleventy";

export default function (eleventyConfig) {
  if (!process.env.VEILMARK_OFF) eleventyConfig.addPlugin(veilmark, { failOnExposed: true });
}
