#!/usr/bin/env python3
"""Where veilmark-page stands against the floor and its peers, side by side
in one run, as a table.

    npm ci --prefix bench/page                    (the JavaScript peers, from their lock file)
    apt-get install libgumbo-dev                  (gumbo, the C peer)
    bench/page_floor.py [path/to/veilmark-page]   (default: build/release/veilmark-page)

- the manuals (every *.html of Debian's python3.11-doc and apache2-doc):
  one veilmark-page process on one thread (-j 1) against the floor, a C
  program that reads each page whole and writes it out unchanged
  (bench/page_floor.c, built here by cc), both writing to /dev/null; against
  cat; both writing each page to a file of its own on tmpfs (-o, the manuals
  copied there first); and on a thread for each processor against the floor;
- the manuals' pages with no place that can start an address (no "@" and no
  reference that can decode to one), those with one or more, and those with
  MANY or more, each group against the floor;
- a site of 10,000 pages (the manuals repeated, shuffled, copied into a
  temporary folder): -j 1, -j N (N the processors) and N processes of
  -j 1 that share the pages out, in turns of the same runs;
- the peers over the manuals, each in one process: gumbo (a parse into its
  tree), and in Node.js parse5 (a parse and a serialisation),
  html-rewriter-wasm (a streaming rewrite) and htmlparser2's tokenizer;
  those not installed are named so.

Each time is the median of several runs taken in turns.  Nothing here is
a test: the targets are what the figures are measured against.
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
from run import medians, paired_medians  # noqa: E402

RUNS = 5
PEER_RUNS = 3
SITE_PAGES = 10000
TMPFS = "/dev/shm"
# What can start an address: "@", and the references that decode to it.
CANDIDATE = re.compile(rb"@|&commat;|&#0*64(?![0-9])|&#[xX]0*40(?![0-9a-fA-F])")
MANY = 10


def build(scratch: str, source: str, *libraries: str) -> str:
    program = os.path.join(scratch, os.path.splitext(source)[0])
    compiler = shutil.which("cc") or sys.exit("page_floor.py: needs a C compiler (cc)")
    subprocess.run([compiler, "-O2", "-o", program, os.path.join(HERE, source), *libraries], check=True)
    return program


def groups(pages: list) -> tuple:
    """The pages with no candidate, those with one or more, and those with
    MANY or more."""
    none, some, many = [], [], []
    for page in pages:
        with open(page, "rb") as f:
            count = len(CANDIDATE.findall(f.read()))
        (some if count else none).append(page)
        if count >= MANY:
            many.append(page)
    return none, some, many


def make_site(folder: str, pages: list, count: int, shuffled: bool = True) -> list:
    """count pages, the pages over again (in an order of their own where
    shuffled), a hundred to a folder; their names, in the order of a walk."""
    chosen = [pages[i % len(pages)] for i in range(count)]
    if shuffled:
        random.Random(17).shuffle(chosen)
    # Copies, not hard links: veilmark-page reads a file reached twice once.
    names = []
    for i, page in enumerate(chosen):
        target = os.path.join(folder, f"{i // 100:03}", f"{i:05}.html")
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copyfile(page, target)
        names.append(target)
    return names


def megabytes(pages: list) -> float:
    return sum(os.path.getsize(page) for page in pages) / 1e6


class Table:
    """Rows of veilmark-page's time against another's, printed as they come."""

    def __init__(self, first: str):
        print(f"{first:<34} {'veilmark-page':>21} {'against':>34} {'ratio':>8}  target")

    @staticmethod
    def row(name: str, tool_time: float, other: str, other_time: float, size: float, target: float = 0) -> None:
        ratio = tool_time / other_time
        goal = f"<= {target:g}x {'met' if ratio <= target else 'MISSED'}" if target else ""
        print(f"{name:<34} {tool_time:7.3f} s {size / tool_time:6.0f} MB/s"
              f" {other:>13} {other_time:7.3f} s {size / other_time:6.0f} MB/s {ratio:7.2f}x  {goal}")


def to_files(table: Table, one: list, floor: str, pages: list, size: float) -> None:
    """-j 1 and the floor each writing the manuals to files of their own on
    tmpfs, where the kernel's making of those files is much of the cost."""
    if not os.path.isdir(TMPFS):
        print(f"{'manuals -j 1, to files':<34} no {TMPFS} here")
        return
    with tempfile.TemporaryDirectory(dir=TMPFS) as scratch:
        site, out = os.path.join(scratch, "manuals"), os.path.join(scratch, "out")
        names = make_site(site, pages, len(pages), shuffled=False)

        def fresh() -> None:
            shutil.rmtree(out, ignore_errors=True)

        tool_time, floor_time = paired_medians(one + ["-o", out, site], [floor, "-o", out, site, *names], RUNS, fresh)
        table.row("manuals -j 1, to files on tmpfs", tool_time, "floor", floor_time, size)


def on_the_site(tool: str, pages: list, scratch: str, processors: int) -> None:
    site = os.path.join(scratch, "site")
    names = make_site(site, pages, SITE_PAGES)
    size = megabytes(names)
    share = -(-len(names) // processors)
    with tempfile.NamedTemporaryFile("w", suffix=".list") as listed:
        listed.write("\n".join(names) + "\n")
        listed.flush()
        commands = {
            "-j 1": [tool, "-j", "1", "--seed", "1", *names],
            f"-j {processors}": [tool, "-j", str(processors), "--seed", "1", *names],
            f"{processors} processes of -j 1": ["xargs", "-d", "\n", "-a", listed.name, "-P", str(processors),
                                                "-n", str(share), tool, "-j", "1", "--seed", "1"],
        }
        times = dict(zip(commands, medians(list(commands.values()), RUNS)))
    serial = times["-j 1"]
    print(f"site of {SITE_PAGES} pages, {size:.0f} MB:")
    print(f"  {'':<26} {'seconds':>8} {'MB/s':>7} {'times -j 1':>11}")
    for name, elapsed in times.items():
        print(f"  {name:<26} {elapsed:8.3f} {size / elapsed:7.0f} {serial / elapsed:10.2f}x")
    threads, processes = serial / times[f"-j {processors}"], serial / times[f"{processors} processes of -j 1"]
    if processors >= 8:
        print(f"  target: -j {processors} >= 6x -j 1: {'met' if threads >= 6 else 'MISSED'}")
    print(f"  target: -j {processors} no slower than {processors} processes:"
          f" {threads / processes:.2f}x, {'met' if threads >= processes else 'MISSED'}")


def peer_commands(scratch: str, pages: list) -> dict:
    """Each peer's command over the pages, or None for one not installed."""
    node = shutil.which("node")
    modules = os.path.join(HERE, "page", "node_modules")
    peers_run = os.path.join(HERE, "page", "peers_run.mjs")

    def in_node(module: str, command: list) -> list:
        return command if node and os.path.isdir(os.path.join(modules, module)) else None

    gumbo = None
    if os.path.isfile("/usr/include/gumbo.h"):
        gumbo = [build(scratch, "page_gumbo.c", "-lgumbo"), *pages]
    return {
        "gumbo (libgumbo)": gumbo,
        "parse5": in_node("parse5", [node, os.path.join(HERE, "page", "parse5_run.mjs"), *pages]),
        "html-rewriter-wasm": in_node("html-rewriter-wasm", [node, peers_run, "html-rewriter-wasm", *pages]),
        "htmlparser2's tokenizer": in_node("htmlparser2", [node, peers_run, "htmlparser2", *pages]),
    }


def peers(tool: list, pages: list, size: float, scratch: str) -> None:
    print("peers over the manuals, one process each:")
    for name, command in peer_commands(scratch, pages).items():
        if command is None:
            print(f"  {name:<24} not installed")
            continue
        tool_time, peer_time = paired_medians(tool, command, PEER_RUNS)
        print(f"  {name:<24} {peer_time:7.3f} s, {size / peer_time:4.0f} MB/s:"
              f" {peer_time / tool_time:5.1f} times veilmark-page's {tool_time:.3f} s")


def main() -> None:
    tool = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(ROOT, "build", "release", "veilmark-page"))
    processors = len(os.sched_getaffinity(0))
    pages = corpus_pages()
    size = megabytes(pages)
    print(f"veilmark-page: {tool}; {processors} processors, load average {os.getloadavg()[0]:.1f} at the start")
    print(f"{len(pages)} pages, {size:.1f} MB")
    with tempfile.TemporaryDirectory() as scratch:
        floor = build(scratch, "page_floor.c")
        one = [tool, "-j", "1", "--seed", "1"]
        table = Table("manuals, to /dev/null unless named")
        tool_time, floor_time, cat_time = medians([one + pages, [floor, *pages], ["cat", *pages]], RUNS)
        table.row("manuals -j 1", tool_time, "floor", floor_time, size, 2)
        table.row("manuals -j 1", tool_time, "cat", cat_time, size)
        to_files(table, one, floor, pages, size)
        tool_time, floor_time = paired_medians([tool, "-j", str(processors), "--seed", "1", *pages],
                                               [floor, *pages], RUNS)
        table.row(f"manuals -j {processors}", tool_time, "floor", floor_time, size)
        none, some, many = groups(pages)
        for name, group, target in [("no candidate", none, 0), ("a candidate or more", some, 3),
                                    (f"{MANY} candidates or more", many, 0)]:
            tool_time, floor_time = paired_medians(one + group, [floor, *group], RUNS)
            table.row(f"{len(group)} pages, {name}", tool_time, "floor", floor_time, megabytes(group), target)
        on_the_site(tool, pages, scratch, processors)
        peers(one + pages, pages, size, scratch)
    print(f"load average {os.getloadavg()[0]:.1f} at the end")


if __name__ == "__main__":
    main()
