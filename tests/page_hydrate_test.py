"""React hydrates a page that veilmark-page rewrote with --references-only
as it hydrates the original: no mismatch, no error, and the server's nodes
kept.  The filler comment of the default form splits a text child in two,
which React 18 reports and renders again on the client: the reason for the
option."""

import json
import os
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import page_diff  # noqa: E402
from chromium import open_page  # noqa: E402
from fragment import missing, require_file  # noqa: E402

# The packages of tests/hydrate/, installed by the suite.
HYDRATE = os.environ.get("VEILMARK_HYDRATE", "")

# Hydrates the root, and writes what happened as JSON in hexadecimal code
# units once React is done: console errors, recoverable errors, whether
# every node the server sent is still in the document, and the text.
HYDRATE_SCRIPT = """<script>
const seen = { errors: [], recoverable: [] };
const report = console.error;
console.error = (...args) => { seen.errors.push(args.map(String).join(" ")); report(...args); };
addEventListener("error", (event) => seen.errors.push(String(event.message)));
const root = document.getElementById("root");
const sent = [];
for (const walker = document.createTreeWalker(root); walker.nextNode();) sent.push(walker.currentNode);
ReactDOM.hydrateRoot(root, app(React), {
  onRecoverableError: (error) => seen.recoverable.push(String(error && error.message || error)),
});
setTimeout(() => {
  seen.kept = sent.filter((node) => root.contains(node)).length;
  seen.sent = sent.length;
  seen.text = root.innerText;
  const out = document.createElement("pre");
  out.id = "seen";
  out.textContent = Array.from(JSON.stringify(seen), (c) => c.charCodeAt(0).toString(16)).join(" ");
  document.body.append(out);
}, 200);
</script>"""


def server_page() -> bytes:
    """The page as the server sends it: the application rendered into its
    root, React's development builds, and the application's own script."""
    node = os.environ.get("NODE") or "node"
    rendered = subprocess.run([node, os.path.join(HYDRATE, "render.mjs")], capture_output=True, check=True,
                              timeout=60).stdout.decode()
    modules = os.path.join(HYDRATE, "node_modules")
    scripts = "".join(f'<script src="file://{os.path.join(modules, path)}"></script>\n' for path in
                      ("react/umd/react.development.js", "react-dom/umd/react-dom.development.js"))
    with open(os.path.join(HYDRATE, "app.js"), encoding="utf-8") as file:
        app = file.read()
    return ("<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Hydrate</title></head><body>\n"
            f"<div id=\"root\">{rendered}</div>\n{scripts}<script>{app}</script>\n"
            "</body></html>\n").encode()


def hydrated(page: bytes) -> dict:
    dom = open_page(page.decode() + HYDRATE_SCRIPT, "--dump-dom", "--virtual-time-budget=10000")
    start = dom.index('<pre id="seen">') + len('<pre id="seen">')
    return json.loads("".join(chr(int(code, 16)) for code in dom[start:dom.index("</pre>", start)].split()))


def rewritten(page: bytes, *arguments: str) -> bytes:
    return subprocess.run([page_diff.program(), "--seed", "1", *arguments], input=page, capture_output=True,
                          check=True, timeout=30, env=page_diff.ENVIRONMENT).stdout


class Hydration(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not HYDRATE:
            missing("VEILMARK_HYDRATE is not set")
        require_file(os.path.join(HYDRATE, "node_modules", "react-dom", "umd", "react-dom.development.js"))
        cls.page = server_page()
        cls.original = hydrated(cls.page)

    def assert_hydrated_as_sent(self, seen: dict):
        self.assertEqual((seen["errors"], seen["recoverable"]), ([], []))
        self.assertEqual(seen["kept"], seen["sent"])
        self.assertEqual(seen["text"], self.original["text"])

    def test_original_hydrates(self):
        self.assert_hydrated_as_sent(self.original)
        self.assertIn("Write to jane@example.org today.", self.original["text"])

    def test_references_only_hydrates_as_the_original(self):
        page = rewritten(self.page, "--references-only")
        # Every address in the markup is hidden, and none by a comment.
        root = page[page.index(b'<div id="root">'):page.index(b"</div>")]
        for address in (b"jane@example.org", b"sales@example.com", b"help@example.net", b"office@example.org"):
            self.assertNotIn(address, root)
        self.assertEqual(root.count(b"<!--"), self.page.count(b"<!-- -->"))
        self.assert_hydrated_as_sent(hydrated(page))

    def test_filler_comment_splits_a_text_child(self):
        page = rewritten(self.page)
        self.assertNotEqual(page, rewritten(self.page, "--references-only"))
        seen = hydrated(page)
        # React's development build names the mismatch, gives up on
        # hydrating and renders the root again, dropping the server's nodes.
        self.assertTrue(any("did not match" in error for error in seen["errors"]), seen["errors"])
        self.assertTrue(any("does not match" in error for error in seen["recoverable"]), seen["recoverable"])
        self.assertLess(seen["kept"], seen["sent"])
        self.assertEqual(seen["text"], self.original["text"])


if __name__ == "__main__":
    unittest.main()
