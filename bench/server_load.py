#!/usr/bin/python3
"""What the web server modules cost under load, on loopback: ab (Apache's
benchmark, which stops after a count, where wrk runs for a time) sends a
fixed number of requests for one page over 64 keep-alive connections, to
the same server with the filter on and off, in one run and in alternating
rounds.  Throughput, latency, and the workers' memory before and after.

    bench/server_load.py [--requests=N] [--connections=N] [SERVER...]

SERVER is a row of SERVERS (default: all); each finds its module in the
test build (build/test), or in the environment variable the row names.
"""

import argparse
import os
import pathlib
import re
import shutil
import socket
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
from nginx_config import nginx_configuration  # noqa: E402
BUILD = ROOT / "build" / "test"
WORKERS = 2

# A page of a forum or shop: 20 KiB of markup with a few addresses in it.
PAGE = ("<!DOCTYPE html>\n<html><head><meta charset=utf-8><title>Contact</title></head><body>\n"
        + "".join(f"<div class=post><h2>Post {i}</h2><p>Lorem ipsum dolor sit amet, consectetur adipiscing "
                  f"elit, sed do eiusmod tempor incididunt ut labore et dolore magna aliqua.</p></div>\n"
                  for i in range(100))
        + "<p>Write to <a href='mailto:shop@example.com'>shop@example.com</a> or help@example.com.</p>\n"
        + "</body></html>\n").encode()

def free_port() -> int:
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def wait_for(port: int, process: subprocess.Popen) -> None:
    for _ in range(400):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=5).close()
            return
        except ConnectionRefusedError:
            if process.poll() is not None:
                sys.exit(f"the server did not start: {process.stderr.read().decode()}")
            time.sleep(0.05)
    sys.exit("the server did not start")


def children(pid: int) -> list:
    pids = []
    for task in pathlib.Path(f"/proc/{pid}/task").iterdir():
        pids += [int(child) for child in (task / "children").read_text().split()]
    return pids


def rss_kib(pid: int) -> int:
    return int(re.search(r"VmRSS:\s+(\d+)", pathlib.Path(f"/proc/{pid}/status").read_text()).group(1))


class Nginx:
    """Debian's nginx, its workers the master's children; one server block
    with the filter and one without, on ports of their own."""
    name = "nginx"
    module_variable = "VEILMARK_NGINX_MODULE"
    module_default = BUILD / "src" / "nginx" / "nginx" / "objs" / "ngx_http_veilmark_filter_module.so"
    crash = "exited on signal"

    def start(self, root: pathlib.Path, module: str, on: int, off: int) -> subprocess.Popen:
        site = root / "site"
        self.log = root / "error.log"  # as nginx_configuration writes it
        (root / "nginx.conf").write_text(nginx_configuration(root, module, WORKERS, "warn", f"""
    server {{ listen 127.0.0.1:{on} reuseport; root {site}; veilmark on; veilmark_seed_key bench; }}
    server {{ listen 127.0.0.1:{off} reuseport; root {site}; veilmark off; }}
"""))
        return subprocess.Popen([shutil.which("nginx") or "/usr/sbin/nginx", "-p", str(root), "-c",
                                 str(root / "nginx.conf")], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def workers(self, server: subprocess.Popen) -> list:
        return children(server.pid)

    def crashes(self) -> list:
        return [line for line in self.log.read_text(errors="replace").splitlines() if self.crash in line]


SERVERS = {server.name: server for server in (Nginx(),)}


def load(port: int, requests: int, connections: int) -> dict:
    done = subprocess.run(["ab", "-q", "-k", "-n", str(requests), "-c", str(connections),
                           f"http://127.0.0.1:{port}/page.html"], capture_output=True, text=True, check=True)
    out = done.stdout

    def figure(pattern: str) -> float:
        return float(re.search(pattern, out, re.M).group(1))

    # ab says "Non-2xx responses" only when there are some.
    non_2xx = figure(r"^Non-2xx responses:\s+(\d+)") if "Non-2xx" in out else 0
    return {"rate": figure(r"^Requests per second:\s+([\d.]+)"), "p50": figure(r"^\s+50%\s+(\d+)"),
            "p99": figure(r"^\s+99%\s+(\d+)"), "errors": figure(r"^Failed requests:\s+(\d+)") + non_2xx,
            "bytes": figure(r"^Document Length:\s+(\d+)")}


def bench(server, requests: int, connections: int, rounds: int) -> None:
    module = os.environ.get(server.module_variable) or str(server.module_default)
    if not os.path.exists(module):
        sys.exit(f"{server.name}: no module at {module} (build the test preset, or set {server.module_variable})")
    with tempfile.TemporaryDirectory() as folder:
        root = pathlib.Path(folder)
        root.chmod(0o755)
        (root / "site").mkdir()
        (root / "site" / "page.html").write_bytes(PAGE)
        on, off = free_port(), free_port()
        process = server.start(root, module, on, off)
        try:
            wait_for(on, process)
            wait_for(off, process)
            workers = server.workers(process)
            for port in (on, off):
                load(port, 1000, connections)
            before = sum(rss_kib(pid) for pid in workers)
            runs = {"on": [], "off": []}
            for i in range(rounds):
                for name in (("off", "on") if i % 2 == 0 else ("on", "off")):
                    runs[name].append(load(on if name == "on" else off, requests, connections))
            after = sum(rss_kib(pid) for pid in workers)
            crashes = server.crashes()
            still = server.workers(process)
        finally:
            process.terminate()
            process.wait(timeout=30)
    print(f"{server.name}: {requests} requests at {connections} connections, {rounds} rounds each, "
          f"{len(PAGE)} bytes a page, {WORKERS} workers, {os.cpu_count()} cores")
    print(f"{'filter':<8}{'requests/s':>12}{'p50 ms':>8}{'p99 ms':>8}{'errors':>8}{'body bytes':>12}")
    for name, figures in runs.items():
        rate = statistics.median(f["rate"] for f in figures)
        p50 = statistics.median(f["p50"] for f in figures)
        p99 = statistics.median(f["p99"] for f in figures)
        errors = sum(int(f["errors"]) for f in figures)
        print(f"{name:<8}{rate:>12.0f}{p50:>8.0f}{p99:>8.0f}{errors:>8}{int(figures[0]['bytes']):>12}")
    print(f"workers' RSS: {before} KiB before, {after} KiB after ({after - before:+d} KiB)")
    print(f"workers: {sorted(workers)} before, {sorted(still)} after; crashed: {crashes or 'none'}")


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--requests", type=int, default=20000)
    parser.add_argument("--connections", type=int, default=64)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("servers", nargs="*", choices=[[], *SERVERS], default=[])
    arguments = parser.parse_args()
    if not shutil.which("ab"):
        sys.exit("ab is not installed (apt-get install apache2-utils)")
    for name in arguments.servers or SERVERS:
        bench(SERVERS[name], arguments.requests, arguments.connections, arguments.rounds)


if __name__ == "__main__":
    main()
