import type { SiteOptions } from "./lib/site.js";

/** A Vite plug-in: the emitted pages, XML, JSON, web app manifests and script chunks with their addresses hidden (text files reported), in generateBundle. */
export default function veilmark(options?: SiteOptions): { name: string; apply: "build"; enforce: "post" };
