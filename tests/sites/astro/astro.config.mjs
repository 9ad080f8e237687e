// An Astro site with a Preact island and veilmark's integration, left out
// when VEILMARK_OFF is set; with VEILMARK_FAIL set, an address that stays
// exposed fails the build.
import { defineConfig } from "astro/config";
import preact from "@astrojs/preact";
import veilmark from "veilmark/astro";

export default defineConfig({
  integrations: [preact(), ...(process.env.VEILMARK_OFF ? [] : [veilmark({ failOnExposed: !!process.env.VEILMARK_FAIL })])],
});
