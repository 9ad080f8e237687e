#!/usr/bin/env python3
"""What veilmark-page costs, against parsing and serialising the same pages
with parse5, the HTML parser that JavaScript site tools use.

    npm ci --prefix bench/page                  (parse5, from its lock file)
    bench/page_run.py [path/to/veilmark-page]   (default: build/release/veilmark-page)

- throughput: the HTML manuals of Debian's python3.11-doc and apache2-doc,
  every *.html, rewritten by one veilmark-page process and parsed and
  serialised by one Node.js process, the same files in the same order; the
  median of several runs, taken in alternating pairs;
- peak memory: the largest of the resident set sizes of veilmark-page over
  the largest page alone, rewritten to standard output, checked and
  rewritten in place.
"""

import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from run import paired_medians, report  # noqa: E402

CORPUS = ["/usr/share/doc/python3.11/html", "/usr/share/doc/apache2-doc/manual"]
PARSE5 = os.path.join(HERE, "page", "parse5_run.mjs")
RUNS = 5
MIB = 1024 * 1024
TIME = "/usr/bin/time"


def corpus_pages() -> list:
    pages = []
    for top in CORPUS:
        if not os.path.isdir(top):
            sys.exit(f"page_run.py: {top} is missing: install python3.11-doc and apache2-doc")
        for folder, _, names in os.walk(top):
            pages += [os.path.join(folder, name) for name in names if name.endswith(".html")]
    return sorted(page for page in pages if os.path.isfile(page))


def peak_rss(command: list) -> tuple:
    """The command's maximum resident set size in bytes, and its exit
    status.  GNU time starts it: a child forked from this Python would
    count Python's own pages in its peak."""
    with tempfile.NamedTemporaryFile("r") as figure, open(os.devnull, "wb") as null:
        status = subprocess.run([TIME, "-f", "%M", "-o", figure.name, "--", *command], stdout=null).returncode
        return int(figure.read().split()[-1]) * 1024, status


def main() -> None:
    tool = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(ROOT, "build", "release", "veilmark-page"))
    node = shutil.which("node")
    if node is None or not os.path.isdir(os.path.join(HERE, "page", "node_modules", "parse5")):
        sys.exit("page_run.py: needs Node.js and parse5: npm ci --prefix bench/page")
    if not os.access(TIME, os.X_OK):
        sys.exit("page_run.py: needs GNU time: apt-get install time")
    pages = corpus_pages()
    size = sum(os.path.getsize(page) for page in pages)
    print(f"veilmark-page: {tool}; {node}; {os.cpu_count()} cores")
    print(f"{len(pages)} pages, {size / 1e6:.1f} MB")

    page_time, parse5_time = paired_medians([tool, "--seed", "1", *pages], [node, PARSE5, *pages], RUNS)
    report("corpus, against parse5", f"{parse5_time / page_time:.1f}x", ">= 10x", parse5_time / page_time >= 10)
    print(f"  veilmark-page {page_time:.3f} s, {size / page_time / 1e6:.0f} MB/s;"
          f" parse5 {parse5_time:.3f} s, {size / parse5_time / 1e6:.1f} MB/s")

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


if __name__ == "__main__":
    main()
