"""What the tests of the built programs share: running one, reading its output
back (its grammar, and the bytes it encodes), and finding what they need."""

import os
import re
import shutil
import signal
import subprocess
import unittest

PAIR = re.compile(rb"&#([1-9][0-9]{0,2});<!--([1-8B-Yb-y]{1,8})-->")


def decode(fragment: bytes) -> bytes:
    """The bytes that a fragment encodes; fails on anything off-grammar."""
    decoded = bytearray()
    pos = 0
    while pos < len(fragment):
        match = PAIR.match(fragment, pos)
        if match is None:
            raise AssertionError(f"off-grammar output at byte {pos}: {fragment[pos:pos + 40]!r}")
        value = int(match.group(1))
        if value > 255:
            raise AssertionError(f"reference above 255: {match.group(0)!r}")
        decoded.append(value)
        pos = match.end()
    return bytes(decoded)


def run_captured(command: list, timeout: int = 30, **options) -> subprocess.CompletedProcess:
    """Runs a program with its output and errors captured, unless options
    send them elsewhere."""
    options.setdefault("stdout", subprocess.PIPE)
    options.setdefault("stderr", subprocess.PIPE)
    return subprocess.run(command, timeout=timeout, **options)


def close_stdout():
    """For preexec_fn: the program starts with standard output closed."""
    os.close(1)


def ignore_sigpipe():
    """For preexec_fn: a write to a broken pipe fails with EPIPE instead of
    ending the program."""
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def missing(message: str):
    """Outside CI something missing skips the test; under CI=true it is a
    failure, never a skip."""
    if os.environ.get("CI") == "true":
        raise AssertionError(message + " (CI=true: tests may not skip)")
    raise unittest.SkipTest(message)


def require_program(name: str) -> str:
    """The path of a program the test needs."""
    path = shutil.which(name)
    if path is None:
        missing(f"{name} is not installed")
    return path


def require_file(path: str) -> str:
    """A file of the build's that the test needs."""
    if not os.path.exists(path):
        missing(f"{path} was not built")
    return path

