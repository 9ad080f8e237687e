import type { SiteOptions } from "./lib/site.js";

/** An Astro integration: the built pages, feeds, JSON files and scripts with their addresses hidden (text files reported), in astro:build:done. */
export default function veilmark(options?: SiteOptions): { name: string; hooks: Record<string, (...args: any[]) => unknown> };
