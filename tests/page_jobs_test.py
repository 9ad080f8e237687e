"""veilmark-page -j N on many files at once: a site with pages of very
different sizes, some that fail (missing, a link to nothing, binary data,
UTF-16), some with nothing to hide and some with an address where no rewrite
can hide it.  Whatever N, standard output, the --check report, the messages,
the exit status and the files left behind are those of -j 1, byte for byte;
pages that -j 1 leaves untouched are not written at all."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import missing, run_captured  # noqa: E402

VEILMARK_PAGE = os.environ["VEILMARK_PAGE"]
ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}
# The numbers of jobs compared with -j 1: the default, a few, more than the
# pages of a folder, more than all of them.
JOBS = [None, "2", "3", "8", "200"]


def site_files() -> dict:
    """The site by path: the first page is large, so that the threads finish
    the pages after it before it, and the sizes vary throughout."""
    files = {}
    for i in range(48):
        folder = ["", "a/", "a/b/", "c/"][i % 4]
        filler = b"<p>Some text, nothing to hide.</p>\n" * (20000 if i == 0 else (i * 37) % 300)
        kind = i % 6
        if kind == 0:
            body = filler + b"<p>Write to page%d@example.org.</p>\n" % i
        elif kind == 1:
            body = filler  # nothing to hide
        elif kind == 2:
            # In an encoding that is not read, which -v says.
            body = b"<meta charset=shift_jis><script>var who = 'script%d@example.org';</script>\n" % i + filler
        elif kind == 3:
            body = b"<a href='mailto:link%d@example.org'>x</a>" % i + filler + b"<p>&#64;x%d@example.org</p>" % i
        elif kind == 4:
            body = b"<p>\x01binary%d@example.org</p>" % i  # not an HTML page
        else:
            body = b"\xff\xfe" + "<p>wide{}@example.org</p>".format(i).encode("utf-16-le")
        files[f"{folder}page{i:02}.html"] = b"<!DOCTYPE html>\n<title>x</title>\n" + body
    files["style.css"] = b"/* css@example.org */\n"
    return files


class Jobs(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)
        self.files = site_files()
        self.site = os.path.join(self.folder, "site")
        for name, content in self.files.items():
            path = os.path.join(self.site, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(content)
        os.symlink("nowhere.html", os.path.join(self.site, "a", "dangling.html"))
        # Named three times, once through a link: in place, only its first
        # job finds the address, as the others read the page rewritten.  It
        # is large, so that with several threads each job would read it
        # before the first had rewritten it.
        self.loose = os.path.join(self.folder, "loose.html")
        with open(self.loose, "wb") as f:
            f.write(b"<p>Text.</p>\n" * 200000 + b"<p>loose@example.org</p>\n")
        os.symlink("loose.html", os.path.join(self.folder, "link.html"))

    def operands(self, site: str, loose: str, mode=("-i",)) -> list:
        """The operands of a run: the site's folder, or without -i or
        --check, which a folder needs, its files one by one."""
        link = os.path.join(os.path.dirname(loose), "link.html")
        pages = [site] if {"-i", "--check"} & set(mode) else self.site_pages(site)
        return [loose, link, *pages, os.path.join(self.folder, "missing.html"),
                os.path.join(site, "c", "page03.html"), loose]

    @staticmethod
    def site_pages(site: str) -> list:
        """The site's pages and style sheet as named files, links too."""
        return sorted(os.path.join(folder, name) for folder, _, names in os.walk(site) for name in names)

    def run_with(self, jobs, *arguments, cwd=None):
        option = [] if jobs is None else ["-j", jobs]
        return run_captured([VEILMARK_PAGE, "--seed=7", *option, *arguments], env=ENVIRONMENT, cwd=cwd, timeout=120)

    def assert_same_run(self, expected, result):
        self.assertEqual(result.stderr.decode(), expected.stderr.decode())
        self.assertEqual(result.returncode, expected.returncode)
        self.assertTrue(result.stdout == expected.stdout, "standard output differs")

    def test_output_and_report_as_with_one_job(self):
        for mode in [["-v"], ["--check", "-v"], ["--check"], ["-v", "--encoding=euc-jp"]]:
            expected = self.run_with("1", *mode, *self.operands(self.site, self.loose, mode))
            self.assertEqual(expected.returncode, 2)
            # Named, a link to nothing is trouble; met by the walk, a link
            # is not followed, which -v says.
            if "--check" not in mode or "-v" in mode:
                self.assertIn(b"dangling.html", expected.stderr)
            if "-v" in mode:
                self.assertIn(b"page02.html: shift_jis page: non-ASCII bytes left as they are", expected.stderr)
            for jobs in JOBS:
                with self.subTest(mode=mode, jobs=jobs):
                    self.assert_same_run(expected, self.run_with(jobs, *mode, *self.operands(self.site, self.loose, mode)))

    def copy(self, name: str) -> tuple:
        """A copy of the site and the loose page, times and all, and what
        stands in it before a run: each file's inode and time stamp."""
        root = os.path.join(self.folder, name)
        shutil.copytree(self.site, os.path.join(root, "site"), symlinks=True)
        shutil.copy2(self.loose, os.path.join(root, "loose.html"))
        os.symlink("loose.html", os.path.join(root, "link.html"))
        stat = {path: (os.stat(os.path.join(root, path)).st_ino, os.stat(os.path.join(root, path)).st_mtime_ns)
                for path in self.tree(root)}
        return root, stat

    @staticmethod
    def tree(root: str) -> dict:
        contents = {}
        for folder, _, names in os.walk(root):
            for name in names:
                path = os.path.join(folder, name)
                if os.path.exists(path):
                    with open(path, "rb") as f:
                        contents[os.path.relpath(path, root)] = f.read()
        return contents

    def in_place(self, jobs, name: str):
        root, before = self.copy(name)
        result = self.run_with(jobs, "-i", "-v", *self.operands("site", "loose.html"), cwd=root)
        after = self.tree(root)
        untouched = {path for path, (inode, mtime) in before.items()
                     if (os.stat(os.path.join(root, path)).st_ino, os.stat(os.path.join(root, path)).st_mtime_ns)
                     == (inode, mtime)}
        return result, after, untouched

    def test_in_place_as_with_one_job(self):
        expected, expected_tree, expected_untouched = self.in_place("1", "one")
        self.assertEqual(expected.returncode, 2)
        self.assertNotEqual(expected_tree["site/page00.html"], self.files["page00.html"])
        self.assertIn("site/a/page01.html", expected_untouched)
        for jobs in JOBS:
            with self.subTest(jobs=jobs):
                result, tree, untouched = self.in_place(jobs, f"jobs{jobs}")
                self.assert_same_run(expected, result)
                self.assertEqual(tree.keys(), expected_tree.keys())
                for path in tree:
                    self.assertTrue(tree[path] == expected_tree[path], path)
                self.assertEqual(untouched, expected_untouched)

    def test_output_folder_as_with_one_job(self):
        expected = self.run_with("1", "-v", "-o", os.path.join(self.folder, "out1"), self.site)
        self.assertEqual(expected.returncode, 2)
        self.assertIn(b"dangling.html: a symbolic link; not followed\n", expected.stderr)
        expected_tree = self.tree(os.path.join(self.folder, "out1"))
        self.assertNotEqual(expected_tree["page00.html"], self.files["page00.html"])
        self.assertEqual(expected_tree["a/page01.html"], self.files["a/page01.html"])
        for jobs in JOBS:
            with self.subTest(jobs=jobs):
                out = os.path.join(self.folder, f"out-{jobs}")
                result = self.run_with(jobs, "-v", "-o", out, self.site)
                self.assert_same_run(expected, result)
                tree = self.tree(out)
                self.assertEqual(tree.keys(), expected_tree.keys())
                for path in tree:
                    self.assertTrue(tree[path] == expected_tree[path], path)

    def test_memory_held_is_a_few_pages(self):
        # 200 pages of 512 KiB: a run that kept every page it had written
        # would hold 100 MiB; four pages a thread on two threads are 4 MiB.
        folder = os.path.join(self.folder, "big")
        os.makedirs(folder)
        for i in range(200):
            with open(os.path.join(folder, f"{i:03}.html"), "wb") as f:
                f.write(b"<p>Text without an address.</p>\n" * (512 * 1024 // 33) + b"<p>a@example.org</p>\n")
        measure = ("import resource, subprocess, sys\n"
                   "subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)\n"
                   "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n")
        # AddressSanitizer's quarantine, in the sanitize build, would keep
        # what is freed.
        asan = os.environ.get("ASAN_OPTIONS", "")
        environment = dict(os.environ, ASAN_OPTIONS=asan + (":" if asan else "") + "quarantine_size_mb=0")
        for jobs in ["1", "2"]:
            with self.subTest(jobs=jobs):
                result = run_captured([sys.executable, "-c", measure, VEILMARK_PAGE, "-j", jobs, "--seed=1",
                                       *self.site_pages(folder)], env=environment)
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertLess(int(result.stdout) * 1024, 32 * 1024 * 1024)

    def test_a_full_standard_output_says_why(self):
        # The thread that writes a page out when the disk fills is seldom
        # the one that closes standard output at the end, whose errno knew
        # nothing of it ("write error: Success").
        for attempt in range(10):
            with self.subTest(attempt=attempt), open("/dev/full", "wb") as full:
                result = run_captured([VEILMARK_PAGE, "--seed=7", "-j", "8", *self.site_pages(self.site)], stdout=full,
                                      env=ENVIRONMENT, timeout=120)
                self.assertEqual(result.returncode, 2)
                self.assertEqual(result.stderr.decode().splitlines()[-1],
                                 "veilmark-page: write error: No space left on device")

    def test_bad_numbers_of_jobs(self):
        for arguments in [["-j", "0"], ["--jobs=x"], ["-j"], ["--jobs=1025"], ["-j-1"]]:
            with self.subTest(arguments=arguments):
                result = run_captured([VEILMARK_PAGE, *arguments, self.loose])
                self.assertEqual((result.returncode, result.stdout), (2, b""))
                self.assertIn(b"Try 'veilmark-page --help'", result.stderr)

    def test_standard_input_twice(self):
        # Read in order: the page goes to the first "-", nothing to the second.
        page = b"<p>in@example.org</p>\n"
        expected = run_captured([VEILMARK_PAGE, "--seed=7", "-j", "1", "-v", "-", self.loose, "-"], input=page)
        self.assertEqual(expected.returncode, 0)
        result = run_captured([VEILMARK_PAGE, "--seed=7", "-j", "4", "-v", "-", self.loose, "-"], input=page)
        self.assert_same_run(expected, result)

    def threads_while_blocked(self, processors: set) -> int:
        """How many threads veilmark-page runs by default, bound to the
        processors, counted while each waits for data from a FIFO: there are
        more FIFOs than processors, and a thread ends once every page is
        begun."""
        fifos = [os.path.join(self.folder, f"waiting{len(processors)}-{i}.html") for i in range(len(processors) + 2)]
        for fifo in fifos:
            os.mkfifo(fifo)
        process = subprocess.Popen([VEILMARK_PAGE, "--check", *fifos], stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL, env=ENVIRONMENT,
                                   preexec_fn=lambda: os.sched_setaffinity(0, processors))
        try:
            # Wait until the number of threads holds for a while.
            counts = []
            while len(counts) < 5 or len(set(counts[-5:])) > 1:
                time.sleep(0.05)
                counts.append(len(os.listdir(f"/proc/{process.pid}/task")))
            # In order: each open waits for a thread to open the FIFO.
            for fifo in fifos:
                with open(fifo, "wb") as writer:
                    writer.write(b"<p>x</p>")
            self.assertEqual(process.wait(timeout=120), 0)
        finally:
            process.kill()
            process.wait()
        return counts[-1]

    def test_default_threads_are_the_processors_it_may_use(self):
        # taskset, a container's share of the machine: threads beyond the
        # processors the process may run on only wait for them.
        available = sorted(os.sched_getaffinity(0))
        if len(available) < 2:
            missing("one processor: nothing to tell apart")
        one = self.threads_while_blocked({available[0]})
        two = self.threads_while_blocked(set(available[:2]))
        self.assertEqual((one, two), (1, 2))

    def test_signals_leave_no_temporary_file(self):
        # Killed while it writes, the run leaves each page old or new, and
        # none of its temporary files; the signal still ends it as it would.
        site = os.path.join(self.folder, "large")
        pages = {}
        for i in range(24):
            pages[f"page{i:02}.html"] = (b"<p>Some text and page%d@example.org.</p>\n" % i) * (40000 + 3000 * i)
        for name, content in pages.items():
            os.makedirs(site, exist_ok=True)
            with open(os.path.join(site, name), "wb") as f:
                f.write(content)
        reference = os.path.join(self.folder, "reference")
        shutil.copytree(site, reference)
        self.assertEqual(run_captured([VEILMARK_PAGE, "-i", "--seed=7", reference]).returncode, 0)
        for attempt, (signal_number, delay) in enumerate(
                [(signal.SIGTERM, 0.05), (signal.SIGINT, 0.1), (signal.SIGHUP, 0.15), (signal.SIGTERM, 0.2),
                 (signal.SIGINT, 0.3), (signal.SIGTERM, 0.4)]):
            with self.subTest(signal=signal_number.name, delay=delay):
                for name, content in pages.items():
                    with open(os.path.join(site, name), "wb") as f:
                        f.write(content)
                process = subprocess.Popen([VEILMARK_PAGE, "-i", "--seed=7", "-j", "4", site], env=ENVIRONMENT,
                                           stderr=subprocess.DEVNULL)
                time.sleep(delay)
                process.send_signal(signal_number)
                status = process.wait(timeout=120)
                if status == 0:
                    continue  # done before the signal came
                self.assertEqual(status, -signal_number)
                self.assertEqual(sorted(os.listdir(site)), sorted(pages))
                for name, content in pages.items():
                    with open(os.path.join(site, name), "rb") as f, open(os.path.join(reference, name), "rb") as r:
                        self.assertIn(f.read(), (content, r.read()), name)
        # Under nohup, a closed terminal's SIGHUP stays ignored.
        process = subprocess.Popen([VEILMARK_PAGE, "-i", "--seed=7", "-j", "4", site], env=ENVIRONMENT,
                                   preexec_fn=lambda: signal.signal(signal.SIGHUP, signal.SIG_IGN))
        time.sleep(0.1)
        process.send_signal(signal.SIGHUP)
        self.assertEqual(process.wait(timeout=120), 0)


if __name__ == "__main__":
    unittest.main()
