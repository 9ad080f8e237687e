#!/usr/bin/env python3
"""veilmark written in plain Python: the same generator and the same filler
comments, so the same output for the same seed."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests"))
from model import fragment_for_seed  # noqa: E402


def main() -> None:
    text = b"".join(os.fsencode(argument) for argument in sys.argv[1:])
    sys.stdout.buffer.write(fragment_for_seed(int(time.monotonic() * 1000), text))


if __name__ == "__main__":
    main()
