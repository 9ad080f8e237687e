// An Astro site with a Preact island, built to dist/.
import { defineConfig } from "astro/config";
import preact from "@astrojs/preact";

export default defineConfig({ integrations: [preact()] });
