// An Astro site with a Preact island and veilmark's integration, left out
// when VEILMARK_OFF is set.
import { defineConfig } from "astro/config";
import preact from "@astrojs/preact";
import veilmark from "veilmark/astro";

export default defineConfig({
  integrations: [preact(), ...(process.env.VEILMARK_OFF ? [] : [veilmark({ failOnExposed: true })])],
});
