// Generated to static pages in .output/public, nothing sent home.
export default defineNuxtConfig({
  compatibilityDate: "2025-07-01",
  telemetry: false,
  devtools: { enabled: false },
  app: { head: { title: "Jane's shop" } },
});
