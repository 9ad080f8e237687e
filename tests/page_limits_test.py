"""veilmark-page under a limit on its address space: each page of
page_pathological.py at 2 MB is rewritten within a limit that a program
linear in its input meets with room to spare (the page, the findings and a
bounded working set), and a page beyond the limit fails alone: a message and
status 2, the file untouched and no temporary file beside it, and the next
file still rewritten.  Nothing here is timed."""

import os
import re
import resource
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from page_pathological import ADDRESS, PAGES  # noqa: E402

VEILMARK_PAGE = os.environ["VEILMARK_PAGE"]
MIB = 1024 * 1024
SIZE = 2 * MIB
# About twice what the rewrite of the densest page (an address every 15
# bytes) takes; a 2 MB piece decoded whole took more than that on its own.
LIMIT = 96 * MIB


def limited(limit: int):
    def apply():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
    return apply


def run(arguments: list, limit: int = LIMIT) -> subprocess.CompletedProcess:
    return subprocess.run([VEILMARK_PAGE, *arguments], preexec_fn=limited(limit), capture_output=True)


class PathologicalPages(unittest.TestCase):
    def test_each_page_within_the_limit(self):
        for name, (build, _) in PAGES.items():
            page, addresses = build(SIZE)
            with self.subTest(page=name), tempfile.TemporaryDirectory() as folder:
                path = os.path.join(folder, "page.html")
                with open(path, "wb") as file:
                    file.write(page)
                result = run(["--seed", "1", path])
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, b"")
                out = result.stdout
                if addresses == 0:
                    self.assertEqual(out, page)
                    continue
                # Every address hidden, each "@" a reference, and the rest of
                # the page as it was.
                self.assertNotIn(ADDRESS, out)
                self.assertEqual(out.count(b"&#64;"), addresses)
                shown = re.sub(rb"<!--[1-8B-Yb-y]{1,8}-->", b"", out)
                shown = re.sub(rb"&#(\d+);", lambda m: bytes([int(m.group(1))]), shown)
                self.assertEqual(shown, page)
                check = run(["--check", path])
                self.assertEqual(check.returncode, 1, check.stderr)
                self.assertEqual(check.stdout.count(b"\n"), addresses)


class OutOfMemory(unittest.TestCase):
    def test_the_file_fails_alone(self):
        # On the main thread and on a worker thread alike.
        for jobs in ["-j1", "-j2"]:
            with self.subTest(jobs=jobs):
                self.check_the_file_fails_alone(jobs)

    def check_the_file_fails_alone(self, jobs: str):
        with tempfile.TemporaryDirectory() as folder:
            big = os.path.join(folder, "big.html")
            small = os.path.join(folder, "small.html")
            page, _ = PAGES["<p> + address x N"][0](16 * MIB)
            with open(big, "wb") as file:
                file.write(page)
            with open(small, "wb") as file:
                file.write(b"<p>" + ADDRESS)
            result = run(["--seed", "1", jobs, "-i", big, small], limit=64 * MIB)
            self.assertEqual(result.returncode, 2)
            self.assertEqual(result.stderr, f"veilmark-page: {big}: {os.strerror(12)}\n".encode())
            with open(big, "rb") as file:
                self.assertEqual(file.read(), page)
            with open(small, "rb") as file:
                self.assertIn(b"&#64;", file.read())
            self.assertEqual(sorted(os.listdir(folder)), ["big.html", "small.html"])


if __name__ == "__main__":
    unittest.main()
