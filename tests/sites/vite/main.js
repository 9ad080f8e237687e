// The chunk holds an address in a string, and the build emits a feed, a
// JSON file and a text file as assets, each by its URL.
const files = [new URL("./feed.xml", import.meta.url), new URL("./contact.json", import.meta.url),
  new URL("./humans.txt", import.meta.url)];
document.querySelector("#app").textContent = `Loaded ${files.length} files; or write to chunk@example.org.`;
