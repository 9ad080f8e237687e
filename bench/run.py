#!/usr/bin/env python3
"""What veilmark costs, each figure a ratio measured side by side in one run.

    bench/run.py [path/to/veilmark]     (default: build/release/veilmark)

- start-up: veilmark on a short address against /bin/true, the floor for
  starting any process; the median of many runs, taken in alternating pairs;
- throughput: one argument of 100 KiB against the same output written in
  plain Python;
- work per byte: instructions per input byte for that argument, counted by
  valgrind's callgrind, which gives the same count on a busy machine.
"""

import os
import re
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
PYTHON = sys.executable
TEXT = (b"jane.doe@example.com " * 5000)[:100 * 1024]


def seconds(command: list) -> float:
    with open(os.devnull, "wb") as null:
        start = time.perf_counter()
        subprocess.run(command, stdout=null, check=True)
        return time.perf_counter() - start


def medians(commands: list, runs: int, setup=None) -> list:
    """The median time of each command, the commands run in turn, each run
    beginning with the next of them, so that all see the same state of the
    machine; setup(), where given, is called before each, untimed."""
    times = [[] for _ in commands]
    for i in range(runs):
        for k in range(len(commands)):
            which = (i + k) % len(commands)
            if setup is not None:
                setup()
            times[which].append(seconds(commands[which]))
    return [statistics.median(each) for each in times]


def paired_medians(first: list, second: list, runs: int, setup=None) -> tuple:
    """medians of two commands, run in pairs of alternating order."""
    return tuple(medians([first, second], runs, setup))


def instructions(command: list) -> int:
    result = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", *command],
                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, check=True, text=True)
    return int(re.search(r"Collected : (\d+)", result.stderr).group(1))


def report(name: str, figure: str, target: str, met: bool) -> None:
    print(f"{name:<40} {figure:>14}   target {target:<12} {'met' if met else 'MISSED'}")


def main() -> None:
    veilmark = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build", "release", "veilmark"))
    print(f"veilmark: {veilmark}; Python: {PYTHON}; {os.cpu_count()} cores")

    tool, floor = paired_medians([veilmark, "me@example.com"], ["/bin/true"], 400)
    report("start-up, against /bin/true", f"{tool / floor:.3f}x", "<= 1.15x", tool / floor <= 1.15)
    print(f"  {tool * 1e3:.3f} ms against {floor * 1e3:.3f} ms")

    big = [veilmark, TEXT]
    tool, port = paired_medians(big, [PYTHON, os.path.join(HERE, "python_port.py"), TEXT], 11)
    report("100 KiB, against Python, same output", f"{port / tool:.1f}x", ">= 30x", port / tool >= 30)
    print(f"  {tool * 1e3:.2f} ms against {port * 1e3:.1f} ms")
    tool, quick = paired_medians(big, [PYTHON, os.path.join(HERE, "python_choices.py"), TEXT], 11)
    print(f"  (the quick way with Python's random module, other comments: {quick / tool:.1f}x, {quick * 1e3:.1f} ms)")

    # The count for one byte is the cost of starting up; the rest is per byte.
    per_byte = (instructions(big) - instructions([veilmark, "x"])) / (len(TEXT) - 1)
    report("instructions per input byte", f"{per_byte:.0f}", "<= 600", per_byte <= 600)


if __name__ == "__main__":
    main()
