// The smallest Docusaurus site: one React page, no theme but the fallback.
export default {
  title: "Jane's shop",
  url: "http://127.0.0.1",
  baseUrl: "/",
  onBrokenLinks: "throw",
  plugins: ["@docusaurus/plugin-content-pages"],
  headTags: [{
    tagName: "script",
    attributes: { type: "application/ld+json" },
    innerHTML: JSON.stringify({ "@type": "Organization", name: "Jane's shop", email: "jane@example.org" }),
  }],
  customFields: { sales: "sales@example.com" },
};
