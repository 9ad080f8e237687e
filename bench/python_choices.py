#!/usr/bin/env python3
"""Output of veilmark's form written the quick way in Python, with its own
random module: the same references, other comments."""

import os
import random
import sys

FILLER = "12345678BCDEFGHIJKLMNOPQRSTUVWXYbcdefghijklmnopqrstuvwxy"


def main() -> None:
    text = b"".join(os.fsencode(argument) for argument in sys.argv[1:])
    pieces = []
    for byte in text:
        filler = "".join(random.choices(FILLER, k=random.randint(1, 8)))
        pieces.append(f"&#{byte};<!--{filler}-->")
    sys.stdout.write("".join(pieces))


if __name__ == "__main__":
    main()
