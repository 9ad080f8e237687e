// The support address for the "Write to us" button on every page.
const support = { address: "support@example.net", subject: "Tern Tracker" };

document.addEventListener("DOMContentLoaded", () => {
  for (const link of document.querySelectorAll("a.write-to-us")) {
    link.href = `mailto:${support.address}?subject=${encodeURIComponent(support.subject)}`;
    link.title = `Write to support@example.net`;
  }
});
