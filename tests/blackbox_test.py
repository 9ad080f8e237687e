"""The built veilmark executable, run as a separate process with raw bytes."""

import errno
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import close_stdout, decode, ignore_sigpipe, missing, require_program, run_captured  # noqa: E402
from model import fragment_for_seed  # noqa: E402

VEILMARK = os.environ["VEILMARK"]
VEILMARK_SEED1 = os.environ["VEILMARK_SEED1"]
ALL_BYTES = bytes(range(1, 256))


def run(*arguments: bytes, program: str = VEILMARK, **options) -> subprocess.CompletedProcess:
    return run_captured([program.encode(), *arguments], **options)


class Output(unittest.TestCase):
    def test_encodes_the_joined_arguments(self):
        cases = [
            [b"me@example.com"],
            [b"a", b"", b"b"],
            [b"<a href=\"x\">&amp;</a>", b" ", b"'quoted'"],
            [b"--help"],
            ["caf\u00e9 \u2709".encode()],
            [ALL_BYTES],
            [bytes([b]) for b in ALL_BYTES],
            [ALL_BYTES[:100], ALL_BYTES[100:]],
            [b"x" * 100000],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments[:3]):
                result = run(*arguments)
                self.assertEqual(result.returncode, 0)
                self.assertEqual(result.stderr, b"")
                self.assertEqual(decode(result.stdout), b"".join(arguments))

    def test_no_arguments_write_nothing(self):
        for arguments in [(), (b"",), (b"", b"")]:
            with self.subTest(arguments=arguments):
                result = run(*arguments)
                self.assertEqual((result.returncode, result.stdout, result.stderr), (0, b"", b""))

    def test_known_output_from_seed_one(self):
        result = run(b"a", b"b", program=VEILMARK_SEED1)
        self.assertEqual(result.stdout, b"&#97;<!--lR-->&#98;<!--I-->")
        self.assertEqual(result.returncode, 0)

    def test_runs_differ(self):
        first = run(b"me@example.com").stdout
        time.sleep(0.005)
        second = run(b"me@example.com").stdout
        self.assertEqual(decode(first), decode(second))
        self.assertNotEqual(first, second)


def image_base(pid: int, executable: str) -> int:
    """Where the kernel mapped the executable's first page in a running
    process, as /proc/PID/maps shows it."""
    executable = os.path.realpath(executable)
    try:
        with open(f"/proc/{pid}/maps") as maps:
            lines = maps.readlines()
    except OSError as error:
        missing(f"the mappings of a process cannot be read here: {error}")
    for line in lines:
        fields = line.split(maxsplit=5)
        if len(fields) == 6 and fields[5].rstrip("\n") == executable:
            return int(fields[0].split("-")[0], 16)
    raise AssertionError(f"{executable} is not mapped in process {pid}")


class Seed(unittest.TestCase):
    def test_seed_is_load_address_plus_boot_milliseconds(self):
        # The address is read from the very process, so randomisation may stay
        # on.  Far more output than a pipe holds: the process cannot finish
        # until it is read, so its mappings are there to be read first.
        text = b"me@example.com" * 2000
        before = time.clock_gettime_ns(time.CLOCK_BOOTTIME) // 1000000
        with subprocess.Popen([VEILMARK.encode(), text], stdout=subprocess.PIPE) as process:
            try:
                base = image_base(process.pid, VEILMARK)
            finally:
                out = process.stdout.read()
        after = time.clock_gettime_ns(time.CLOCK_BOOTTIME) // 1000000
        self.assertEqual(process.returncode, 0)
        head = text[:4]
        seeds = [base + t for t in range(before, after + 1)
                 if out.startswith(fragment_for_seed(base + t, head))]
        self.assertTrue(seeds, f"no boot time from {before} to {after} ms gives this output "
                        f"with the load address {base:#x}")
        self.assertEqual(out, fragment_for_seed(seeds[0], text))


class Buffering(unittest.TestCase):
    def test_one_write_per_buffer(self):
        strace = require_program("strace")
        # Unbuffered, this is some 350,000 writes: the test still fails fast.
        text = b"x" * 20000
        with tempfile.TemporaryDirectory() as tmp:
            trace = os.path.join(tmp, "trace")
            result = run_captured([strace, "-o", trace, "-e", "trace=write,writev", "--", VEILMARK, text],
                                  timeout=120)
            if result.returncode != 0 and result.stderr.startswith((b"strace: ", strace.encode() + b": ")):
                missing(f"strace cannot trace here: {result.stderr.decode(errors='replace').strip()}")
            with open(trace) as lines:
                calls = sum(1 for line in lines if line.startswith(("write(", "writev(")))
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        self.assertEqual(decode(result.stdout), text)
        # One write per 4096 bytes, the buffer glibc gives a pipe (its block
        # size; BUFSIZ is 8192), and a few to spare.
        allowed = -(-len(result.stdout) // 4096) + 4
        self.assertLessEqual(calls, allowed, f"{calls} writes for {len(result.stdout)} bytes")


def text_for_fragment_length(length: int) -> bytes:
    """Text whose fragment from seed 1 is exactly length bytes long.  The
    comments do not depend on the text, so each "x" (&#120;) that becomes an
    "a" (&#97;) takes one byte off."""
    # Every reference and comment together take 14 bytes at least.
    ends = [m.end() for m in re.finditer(rb"-->", fragment_for_seed(1, b"x" * (length // 14 + 1)))]
    count, excess = next((i + 1, end - length) for i, end in enumerate(ends) if end >= length)
    text = b"a" * excess + b"x" * (count - excess)
    assert len(fragment_for_seed(1, text)) == length
    return text


class WriteErrors(unittest.TestCase):
    def assert_write_error(self, result, code):
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"veilmark: write error: {os.strerror(code)}\n".encode())

    def test_full_disk(self):
        # A short text fails at the final flush, a long one while it is written.
        for text in [b"me@example.com", b"x" * 50000]:
            with self.subTest(length=len(text)), open("/dev/full", "wb") as full:
                self.assert_write_error(run(text, stdout=full), errno.ENOSPC)

    def test_output_one_byte_past_the_buffer(self):
        # Its last byte makes stdio write the full buffer, which fails, and is
        # dropped: the final flush then has nothing to write and succeeds, so
        # only the stream's error flag still knows.  glibc sizes the buffer by
        # the block size of /dev/full (4096); BUFSIZ is 8192.
        for length in [4096 + 1, 8192 + 1]:
            text = text_for_fragment_length(length)
            with self.subTest(length=length), open("/dev/full", "wb") as full:
                self.assert_write_error(run(text, program=VEILMARK_SEED1, stdout=full), errno.ENOSPC)

    def test_closed_output(self):
        self.assert_write_error(run(b"me@example.com", stdout=None, preexec_fn=close_stdout), errno.EBADF)

    def test_broken_pipe(self):
        text = b"x" * 50000
        # With SIGPIPE ignored the write fails with EPIPE and is reported; with
        # the default disposition the signal ends the process, as for any tool.
        for ignore in [True, False]:
            with self.subTest(ignore_sigpipe=ignore):
                read_end, write_end = os.pipe()
                os.close(read_end)
                result = run(text, stdout=write_end, preexec_fn=ignore_sigpipe if ignore else None)
                os.close(write_end)
                if ignore:
                    self.assert_write_error(result, errno.EPIPE)
                else:
                    self.assertEqual(result.returncode, -signal.SIGPIPE)

    def test_nothing_to_write_succeeds_anywhere(self):
        with open("/dev/full", "wb") as full:
            result = run(stdout=full)
        self.assertEqual((result.returncode, result.stderr), (0, b""))
        result = run(stdout=None, preexec_fn=close_stdout)
        self.assertEqual((result.returncode, result.stderr), (0, b""))


if __name__ == "__main__":
    unittest.main()
