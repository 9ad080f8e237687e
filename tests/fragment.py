"""What the tests of the built programs share: running one, reading its output
back (its grammar, and the bytes it encodes), and finding what they need."""

import os
import re
import shutil
import signal
import subprocess
import unittest

# A reference (a byte's value or a code point, U+10FFFF at most) and its
# filler comment.
PAIR = re.compile(rb"&#([1-9][0-9]{0,6});<!--([1-8B-Yb-y]{1,8})-->")


def references(fragment: bytes) -> list:
    """The values that a fragment's references hold, in order; fails on
    anything off-grammar."""
    values = []
    pos = 0
    while pos < len(fragment):
        match = PAIR.match(fragment, pos)
        if match is None:
            raise AssertionError(f"off-grammar output at byte {pos}: {fragment[pos:pos + 40]!r}")
        values.append(int(match.group(1)))
        pos = match.end()
    return values


def decode(fragment: bytes) -> bytes:
    """The bytes that a fragment written byte by byte encodes; fails on
    anything off-grammar."""
    values = references(fragment)
    above = [value for value in values if value > 255]
    if above:
        raise AssertionError(f"reference above 255: &#{above[0]};")
    return bytes(values)


def locale_environment(**variables: str) -> dict:
    """This process's environment with the locale that variables give (such
    as LC_ALL="C.UTF-8") in place of the caller's: none of its LANG and LC_*."""
    environment = {name: value for name, value in os.environ.items()
                   if name != "LANG" and not name.startswith("LC_")}
    environment.update(variables)
    return environment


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

