import type { SiteOptions } from "./lib/site.js";

/** An Astro integration: the built .html files with their addresses hidden, in astro:build:done. */
export default function veilmark(options?: SiteOptions): { name: string; hooks: Record<string, (...args: any[]) => unknown> };
