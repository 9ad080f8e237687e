import type { SiteOptions } from "./lib/site.js";

/** eleventyConfig.addPlugin(veilmark, options): every .html output with its addresses hidden. */
export default function veilmark(eleventyConfig: unknown, options?: SiteOptions): void;
