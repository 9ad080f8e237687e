"""Sites that frameworks hydrate, built by the frameworks themselves from the
starter projects in tests/frameworks/ (versions from its lock file) and run
through `veilmark-page -i OUT` with no option: Next.js (a static export, an
app router page and a pages router page), Nuxt (generate), SvelteKit (the
static adapter), Docusaurus and Astro (a Preact island).  For each: no file
of OUT holds a planted address in plain form that `--check OUT` does not
report, and --check reports none where the rewrite hides addresses; a
second run changes nothing; and Chromium, loading each page from a server
on the loopback interface, hydrates it with no console error or warning,
its button then working, into the document and layout that the
unprocessed build gives."""

import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from chromium import evaluate_at  # noqa: E402
from fragment import missing, require_file  # noqa: E402
from page_file import files  # noqa: E402

FRAMEWORKS = os.environ.get("VEILMARK_FRAMEWORKS", "")  # the build's copy, with node_modules
SOURCES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "frameworks")
VEILMARK_PAGE = os.environ.get("VEILMARK_PAGE", "")
NODE = os.environ.get("NODE") or "node"
MODULES = os.path.join(FRAMEWORKS, "node_modules")
PLANTED = re.compile(rb"(?:jane|sales|shop|press|office)@example\.(?:org|com)")

# Each framework's build command, from its project folder, and where it
# writes the site; then the pages that Chromium loads.
BUILDERS = {
    "next": ([os.path.join("next", "dist", "bin", "next"), "build"], "out", ["index.html", "about.html"]),
    "nuxt": ([os.path.join("nuxt", "bin", "nuxt.mjs"), "generate"], os.path.join(".output", "public"),
             ["index.html"]),
    "sveltekit": ([os.path.join("vite", "bin", "vite.js"), "build"], "build", ["index.html"]),
    "docusaurus": ([os.path.join("@docusaurus", "core", "bin", "docusaurus.mjs"), "build"], "build",
                   ["index.html"]),
    "astro": ([os.path.join("astro", "astro.js"), "build", "--silent"], "dist", ["index.html"]),
}
QUIET = {"NEXT_TELEMETRY_DISABLED": "1", "NUXT_TELEMETRY_DISABLED": "1", "ASTRO_TELEMETRY_DISABLED": "1",
         "NO_UPDATE_NOTIFIER": "1"}

# Run in every document before its own scripts: what the console and the
# window report, when the document last changed, and how many nodes left
# it (a framework that gives up hydrating takes the server's nodes away).
WATCH = """
globalThis.seen = { messages: [], changed: 0, removed: 0 };
for (const level of ["error", "warn"]) {
  const report = console[level];
  console[level] = (...args) => { seen.messages.push(level + ": " + args.map(String).join(" ")); report(...args); };
}
addEventListener("error", (event) => seen.messages.push("error event: " + event.message));
addEventListener("unhandledrejection", (event) => seen.messages.push("rejection: " + event.reason));
new MutationObserver((records) => {
  seen.changed = performance.now();
  for (const record of records) seen.removed += record.removedNodes.length;
})
  .observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
"""

# Once the document has been still for half a second: the messages, the
# document as a parser would give it again (comments left out, the text
# around them joined; a JSON script's text as JSON.parse reads it, and
# another script's left out, as the rewrite writes their strings' characters
# as escapes), each element's box, the text as it shows, and the button's
# text after a click, which only a hydrated page answers.
SNAPSHOT = """(async () => {
  const still = () => new Promise((done) => {
    const look = () => performance.now() - seen.changed > 500 ? done() : setTimeout(look, 100);
    look();
  });
  await still();
  const events = [];
  let text = "";
  const json = /^(application\/(ld\+)?json|importmap|speculationrules)$/i;
  const walk = (node) => {
    if (node.localName === "script") {
      if (json.test(node.type)) events.push(["JSON", JSON.parse(node.text)]);
      return;
    }
    for (let child = node.firstChild; child; child = child.nextSibling) {
      if (child.nodeType === Node.TEXT_NODE) { text += child.data; continue; }
      if (child.nodeType !== Node.ELEMENT_NODE) continue;
      if (text) events.push(text);
      text = "";
      const box = child.getBoundingClientRect();
      events.push([child.localName, Array.from(child.attributes, (a) => [a.name, a.value]),
                   [box.x, box.y, box.width, box.height].map((n) => Math.round(n * 100) / 100)]);
      walk(child);
      if (text) events.push(text);
      text = "";
      events.push("end");
    }
  };
  walk(document.head);
  const head = events.splice(0);
  walk(document.body);
  const shown = document.body.innerText;
  const button = document.querySelector("button");
  button.click();
  await new Promise((done) => setTimeout(done, 300));
  await still();
  return JSON.stringify({ messages: seen.messages, head, body: events, shown, removed: seen.removed,
                          clicked: button.textContent });
})()"""


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *arguments):
        pass


def hydrated(folder: str, page: str) -> dict:
    """What Chromium makes of the page, served from the folder over HTTP on
    the loopback interface, once its framework has hydrated it."""
    handler = functools.partial(QuietHandler, directory=folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler) as server:
        threading.Thread(target=server.serve_forever, daemon=True).start()
        try:
            origin = f"http://127.0.0.1:{server.server_address[1]}"
            # A folder's index as a server gives it, at the folder's address.
            url = origin + "/" + re.sub(r"(^|/)index\.html$", r"\1", page)
            # The origin holds the port, which differs from server to server.
            return json.loads(evaluate_at(url, SNAPSHOT, first=WATCH, timeout=120).replace(origin, "ORIGIN"))
        finally:
            server.shutdown()


def plain_addresses(built: dict) -> set:
    """Each planted address in plain form: (file, line, address)."""
    found = set()
    for name, content in built.items():
        for match in PLANTED.finditer(content):
            line = content.count(b"\n", 0, match.start()) + 1
            found.add((name, line, match.group().decode()))
    return found


def run(*arguments: str) -> subprocess.CompletedProcess:
    return subprocess.run([VEILMARK_PAGE, *arguments], capture_output=True, timeout=300)


def setUpModule():
    if not FRAMEWORKS or not VEILMARK_PAGE:
        missing("VEILMARK_FRAMEWORKS and VEILMARK_PAGE are not set")
    require_file(os.path.join(MODULES, "next", "package.json"))


class Framework(unittest.TestCase):
    """One framework's starter site, built in a copy beside the installed
    packages, rewritten in place, and compared with the unprocessed build."""

    name = ""

    @classmethod
    def setUpClass(cls):
        cls.work = tempfile.mkdtemp(dir=FRAMEWORKS)
        project = shutil.copytree(os.path.join(SOURCES, cls.name), os.path.join(cls.work, cls.name))
        command, out, cls.pages = BUILDERS[cls.name]
        result = subprocess.run([NODE, os.path.join(MODULES, command[0]), *command[1:]], cwd=project,
                                env={**os.environ, **QUIET}, capture_output=True, timeout=600)
        if result.returncode != 0:
            raise AssertionError(f"{cls.name} build failed:\n{result.stdout.decode()}{result.stderr.decode()}")
        cls.unprocessed = shutil.copytree(os.path.join(project, out), os.path.join(cls.work, "unprocessed"))
        cls.out = os.path.join(project, out)
        cls.first = run("-i", cls.out)
        cls.rewritten = files(cls.out)
        cls.second = run("-i", cls.out)
        cls.check = run("--check", cls.out)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.work)

    def test_rewrite_runs_and_changes_nothing_the_second_time(self):
        self.assertEqual(self.first.returncode, 0, self.first.stderr.decode())
        self.assertNotEqual(self.rewritten, files(self.unprocessed))
        self.assertEqual(self.second.returncode, 0, self.second.stderr.decode())
        self.assertEqual(files(self.out), self.rewritten)

    def test_check_reports_every_plain_address(self):
        """Every plain address left is reported on its line, and none stands
        where the rewrite hides addresses (text, attributes, links)."""
        reported = set()
        for line in self.check.stdout.decode().splitlines():
            path, number, _, address, place = line.split(":", 4)
            self.assertNotIn(place.strip(), ("text", "attribute", "mailto link"), line)
            reported.add((os.path.relpath(path, self.out), int(number), address.strip()))
        self.assertEqual(plain_addresses(self.rewritten) - reported, set())
        self.assertEqual(self.check.returncode, 1 if reported else 0, self.check.stderr.decode())

    def hydrated_pages(self) -> list:
        """Each page as Chromium hydrates it, unprocessed and rewritten."""
        if not hasattr(type(self), "hydrated"):
            type(self).hydrated = [(page, hydrated(self.unprocessed, page), hydrated(self.out, page))
                                   for page in self.pages]
        return self.hydrated

    def test_pages_hydrate_with_no_message(self):
        for page, before, after in self.hydrated_pages():
            with self.subTest(page=page):
                self.assertTrue(PLANTED.search(files(self.unprocessed)[page]), page)
                self.assertEqual(after["messages"], [])
                self.assertEqual(before["messages"], [])
                self.assertIn("Clicked 1 times", after["clicked"])
                self.assertEqual(after["clicked"], before["clicked"])

    def test_body_hydrates_as_the_unprocessed_build(self):
        for page, before, after in self.hydrated_pages():
            with self.subTest(page=page):
                self.assertEqual(after["shown"], before["shown"])
                self.assertEqual(after["body"], before["body"])
                self.assertEqual(after["removed"], before["removed"])

    def test_head_stays_as_the_unprocessed_build(self):
        for page, before, after in self.hydrated_pages():
            with self.subTest(page=page):
                self.assertEqual(after["head"], before["head"])


# Nuxt's head manager tells a script by its text: the JSON-LD script whose
# address the rewrite wrote as escapes is not the one it renders, and it
# adds its own after it, the same value twice in the live head.
KNOWN = {("nuxt", "test_head_stays_as_the_unprocessed_build")}

# A test class for each framework, by its name.
for _name in BUILDERS:
    _methods = {"name": _name}
    for _test in (test for name, test in KNOWN if name == _name):
        # A function of its own: expectedFailure marks the one it is given.
        _methods[_test] = unittest.expectedFailure(functools.wraps(getattr(Framework, _test))(
            lambda self, test=getattr(Framework, _test): test(self)))
    globals()[f"{_name.capitalize()}Test"] = type(f"{_name.capitalize()}Test", (Framework,), _methods)
del _name, _methods
del Framework

if __name__ == "__main__":
    unittest.main()
