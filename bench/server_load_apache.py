"""httpd with mod_veilmark under load on loopback: ab's 20,000 requests at
64 connections (keep-alive) for a page with the filter on and the same page
with it off, in one run of one server; throughput, latency, failures, and
the workers' resident memory before and after.  The server is the one that
tests/apache_test.py starts.

    python3 bench/server_load_apache.py [BUILD]    (BUILD: build/test)
"""

import os
import pathlib
import re
import subprocess
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
BUILD = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ROOT / "build" / "test").resolve()
for name, value in [("APACHE2", "/usr/sbin/apache2"), ("VEILMARK_APACHE_MODULE", BUILD / "apache" / "mod_veilmark.so"),
                    ("VEILMARK_PAGE", BUILD / "veilmark-page"), ("PAGE_FILTER", BUILD / "tests" / "page_filter_static"),
                    ("VEILMARK_SOURCE", ROOT)]:
    os.environ.setdefault(name, str(value))
sys.path.insert(0, str(ROOT / "tests"))
import apache_test  # noqa: E402

REQUESTS, CONNECTIONS = 20000, 64
# A page of some 20 KB: text, links and a few addresses among them.
PAGE = (b"<!doctype html><html lang=en><head><meta charset=utf-8><title>Team</title></head><body>\n"
        + b"".join(b"<p>Person %d writes about <a href='/topic/%d'>topic %d</a> in this paragraph.</p>\n"
                   % (n, n, n) for n in range(250))
        + b"<p>Write to jo@example.org or <a href='mailto:press@example.org'>press</a>.</p></body></html>\n")
# One child with threads for every connection, each connection kept for the
# whole run (ab miscounts a response on a connection that httpd closes as a
# failure of length), and no per-request log lines.
MORE_THREADS = "MaxKeepAliveRequests 0\nThreadLimit 64\nThreadsPerChild 64\nMaxRequestWorkers 64\nMaxSpareThreads 64\nLogLevel warn\n"


def workers_rss_kib(parent: int) -> int:
    children = subprocess.run(["ps", "-o", "pid=", "--ppid", str(parent)], capture_output=True, text=True).stdout
    total = 0
    for pid in children.split():
        with open(f"/proc/{pid}/status") as status:
            total += int(re.search(r"^VmRSS:\s+(\d+)", status.read(), re.M).group(1))
    return total


def load(port: int, path: str, requests: int) -> dict:
    out = subprocess.run(["ab", "-q", "-k", "-n", str(requests), "-c", str(CONNECTIONS),
                          f"http://127.0.0.1:{port}{path}"], capture_output=True, text=True, check=True).stdout
    number = lambda pattern: float(re.search(pattern, out, re.M).group(1))  # noqa: E731
    non_2xx = re.search(r"^Non-2xx responses:\s+(\d+)", out, re.M)
    # ab's "Length" count, a body of another length than the first one's,
    # is left out: with keep-alive it counts bodies that are the same bytes
    # (a client that compares them all finds one length).
    failed = re.search(r"\(Connect: (\d+), Receive: (\d+), Length: \d+, Exceptions: (\d+)\)", out)
    return {"rps": number(r"^Requests per second:\s+([\d.]+)"), "mean": number(r"^Time per request:\s+([\d.]+) \[ms\] \(mean\)"),
            "p50": number(r"^\s+50%\s+(\d+)"), "p99": number(r"^\s+99%\s+(\d+)"),
            "failed": (sum(map(int, failed.groups())) if failed else 0) + (int(non_2xx.group(1)) if non_2xx else 0)}


def main() -> None:
    server = apache_test.Server(MORE_THREADS)
    try:
        (server.site / "team.html").write_bytes(PAGE)
        (server.site / "off" / "team.html").write_bytes(PAGE)
        for path in ("/team.html", "/off/team.html"):
            load(server.port, path, 2000)
        before = workers_rss_kib(server.process.pid)
        results = {"on": load(server.port, "/team.html", REQUESTS), "off": load(server.port, "/off/team.html", REQUESTS)}
        after = workers_rss_kib(server.process.pid)
    finally:
        log = server.stop()
    print(f"httpd {REQUESTS} requests, {CONNECTIONS} connections, a {len(PAGE)}-byte page with 2 addresses\n")
    print("| filter | requests/s | mean ms | p50 ms | p99 ms | failed |")
    print("|---|---|---|---|---|---|")
    for name, result in results.items():
        print(f"| {name} | {result['rps']:.0f} | {result['mean']:.2f} | {result['p50']:.0f} | {result['p99']:.0f} | "
              f"{result['failed']} |")
    print(f"\nworkers' resident memory: {before} KiB before, {after} KiB after")
    crashed = "exit signal" in log
    print("worker crashes:", "yes" if crashed else "none")
    sys.exit(1 if crashed or any(result["failed"] for result in results.values()) else 0)


if __name__ == "__main__":
    main()
