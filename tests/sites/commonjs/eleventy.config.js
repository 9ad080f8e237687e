// The Eleventy site's config in CommonJS, as a project that npm init made
// has it, the plug-in taken with require().
const veilmark = require("veilmark/eleventy");

module.exports = function (eleventyConfig) {
  eleventyConfig.addPassthroughCopy("legacy");
  eleventyConfig.addPlugin(veilmark);
};
