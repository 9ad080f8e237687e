"""The built veilmark executable, run as a separate process with raw bytes."""

import errno
import os
import signal
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
from fragment import close_stdout, decode, ignore_sigpipe, run_captured  # noqa: E402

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


class WriteErrors(unittest.TestCase):
    def assert_write_error(self, result, code):
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr, f"veilmark: write error: {os.strerror(code)}\n".encode())

    def test_full_disk(self):
        # A short text fails at the final flush, a long one while it is written.
        for text in [b"me@example.com", b"x" * 50000]:
            with self.subTest(length=len(text)), open("/dev/full", "wb") as full:
                self.assert_write_error(run(text, stdout=full), errno.ENOSPC)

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
