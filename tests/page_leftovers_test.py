"""veilmark-page and the temporary files that a run killed with SIGKILL
leaves beside the pages.  A later run names each one that is certainly a
dead run's (--check and -o say that -i removes it; -i removes it), in each
folder that its walk lists and beside each page named; it leaves alone, and
does not name, a live run's (held locked by the veilmark-page writing it,
or by a helper process standing in for one), a file merely named alike, a
symbolic link, a file of two names and another user's file."""

import os
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import missing, require_program, run_captured  # noqa: E402

VEILMARK_PAGE = os.environ["VEILMARK_PAGE"]
ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "SOURCE_DATE_EPOCH"}

# A process that holds an exclusive lock on a file, as a live run does on
# its temporary file, until its standard input closes.
HOLDER = """
import fcntl, sys
with open(sys.argv[1], "rb") as f:
    fcntl.flock(f, fcntl.LOCK_EX)
    print("held", flush=True)
    sys.stdin.read()
"""

PAGE = b"<!DOCTYPE html>\n<p>Write to jo@example.org.</p>\n"
DEAD = ["site/.veilmark-page-Ab12Cd", "site/blog/.veilmark-page-z9Y8x7"]
# Named alike but not as a run names its temporary files.
ALIKE = ["site/.veilmark-page-abc", "site/.veilmark-page-Ab12Cd.bak", "site/.veilmark-page-Ab_2Cd",
         "site/.veilmark-page-1234-5678-9.tmp"]
LIVE = "site/.veilmark-page-LIVE01"
LINK = "site/.veilmark-page-LINK01"
TWO_NAMES = "site/.veilmark-page-Hard01"
OTHER_USER = "site/blog/.veilmark-page-Other1"


def run(*arguments, cwd) -> subprocess.CompletedProcess:
    return run_captured([VEILMARK_PAGE, *arguments], env=ENVIRONMENT, cwd=cwd)


def named(stderr: bytes, how: str) -> list:
    """The files that stderr names as a dead run's, with how it ends."""
    ending = b": left by an earlier run that was stopped; " + how.encode() + b"\n"
    return sorted(line[len(b"veilmark-page: "):-len(ending)].decode()
                  for line in stderr.splitlines(keepends=True) if line.endswith(ending))


class Leftovers(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="veilmark-leftovers-")
        self.addCleanup(subprocess.run, ["rm", "-rf", self.root])
        for name in ["site/index.html", "site/blog/post.html", "other.html"]:
            self.write(name, PAGE)
        for name in [*DEAD, *ALIKE, LIVE, TWO_NAMES, OTHER_USER]:
            self.write(name, b"half a page of " + name.encode())
        os.link(self.path(TWO_NAMES), self.path("site/blog/kept-name.txt"))
        os.symlink("../other.html", self.path(LINK))
        if os.geteuid() != 0:
            missing("another user's file needs root to make")
        os.chown(self.path(OTHER_USER), 65534, 65534)
        holder = subprocess.Popen([sys.executable, "-c", HOLDER, self.path(LIVE)], stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE)
        self.addCleanup(holder.wait)
        self.addCleanup(holder.stdin.close)
        self.addCleanup(holder.stdout.close)
        self.assertEqual(holder.stdout.readline(), b"held\n")

    def path(self, name: str) -> str:
        return os.path.join(self.root, name)

    def write(self, name: str, content: bytes):
        os.makedirs(os.path.dirname(self.path(name)), exist_ok=True)
        with open(self.path(name), "wb") as f:
            f.write(content)

    def left_alone(self):
        """Every file but the dead run's, as it was."""
        for name in [*ALIKE, LIVE, TWO_NAMES, OTHER_USER]:
            with open(self.path(name), "rb") as f:
                self.assertEqual(f.read(), b"half a page of " + name.encode(), name)
        self.assertEqual(os.readlink(self.path(LINK)), "../other.html")
        with open(self.path("other.html"), "rb") as f:
            self.assertEqual(f.read(), PAGE)

    def test_named_in_every_mode_and_removed_by_in_place(self):
        for arguments, status in [(["--check", "site"], 1), (["--check", "--format=json", "site"], 1),
                                  (["-o", "out", "site"], 0)]:
            with self.subTest(arguments=arguments):
                result = run(*arguments, cwd=self.root)
                self.assertEqual(result.returncode, status, result.stderr)
                self.assertEqual(named(result.stderr, "veilmark-page -i removes it"), DEAD)
                self.assertEqual(result.stderr.count(b"left by an earlier run"), len(DEAD))
                self.assertTrue(all(os.path.exists(self.path(name)) for name in DEAD))
                self.left_alone()
        self.assertFalse([name for name in os.listdir(self.path("out")) if name.startswith(".veilmark-page-")])
        result = run("-i", "site", cwd=self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(named(result.stderr, "removed"), DEAD)
        self.assertEqual(result.stderr.count(b"left by an earlier run"), len(DEAD))
        self.assertFalse([name for name in DEAD if os.path.lexists(self.path(name))])
        self.left_alone()
        # Gone, they are named no more.
        self.assertEqual(run("-i", "site", cwd=self.root).stderr, b"")

    def test_beside_a_named_page(self):
        # Each folder once, however many of its pages are named; a page
        # named through a link, beside the file it leads to.
        os.symlink("site/blog/post.html", self.path("post-link.html"))
        result = run("-i", "site/index.html", "site/index.html", "post-link.html", cwd=self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        root = os.path.realpath(self.root)
        self.assertEqual(sorted(os.path.relpath(os.path.join(root, name), root)
                                for name in named(result.stderr, "removed")), DEAD)
        self.assertEqual(result.stderr.count(b"left by an earlier run"), len(DEAD))
        self.left_alone()

    def test_a_running_rewrite_keeps_its_own(self):
        # A rewrite stopped while it writes its temporary file: a second run
        # leaves that file, which the first then puts in place.
        big = b"<p>Some text and jo@example.org.</p>\n" * 400000
        for attempt in range(20):
            self.write("live/big.html", big)
            writer = subprocess.Popen([VEILMARK_PAGE, "-i", "live"], cwd=self.root, env=ENVIRONMENT,
                                      stderr=subprocess.PIPE)
            self.addCleanup(writer.kill)
            temporary = self.wait_for_temporary(writer, "live")
            writer.send_signal(signal.SIGSTOP)
            if os.path.exists(temporary):
                break
            writer.send_signal(signal.SIGCONT)
            writer.communicate(timeout=300)
            writer.stderr.close()
        else:
            self.fail("the rewrite was never stopped while its temporary file was there")
        try:
            second = run("--check", "live", cwd=self.root)
            self.assertNotIn(b"left by an earlier run", second.stderr)
            self.assertEqual(run("-i", "live/big.html", cwd=self.root).returncode, 0)
            self.assertTrue(os.path.exists(temporary))
        finally:
            writer.send_signal(signal.SIGCONT)
        _, stderr = writer.communicate(timeout=300)
        writer.stderr.close()
        # The second run rewrote the page meanwhile: the first leaves it.
        self.assertEqual((writer.returncode, stderr), (2, b"veilmark-page: live/big.html: changed while it was being "
                                                          b"rewritten; left as it is\n"))
        self.assertFalse(os.path.exists(temporary))

    def test_held_until_its_rename(self):
        # Stopped after the stream of its temporary file is closed, right
        # before the rename (strace stops it as that close returns: the
        # how-manieth close it is, a run like it shows), the file is still
        # its live run's; killed there, it is a dead run's.
        strace = require_program("strace")
        self.write("one/page.html", PAGE)
        self.write("one/other.html", b"<p>Nothing to hide.</p>\n")
        log = self.path("trace")
        command = [strace, "-f", "-y", "-o", log, "-e", "trace=close"]
        self.assertEqual(run_captured([*command, VEILMARK_PAGE, "-i", "one/page.html"], cwd=self.root).returncode, 0)
        with open(log) as f:
            closes = [line for line in f if " close(" in line]
        which = next(i for i, line in enumerate(closes, 1) if ".veilmark-page-" in line)
        self.write("one/page.html", PAGE)
        tracer = subprocess.Popen([*command, "-e", f"inject=close:signal=SIGSTOP:when={which}", VEILMARK_PAGE, "-i",
                                   "one/page.html"], cwd=self.root, env=ENVIRONMENT)
        self.addCleanup(tracer.kill)
        # Stopped once strace's log says so after that close (its own
        # short-lived child, which it starts first, stops too).
        writer, temporary = None, []
        while writer is None:
            self.assertIsNone(tracer.poll(), "the run ended without stopping")
            with open(log) as f:
                lines = f.read().splitlines()
            closed = next((i for i, line in enumerate(lines) if " close(" in line and ".veilmark-page-" in line), None)
            if closed is not None and any(line.endswith("--- stopped by SIGSTOP ---") for line in lines[closed:]):
                writer = int(lines[closed].split()[0])
        temporary = [name for name in os.listdir(self.path("one")) if name.startswith(".veilmark-page-")]
        self.assertEqual(len(temporary), 1)
        try:
            result = run("-i", "one/other.html", cwd=self.root)
            self.assertEqual((result.returncode, result.stderr), (0, b""))
            self.assertTrue(os.path.exists(self.path("one/" + temporary[0])))
        finally:
            os.kill(writer, signal.SIGKILL)
        tracer.wait(timeout=300)
        # Killed, its file is a dead run's.
        result = run("-i", "one/other.html", cwd=self.root)
        self.assertEqual((result.returncode, result.stderr), (0, f"veilmark-page: one/{temporary[0]}: left by an earlier "
                                                                 "run that was stopped; removed\n".encode()))
        self.assertEqual(sorted(os.listdir(self.path("one"))), ["other.html", "page.html"])
        with open(self.path("one/page.html"), "rb") as f:
            self.assertEqual(f.read(), PAGE)

    def wait_for_temporary(self, process, folder: str) -> str:
        """The temporary file's path, once the process has made it."""
        while process.poll() is None:
            for name in os.listdir(self.path(folder)):
                if name.startswith(".veilmark-page-"):
                    return self.path(os.path.join(folder, name))
        self.fail("the rewrite ended before its temporary file was seen")

    def test_after_kill_9_the_next_run_removes_what_was_left(self):
        pages = {f"site/big/page{i:02}.html": b"<p>Text and p%d@example.org.</p>\n" % i * (30000 + 2000 * i)
                 for i in range(12)}
        for name, content in pages.items():
            self.write(name, content)
        reference = run("--seed=5", "-o", "reference", "site/big", cwd=self.root)
        self.assertEqual(reference.returncode, 0, reference.stderr)
        left = []
        for attempt in range(20):
            for name, content in pages.items():
                self.write(name, content)
            process = subprocess.Popen([VEILMARK_PAGE, "-i", "--seed=5", "-j", "4", "site/big"], cwd=self.root,
                                       env=ENVIRONMENT, stderr=subprocess.DEVNULL)
            self.wait_for_temporary(process, "site/big")
            process.send_signal(signal.SIGKILL)
            self.assertEqual(process.wait(timeout=300), -signal.SIGKILL)
            left = sorted(os.path.join("site/big", name) for name in os.listdir(self.path("site/big"))
                          if name.startswith(".veilmark-page-"))
            if left:
                break
        self.assertTrue(left, "no kill came while a temporary file was there")
        result = run("-i", "--seed=5", "site/big", cwd=self.root)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(named(result.stderr, "removed"), left)
        self.assertEqual(sorted(os.listdir(self.path("site/big"))), sorted(os.path.basename(n) for n in pages))
        for name in pages:
            with open(self.path(name), "rb") as f, open(self.path("reference/" + os.path.basename(name)), "rb") as r:
                self.assertEqual(f.read(), r.read(), name)
        self.left_alone()


if __name__ == "__main__":
    unittest.main()
