import type { SiteOptions } from "./lib/site.js";

/** A Vite plug-in: the emitted .html assets with their addresses hidden, in generateBundle. */
export default function veilmark(options?: SiteOptions): { name: string; apply: "build"; enforce: "post" };
