#!/usr/bin/env python3
"""Where veilmark-page stands against the floor, side by side in one run.

    npm ci --prefix bench/page                    (the peers, from their lock file)
    bench/page_floor.py [path/to/veilmark-page]   (default: build/release/veilmark-page)

- the manuals (every *.html of Debian's python3.11-doc and apache2-doc):
  one veilmark-page process on one thread (-j 1) against the floor, a C
  program that reads each page whole and writes it out unchanged
  (bench/page_floor.c, built here by cc), and against cat; and on a
  thread for each processor, as it runs by default, against the floor;
- the manuals' pages with no place that can start an address (no "@" and no
  reference that can decode to one), and those with many, each group
  against the floor;
- a site of 10,000 pages (the manuals repeated, shuffled, copied into a
  temporary folder): -j 1 against -j N, N the processors;
- the peers a JavaScript user would otherwise have, each in one Node.js
  process over the manuals: parse5 (a parse and a serialisation),
  html-rewriter-wasm (a streaming rewrite) and htmlparser2's tokenizer.

Each time is the median of several runs taken in alternating pairs.
"""

import os
import random
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from page_run import corpus_pages  # noqa: E402
from run import paired_medians, report  # noqa: E402

RUNS = 5
PEER_RUNS = 3
SITE_PAGES = 10000
# What can start an address: "@", and the references that decode to it.
CANDIDATE = re.compile(rb"@|&commat;|&#0*64(?![0-9])|&#[xX]0*40(?![0-9a-fA-F])")
MANY = 10


def build_floor(scratch: str) -> str:
    program = os.path.join(scratch, "page_floor")
    compiler = shutil.which("cc") or sys.exit("page_floor.py: needs a C compiler (cc)")
    subprocess.run([compiler, "-O2", "-o", program, os.path.join(HERE, "page_floor.c")], check=True)
    return program


def groups(pages: list) -> tuple:
    """The pages with no candidate, and those with MANY or more."""
    none, many = [], []
    for page in pages:
        with open(page, "rb") as f:
            count = len(CANDIDATE.findall(f.read()))
        if count == 0:
            none.append(page)
        elif count >= MANY:
            many.append(page)
    return none, many


def make_site(folder: str, pages: list) -> None:
    """SITE_PAGES pages: the manuals over again, in an order of their own,
    a hundred to a folder."""
    chosen = [pages[i % len(pages)] for i in range(SITE_PAGES)]
    random.Random(17).shuffle(chosen)
    # Copies, not hard links: veilmark-page reads a file reached twice once.
    for i, page in enumerate(chosen):
        target = os.path.join(folder, f"{i // 100:03}", f"{i:05}.html")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(page, target)


def megabytes(pages: list) -> float:
    return sum(os.path.getsize(page) for page in pages) / 1e6


def against(name: str, tool: list, other: list, size: float, other_name: str, target: float = 0) -> float:
    tool_time, other_time = paired_medians(tool, other, RUNS)
    ratio = tool_time / other_time
    if target:
        report(name, f"{ratio:.2f}x", f"<= {target:g}x", ratio <= target)
    else:
        print(f"{name:<40} {ratio:>13.2f}x")
    print(f"  veilmark-page {tool_time:.3f} s, {size / tool_time:.0f} MB/s;"
          f" {other_name} {other_time:.3f} s, {size / other_time:.0f} MB/s")
    return tool_time


def peers(tool: list, pages: list, size: float) -> None:
    node = shutil.which("node")
    modules = os.path.join(HERE, "page", "node_modules")
    if node is None or not all(os.path.isdir(os.path.join(modules, name))
                               for name in ["parse5", "html-rewriter-wasm", "htmlparser2"]):
        sys.exit("page_floor.py: needs Node.js and the peers: npm ci --prefix bench/page")
    commands = {
        "parse5": [node, os.path.join(HERE, "page", "parse5_run.mjs"), *pages],
        "html-rewriter-wasm": [node, os.path.join(HERE, "page", "peers_run.mjs"), "html-rewriter-wasm", *pages],
        "htmlparser2's tokenizer": [node, os.path.join(HERE, "page", "peers_run.mjs"), "htmlparser2", *pages],
    }
    for name, command in commands.items():
        tool_time, peer_time = paired_medians(tool, command, PEER_RUNS)
        print(f"  {name:<24} {peer_time:7.3f} s, {size / peer_time:4.0f} MB/s:"
              f" {peer_time / tool_time:5.1f} times veilmark-page's {tool_time:.3f} s")


def main() -> None:
    tool = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(ROOT, "build", "release", "veilmark-page"))
    processors = len(os.sched_getaffinity(0))
    load = os.getloadavg()[0]
    pages = corpus_pages()
    size = megabytes(pages)
    print(f"veilmark-page: {tool}; {processors} processors, load average {load:.1f} at the start")
    print(f"{len(pages)} pages, {size:.1f} MB")
    with tempfile.TemporaryDirectory() as scratch:
        floor = build_floor(scratch)
        one = [tool, "-j", "1", "--seed", "1"]
        against("manuals, against the floor", one + pages, [floor, *pages], size, "floor", 2)
        against("manuals, against cat", one + pages, ["cat", *pages], size, "cat")
        against(f"manuals, -j {processors}, against the floor", [tool, "-j", str(processors), "--seed", "1", *pages],
                [floor, *pages], size, "floor")

        none, many = groups(pages)
        print(f"{len(none)} pages with no candidate ({megabytes(none):.1f} MB),"
              f" {len(many)} with {MANY} or more ({megabytes(many):.1f} MB)")
        against("no candidate, against the floor", one + none, [floor, *none], megabytes(none), "floor")
        against("many candidates, against the floor", one + many, [floor, *many], megabytes(many), "floor")

        site = os.path.join(scratch, "site")
        make_site(site, pages)
        site_size = megabytes([os.path.join(folder, name) for folder, _, names in os.walk(site) for name in names])
        serial, parallel = paired_medians(one + [site], [tool, "-j", str(processors), "--seed", "1", site], RUNS)
        speedup = serial / parallel
        if processors >= 8:
            report(f"site, -j {processors} against -j 1", f"{speedup:.2f}x", ">= 6x", speedup >= 6)
        else:
            print(f"site, -j {processors} against -j 1: {speedup:.2f}x (the target, 6x, is for 8 processors or more)")
        print(f"  {SITE_PAGES} pages, {site_size:.0f} MB: -j 1 {serial:.3f} s, {site_size / serial:.0f} MB/s;"
              f" -j {processors} {parallel:.3f} s, {site_size / parallel:.0f} MB/s")

    print("peers over the manuals, one Node.js process each:")
    peers([tool, "-j", "1", "--seed", "1", *pages], pages, size)
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
