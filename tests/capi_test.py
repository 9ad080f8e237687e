"""The C library, driven from C as a server's filter drives it (shared and
static), against the program: for the same page and seed the same bytes,
whatever the chunks; a body over the limit, or one the program refuses,
comes back as it went in; distinct rewriters on many threads agree."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

SOURCE = pathlib.Path(os.environ["VEILMARK_SOURCE"])
PROGRAM = os.environ["VEILMARK_PAGE"]
FILTERS = {"shared": os.environ["PAGE_FILTER_SHARED"], "static": os.environ["PAGE_FILTER_STATIC"]}

PAGES = sorted((SOURCE / "tests" / "pages").glob("*.html"))
ADDRESSES = "<p>Write to jo@example.org or <a href='mailto:press@example.org'>press</a>.</p>\n"


def program(page: bytes, *arguments: str) -> bytes:
    return subprocess.run([PROGRAM, *arguments], input=page, capture_output=True, check=True).stdout


def filtered(page: bytes, *arguments: str, linking: str = "shared") -> tuple:
    """The body and what the rewriter said, as "key=value" words."""
    done = subprocess.run([FILTERS[linking], *arguments], input=page, capture_output=True)
    if done.returncode != 0:
        raise AssertionError(f"page_filter {arguments}: status {done.returncode}: {done.stderr!r}")
    said = dict(word.split("=", 1) for word in done.stderr.decode().strip().split(" ", 5))
    return done.stdout, said


class SameBytesAsTheProgram(unittest.TestCase):
    def test_every_fixture_in_any_chunks(self):
        for path in PAGES:
            page = path.read_bytes()
            for arguments in ([], ["--references-only"]):
                expected = program(page, "--seed=4242", *arguments)
                for linking in FILTERS:
                    for chunk in ("1", "7", "65536"):
                        with self.subTest(page=path.name, arguments=arguments, linking=linking, chunk=chunk):
                            body, said = filtered(page, "--seed=4242", f"--chunk={chunk}", *arguments,
                                                  linking=linking)
                            self.assertEqual(body, expected)
                            self.assertEqual(said["changed"], "1" if expected != page else "0")

    def test_counts(self):
        body, said = filtered(ADDRESSES.encode() + b"<!-- old@example.org -->", "--seed=1")
        self.assertEqual((said["hidden"], said["exposed"], said["passed"]), ("2", "1", "0"))
        self.assertNotIn(b"jo@example.org", body)

    def test_allowed_addresses_stay(self):
        page = ADDRESSES.encode()
        body, _ = filtered(page, "--seed=9", "--allow=press@example.org")
        self.assertEqual(body, program(page, "--seed=9", "--allow=press@example.org"))
        self.assertIn(b"mailto:press@example.org", body)

    def test_encoding_label(self):
        page = "<p>caf\u00e9 jo@example.org</p>".encode("latin-1")
        body, _ = filtered(page, "--seed=3", "--encoding=latin1")
        self.assertEqual(body, program(page, "--seed=3", "--encoding=latin1"))

    def test_feeds_and_json_by_content_type(self):
        """A site's feed and JSON as -o writes them, read by the kind that
        their responses' Content-Type names."""
        site = SOURCE / "tests" / "sites" / "vite"
        with tempfile.TemporaryDirectory() as temporary:
            folder = pathlib.Path(temporary, "site")
            folder.mkdir()
            for name in ("feed.xml", "contact.json"):
                shutil.copy(site / name, folder / name)
            out = pathlib.Path(temporary, "out")
            subprocess.run([PROGRAM, "--seed=77", "-o", str(out), str(folder)], check=True, capture_output=True)
            for name, content_type in (("feed.xml", "application/rss+xml; charset=utf-8"),
                                       ("contact.json", "application/json")):
                with self.subTest(name=name):
                    original = (folder / name).read_bytes()
                    body, said = filtered(original, "--seed=77", f"--type={content_type}")
                    self.assertEqual(body, (out / name).read_bytes())
                    self.assertEqual(said["changed"], "1")


class PassedThrough(unittest.TestCase):
    def test_over_the_limit_comes_back_as_it_went_in(self):
        page = ADDRESSES.encode() * 100
        for limit, chunk in ((len(page) - 1, "1000"), (10, "3"), (len(page) - 1, "1")):
            with self.subTest(limit=limit, chunk=chunk):
                body, said = filtered(page, "--seed=1", f"--max={limit}", f"--chunk={chunk}")
                self.assertEqual(body, page)
                self.assertEqual((said["passed"], said["why"]), ("1", "larger than the limit"))
        body, said = filtered(page, "--seed=1", f"--max={len(page)}", "--chunk=1000")
        self.assertEqual(said["passed"], "0")
        self.assertEqual(body, program(page, "--seed=1"))

    def test_cut_short_comes_back_as_it_went_in(self):
        page = ADDRESSES.encode() * 3
        for chunk in ("1", "65536"):
            with self.subTest(chunk=chunk):
                body, said = filtered(page, "--seed=1", f"--chunk={chunk}", "--cut-short")
                self.assertEqual(body, page)
                self.assertEqual((said["passed"], said["why"]), ("1", "cut short"))

    def test_utf16_body(self):
        page = ADDRESSES.encode("utf-16")
        body, said = filtered(page, "--seed=1")
        self.assertEqual(body, page)
        self.assertEqual(said["passed"], "1")

    def test_unknown_options_are_refused(self):
        for argument, words in (("--kind=css", b"unknown kind"), ("--encoding=klingon", b"unknown encoding label")):
            with self.subTest(argument=argument):
                done = subprocess.run([FILTERS["shared"], argument], input=b"x", capture_output=True)
                self.assertEqual(done.returncode, 2)
                self.assertIn(words, done.stderr)


class KeyedSeed(unittest.TestCase):
    def test_a_page_rewritten_with_its_keyed_seed(self):
        """The seed of a key and a URL, as the program's --seed writes with
        it; another URL or key, another seed."""
        page = ADDRESSES.encode()
        seeds = {}
        for key, url in (("k", "example.org/a"), ("k", "example.org/b"), ("k2", "example.org/a")):
            body, said = filtered(page, f"--key={key}", f"--url={url}")
            self.assertEqual(body, program(page, f"--seed={said['seed']}"))
            seeds[key, url] = said["seed"]
        self.assertEqual(len(set(seeds.values())), 3)


class Threads(unittest.TestCase):
    def test_distinct_rewriters_agree(self):
        page = b"".join(path.read_bytes() for path in PAGES) * 20
        expected = program(page, "--seed=5")
        for linking in FILTERS:
            with self.subTest(linking=linking):
                body, _ = filtered(page, "--seed=5", "--threads=16", "--chunk=777", linking=linking)
                self.assertEqual(body, expected)

    def test_own_seed_differs_per_rewriter(self):
        """With no seed given, each body gets one of its own, as each run of
        the program does."""
        bodies = {filtered(ADDRESSES.encode())[0] for _ in range(4)}
        self.assertGreater(len(bodies), 1)


class Exports(unittest.TestCase):
    def test_shared_library_exports_only_its_calls(self):
        library = pathlib.Path(FILTERS["shared"]).parent.parent / "libveilmark-page.so.1"
        symbols = subprocess.run(["nm", "-D", "--defined-only", str(library)], capture_output=True, text=True,
                                 check=True).stdout.split("\n")
        names = {line.split()[-1].split("@")[0] for line in symbols if line.strip() and " A " not in line}
        self.assertTrue(names)
        self.assertEqual({name for name in names if not name.startswith("veilmark_page_")}, set())


if __name__ == "__main__":
    unittest.main()
