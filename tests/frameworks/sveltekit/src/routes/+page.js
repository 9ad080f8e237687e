// Data loaded at build time, serialised into the page for hydration.
export function load() {
  return { sales: "sales@example.com" };
}
