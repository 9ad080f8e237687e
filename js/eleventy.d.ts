import type { SiteOptions } from "./lib/site.js";

/** eleventyConfig.addPlugin(veilmark, options): every page, feed, JSON and script output with its addresses hidden (text files reported). */
export default function veilmark(eleventyConfig: unknown, options?: SiteOptions): void;
