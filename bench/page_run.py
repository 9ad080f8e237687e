#!/usr/bin/env python3
"""What veilmark-page costs, against parsing and serialising the same pages
with parse5, the HTML parser that JavaScript site tools use.

    npm ci --prefix bench/page                  (parse5, from its lock file)
    bench/page_run.py [path/to/veilmark-page]   (default: build/release/veilmark-page)

- throughput: the HTML manuals of Debian's python3.11-doc and apache2-doc,
  every *.html, rewritten by one veilmark-page process on one thread and
  parsed and serialised by one Node.js process, the same files in the same
  order; the median of several runs, taken in alternating pairs; and the
  same rewrite as veilmark-page runs by default, a thread for each
  processor;
- peak memory: the largest of the resident set sizes of veilmark-page over
  the largest page alone, rewritten to standard output, checked and
  rewritten in place;
- growth: the pages of tests/page_pathological.py at 1, 10 and 100 MB, the
  time and peak memory of each rewrite, so that what is not linear shows;
  a run is stopped after LIMIT seconds, and the larger sizes of that page
  are then left out.

    bench/page_run.py --growth [path/to/veilmark-page]   (the growth table alone)
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from run import paired_medians, report  # noqa: E402
sys.path.insert(0, os.path.join(ROOT, "tests"))
from page_pathological import PAGES  # noqa: E402

CORPUS = ["/usr/share/doc/python3.11/html", "/usr/share/doc/apache2-doc/manual"]
PARSE5 = os.path.join(HERE, "page", "parse5_run.mjs")
RUNS = 5
MIB = 1024 * 1024
TIME = "/usr/bin/time"
LIMIT = 120
GROWTH_SIZES = [1, 10, 100]


def corpus_pages() -> list:
    """Each page of the manuals once, by the first of its names: more than
    half of their names are symbolic links to others, which veilmark-page
    reads once in a run and the programs it is compared with would read
    again."""
    pages = []
    for top in CORPUS:
        if not os.path.isdir(top):
            sys.exit(f"page_run.py: {top} is missing: install python3.11-doc and apache2-doc")
        for folder, _, names in os.walk(top):
            pages += [os.path.join(folder, name) for name in names if name.endswith(".html")]
    first, seen = [], set()
    for page in sorted(page for page in pages if os.path.isfile(page)):
        identity = (os.stat(page).st_dev, os.stat(page).st_ino)
        if identity not in seen:
            seen.add(identity)
            first.append(page)
    return first


def timed(command: list, limit=None) -> tuple:
    """The command's elapsed seconds, maximum resident set size in bytes and
    exit status; None for all three if it ran past limit seconds.  GNU time
    starts it: a child forked from this Python would count Python's own
    pages in its peak."""
    with tempfile.NamedTemporaryFile("r") as figure, open(os.devnull, "wb") as null:
        # A session of its own, so that a run past the limit is stopped with
        # the program that GNU time started.
        process = subprocess.Popen([TIME, "-f", "%e %M", "-o", figure.name, "--", *command], stdout=null,
                                   start_new_session=True)
        try:
            status = process.wait(timeout=limit)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()
            return None, None, None
        elapsed, peak = figure.read().split()[-2:]
        return float(elapsed), int(peak) * 1024, status


def peak_rss(command: list) -> tuple:
    """The command's maximum resident set size in bytes, and its exit status."""
    _, peak, status = timed(command)
    return peak, status


def growth(tool: str) -> None:
    print(f"growth: each page at {', '.join(f'{size} MB' for size in GROWTH_SIZES)}; seconds, peak MiB")
    with tempfile.TemporaryDirectory() as scratch:
        path = os.path.join(scratch, "page.html")
        for name, (build, tree) in PAGES.items():
            figures = []
            for size in GROWTH_SIZES:
                with open(path, "wb") as file:
                    file.write(build(size * 1000 * 1000)[0])
                elapsed, peak, status = timed([tool, "--seed", "1", path], LIMIT)
                if elapsed is None:
                    figures.append(f"> {LIMIT} s")
                    break
                if status != 0:
                    sys.exit(f"page_run.py: {name} at {size} MB: exit status {status}")
                figures.append(f"{elapsed:.2f} s {peak / MIB:.0f} MiB")
            mark = " (tree construction)" if tree else ""
            print(f"  {name}{mark}: " + "; ".join(figures))


def main() -> None:
    arguments = sys.argv[1:]
    growth_only = arguments[:1] == ["--growth"]
    if growth_only:
        arguments = arguments[1:]
    tool = os.path.abspath(arguments[0] if arguments else os.path.join(ROOT, "build", "release", "veilmark-page"))
    if growth_only:
        growth(tool)
        return
    node = shutil.which("node")
    if node is None or not os.path.isdir(os.path.join(HERE, "page", "node_modules", "parse5")):
        sys.exit("page_run.py: needs Node.js and parse5: npm ci --prefix bench/page")
    if not os.access(TIME, os.X_OK):
        sys.exit("page_run.py: needs GNU time: apt-get install time")
    pages = corpus_pages()
    size = sum(os.path.getsize(page) for page in pages)
    print(f"veilmark-page: {tool}; {node}; {os.cpu_count()} cores")
    print(f"{len(pages)} pages, {size / 1e6:.1f} MB")

    # On one thread, as parse5 runs; then as veilmark-page runs by default.
    one_thread = [tool, "-j", "1", "--seed", "1", *pages]
    page_time, parse5_time = paired_medians(one_thread, [node, PARSE5, *pages], RUNS)
    report("corpus, one thread, against parse5", f"{parse5_time / page_time:.1f}x", ">= 20x",
           parse5_time / page_time >= 20)
    print(f"  veilmark-page {page_time:.3f} s, {size / page_time / 1e6:.0f} MB/s;"
          f" parse5 {parse5_time:.3f} s, {size / parse5_time / 1e6:.1f} MB/s")
    threads = len(os.sched_getaffinity(0))
    default_time, _ = paired_medians([tool, "--seed", "1", *pages], one_thread, RUNS)
    print(f"  by default, on {threads} threads: {default_time:.3f} s, {size / default_time / 1e6:.0f} MB/s,"
          f" {parse5_time / default_time:.1f} times parse5")

    largest = max(pages, key=os.path.getsize)
    largest_size = os.path.getsize(largest)
    with tempfile.TemporaryDirectory() as scratch:
        copy = shutil.copy(largest, scratch)
        runs = {"rewrite": [tool, "--seed", "1", largest], "check": [tool, "--check", largest],
                "in place": [tool, "--seed", "1", "--in-place", copy]}
        peaks = {}
        for name, command in runs.items():
            peaks[name], status = peak_rss(command)
            if status not in ((0, 1) if name == "check" else (0,)):
                sys.exit(f"page_run.py: {' '.join(command)}: exit status {status}")
    peak = max(peaks.values())
    limit = 2 * largest_size + 4 * MIB
    report("peak memory, largest page", f"{peak / MIB:.1f} MiB", f"<= {limit / MIB:.1f} MiB", peak <= limit)
    print(f"  {largest}, {largest_size / MIB:.2f} MiB; "
          + ", ".join(f"{name} {value / MIB:.1f} MiB" for name, value in peaks.items()))
    parse5_peak, _ = peak_rss([node, PARSE5, largest])
    print(f"  (parse5 on the same page: {parse5_peak / MIB:.0f} MiB)")
    growth(tool)


if __name__ == "__main__":
    main()
