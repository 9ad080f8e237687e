#!/usr/bin/env python3
"""veilmark-page over a whole built site: pages, and the feeds, JSON files and
scripts a builder writes beside them.

    bench/site_kinds.py [path/to/veilmark-page]   (default: build/release/veilmark-page)

The site: 10,000 pages (the manuals repeated, as bench/page_floor.py makes
them), and in each folder of a hundred pages what a builder adds: an RSS 2.0
feed and an Atom feed of twenty entries (an author's address, a description
of escaped HTML with a mailto: link), a search index in JSON of the folder's
pages' text, and a script with the pages' titles in string literals; one
entry in ten names an address.  Measured in one run, each the median of
alternating pairs: --check over the pages alone against the whole site, on
one thread and on a thread for each processor, and -i over a fresh copy.
"""

import json
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import time
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
from page_floor import SITE_PAGES, make_site, megabytes  # noqa: E402
from page_run import corpus_pages  # noqa: E402
from run import paired_medians  # noqa: E402

RUNS = 5
TAG = re.compile(rb"<[^>]*>")
TITLE = re.compile(rb"<title>(.*?)</title>", re.S | re.I)


def text_of(page: str) -> tuple:
    with open(page, "rb") as f:
        content = f.read()
    title = TITLE.search(content)
    words = TAG.sub(b" ", content).decode("utf-8", "replace").split()
    return (title.group(1).decode("utf-8", "replace").strip() if title else "", " ".join(words[:400]))


def address(n: int) -> str:
    return f"author{n}@example.org"


def description(text: str, mail: str) -> str:
    return f'<p>{text[:300]} <a href="mailto:{mail}?subject=Hi">write</a></p>'


def rss(entries: list) -> str:
    items = "".join(
        f"<item><title>{escape(title)}</title><author>{escape(mail)} (Author)</author>"
        f"<description>{escape(description(text, mail))}</description></item>\n"
        for title, text, mail in entries)
    return (f'<?xml version="1.0" encoding="utf-8"?>\n<rss version="2.0"><channel><title>Site</title>'
            f"<managingEditor>editor@example.org (Editor)</managingEditor>\n{items}</channel></rss>\n")


def atom(entries: list) -> str:
    items = "".join(
        f"<entry><title>{escape(title)}</title><author><name>Author</name><email>{escape(mail)}</email></author>"
        f'<content type="html"><![CDATA[<p>{text[:300]} <a href="mailto:{mail}">write</a></p>]]></content>'
        f"</entry>\n" for title, text, mail in entries)
    return f'<?xml version="1.0" encoding="utf-8"?>\n<feed xmlns="http://www.w3.org/2005/Atom"><title>Site</title>\n{items}</feed>\n'


def add_site_files(site: str) -> dict:
    """The feeds, indexes and scripts of each folder; how many of each."""
    counts = {"feeds": 0, "JSON files": 0, "scripts": 0}
    rng = random.Random(5)
    for folder in sorted(os.listdir(site)):
        path = os.path.join(site, folder)
        pages = sorted(os.path.join(path, name) for name in os.listdir(path))
        texts = [text_of(page) for page in pages]
        entries = [(title, text, address(rng.randrange(1000)) if i % 10 == 0 else "editor@example.org")
                   for i, (title, text) in enumerate(texts[:20])]
        with open(os.path.join(path, "index.xml"), "w", encoding="utf-8") as f:
            f.write(rss(entries))
        with open(os.path.join(path, "atom.xml"), "w", encoding="utf-8") as f:
            f.write(atom(entries))
        index = {"docs": [{"location": os.path.basename(page), "title": title,
                           "text": text + (f" {address(i)}" if i % 10 == 0 else "")}
                          for i, (page, (title, text)) in enumerate(zip(pages, texts))]}
        with open(os.path.join(path, "search_index.json"), "w", encoding="utf-8") as f:
            json.dump(index, f)
        with open(os.path.join(path, "titles.js"), "w", encoding="utf-8") as f:
            f.write("export const titles = " + json.dumps([title for title, _ in texts]) +
                    f';\nexport const contact = "{address(0)}";\n')
        counts["feeds"] += 2
        counts["JSON files"] += 1
        counts["scripts"] += 1
    return counts


def seconds(command: list) -> float:
    start = time.perf_counter()
    subprocess.run(command, stdout=subprocess.DEVNULL, check=False)
    return time.perf_counter() - start


def main() -> None:
    tool = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                           os.path.join(ROOT, "build", "release", "veilmark-page"))
    processors = len(os.sched_getaffinity(0))
    print(f"veilmark-page: {tool}; {processors} processors, load average {os.getloadavg()[0]:.1f} at the start")
    with tempfile.TemporaryDirectory() as scratch:
        pages_only = os.path.join(scratch, "pages")
        make_site(pages_only, corpus_pages())
        site = os.path.join(scratch, "site")
        shutil.copytree(pages_only, site, copy_function=os.link)
        counts = add_site_files(site)
        files = [os.path.join(folder, name) for folder, _, names in os.walk(site) for name in names]
        pages_size = megabytes([f for f in files if f.endswith(".html")])
        size = megabytes(files)
        print(f"{SITE_PAGES} pages ({pages_size:.0f} MB), " +
              ", ".join(f"{n} {kind}" for kind, n in counts.items()) + f": {size:.0f} MB in all")
        for threads in ["1", str(processors)]:
            # --check ends with status 1 when it finds an address.
            check = ["sh", "-c", '"$@" || [ $? -eq 1 ]', "sh", tool, "--check", "-j", threads]
            alone, whole = paired_medians(check + [pages_only], check + [site], RUNS)
            print(f"--check -j {threads}: pages alone {alone:.3f} s ({pages_size / alone:.0f} MB/s),"
                  f" whole site {whole:.3f} s ({size / whole:.0f} MB/s): {whole / alone:.2f}x")
        copy = os.path.join(scratch, "copy")
        shutil.copytree(site, copy)
        took = seconds([tool, "-i", "--seed", "1", copy])
        print(f"-i -j {processors} over a fresh copy: {took:.3f} s ({size / took:.0f} MB/s)")


if __name__ == "__main__":
    main()
