#!/usr/bin/python3
"""What the web server modules cost under load, on loopback: ab (Apache's
benchmark, which stops after a count, where wrk runs for a time) sends a
fixed number of requests for one page over 64 keep-alive connections, to
the same server with the filter on and off, in one run and in alternating
rounds.  Throughput, latency, the workers' processor time a request, and
their memory before and after; the exit status is 1 when a request failed
or a worker crashed or was replaced.

    bench/server_load.py [--requests=N] [--connections=N] [--rounds=N] [SERVER...]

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
from apache_config import apache_configuration, apache_environment  # noqa: E402
from nginx_config import nginx_configuration  # noqa: E402
BUILD = ROOT / "build" / "test"
WORKERS = 2
CONNECTIONS = 64

# A page of a forum or shop: 17 KB of markup with a few addresses in it.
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


def cpu_seconds(pids: list) -> float:
    """The processor time the processes have used, in user and system mode."""
    total = 0
    for pid in pids:
        # The fields after the name in parentheses, which may hold spaces.
        fields = pathlib.Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
        total += int(fields[11]) + int(fields[12])  # utime and stime
    return total / os.sysconf("SC_CLK_TCK")


class Nginx:
    """Debian's nginx, its workers the master's children; one server block
    with the filter and one without, on ports of their own."""
    name = "nginx"
    module_variable = "VEILMARK_NGINX_MODULE"
    module_default = BUILD / "src" / "nginx" / "nginx" / "objs" / "ngx_http_veilmark_filter_module.so"
    crash = "exited on signal"

    def start(self, root: pathlib.Path, module: str, on: int, off: int) -> subprocess.Popen:
        site = root / "site"
        (root / "nginx.conf").write_text(nginx_configuration(root, module, WORKERS, "warn", f"""
    server {{ listen 127.0.0.1:{on} reuseport; root {site}; veilmark on; veilmark_seed_key bench; }}
    server {{ listen 127.0.0.1:{off} reuseport; root {site}; veilmark off; }}
"""))
        return subprocess.Popen([shutil.which("nginx") or "/usr/sbin/nginx", "-p", str(root), "-c",
                                 str(root / "nginx.conf")], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)


class Apache:
    """Debian's httpd (the event MPM), its workers the parent's children; one
    virtual host with the filter and one without, on ports of their own."""
    name = "apache"
    module_variable = "VEILMARK_APACHE_MODULE"
    module_default = BUILD / "apache" / "mod_veilmark.so"
    crash = "exit signal"

    def start(self, root: pathlib.Path, module: str, on: int, off: int) -> subprocess.Popen:
        # As many children as nginx has workers, none stopped for being
        # spare, each with a thread for every connection ab opens by default
        # (they need not share them evenly), and every connection kept for
        # the whole run: a child with fewer threads than connections closes
        # some after a response, and ab counts a response on a connection
        # that httpd closes as a failure of length.
        (root / "httpd.conf").write_text(apache_configuration(root, module, "warn", f"""Listen 127.0.0.1:{on}
Listen 127.0.0.1:{off}
StartServers {WORKERS}
ServerLimit {WORKERS}
ThreadLimit {CONNECTIONS}
ThreadsPerChild {CONNECTIONS}
MaxRequestWorkers {WORKERS * CONNECTIONS}
MinSpareThreads 1
MaxSpareThreads {WORKERS * CONNECTIONS}
MaxKeepAliveRequests 0
DocumentRoot "{root / "site"}"
<VirtualHost 127.0.0.1:{on}>
  Veilmark On
  VeilmarkSeedKey bench
</VirtualHost>
<VirtualHost 127.0.0.1:{off}>
  Veilmark Off
</VirtualHost>
"""))
        return subprocess.Popen([shutil.which("apache2") or "/usr/sbin/apache2", "-f", str(root / "httpd.conf"),
                                 "-DFOREGROUND"], env=apache_environment(root), stdout=subprocess.DEVNULL,
                                stderr=subprocess.PIPE)


SERVERS = {server.name: server for server in (Nginx(), Apache())}


def workers(server: subprocess.Popen) -> list:
    return children(server.pid)


def crashes(root: pathlib.Path, words: str) -> list:
    """The lines of the error log (both servers write root/error.log) that tell of a worker's crash."""
    return [line for line in (root / "error.log").read_text(errors="replace").splitlines() if words in line]


def load(port: int, requests: int, connections: int) -> dict:
    done = subprocess.run(["ab", "-q", "-k", "-n", str(requests), "-c", str(connections),
                           f"http://127.0.0.1:{port}/page.html"], capture_output=True, text=True, check=True)
    out = done.stdout

    def figure(pattern: str) -> float:
        found = re.search(pattern, out, re.M)
        return float(found.group(1)) if found else 0

    # ab names the kinds of failure, and the responses not 2xx, only when
    # there are some.  Its "Length" failures, bodies of another length than
    # the first, are kept apart: with keep-alive it counts there each
    # response on a connection that the server closes after it, of the same
    # bytes as the others (a client that compares them all finds one length).
    failed = re.search(r"\(Connect: (\d+), Receive: (\d+), Length: (\d+), Exceptions: (\d+)\)", out)
    connect, receive, length, exceptions = map(int, failed.groups()) if failed else (0, 0, 0, 0)
    return {"rate": figure(r"^Requests per second:\s+([\d.]+)"), "p50": figure(r"^\s+50%\s+(\d+)"),
            "p99": figure(r"^\s+99%\s+(\d+)"), "bytes": figure(r"^Document Length:\s+(\d+)"),
            "errors": connect + receive + exceptions + figure(r"^Non-2xx responses:\s+(\d+)"), "length": length}


def alternating(pids: list, ports: dict, requests: int, connections: int, rounds: int) -> dict:
    """Each port's figures in rounds of alternating order, with the workers'
    processor time a request: the cost of the filter where the requests a
    second also depend on how many cores the server's workers can use."""
    runs = {name: [] for name in ports}
    for i in range(rounds):
        for name in (ports if i % 2 == 0 else reversed(ports)):
            spent = cpu_seconds(pids)
            figures = load(ports[name], requests, connections)
            figures["cpu"] = (cpu_seconds(pids) - spent) * 1e6 / requests
            runs[name].append(figures)
    return runs


def bench(server, requests: int, connections: int, rounds: int) -> bool:
    """Runs the rounds and prints their figures; whether no request failed and no worker crashed."""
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
            # httpd listens before it has started its children: these first
            # requests wait for them.
            for port in (on, off):
                load(port, 1000, connections)
            before = {pid: rss_kib(pid) for pid in workers(process)}
            runs = alternating(list(before), {"on": on, "off": off}, requests, connections, rounds)
            after = {pid: rss_kib(pid) for pid in workers(process)}
            crashed = crashes(root, server.crash)
        finally:
            process.terminate()
            process.wait(timeout=30)
    print(f"{server.name}: {requests} requests at {connections} connections, {rounds} rounds each, "
          f"{len(PAGE)} bytes a page, {WORKERS} workers, {os.cpu_count()} cores")
    print(f"{'filter':<8}{'requests/s':>12}{'p50 ms':>8}{'p99 ms':>8}{'CPU us':>8}{'errors':>8}{'length':>8}"
          f"{'body bytes':>12}")
    for name, figures in runs.items():
        rate, p50, p99, cpu = (statistics.median(f[key] for f in figures) for key in ("rate", "p50", "p99", "cpu"))
        errors = sum(int(f["errors"]) for f in figures)
        length = sum(f["length"] for f in figures)
        print(f"{name:<8}{rate:>12.0f}{p50:>8.0f}{p99:>8.0f}{cpu:>8.0f}{errors:>8}{length:>8}"
              f"{int(figures[0]['bytes']):>12}")
    print(f"workers' RSS: {sum(before.values())} KiB before, {sum(after.values())} KiB after "
          f"({sum(after.values()) - sum(before.values()):+d} KiB)")
    print(f"workers: {sorted(before)} before, {sorted(after)} after; crashed: {crashed or 'none'}")
    return not crashed and sorted(before) == sorted(after) and not any(f["errors"] for f in runs["on"] + runs["off"])


def main() -> None:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--requests", type=int, default=20000)
    parser.add_argument("--connections", type=int, default=CONNECTIONS)
    parser.add_argument("--rounds", type=int, default=2)
    parser.add_argument("servers", nargs="*", choices=[[], *SERVERS], default=[])
    arguments = parser.parse_args()
    if not shutil.which("ab"):
        sys.exit("ab is not installed (apt-get install apache2-utils)")
    sound = [bench(SERVERS[name], arguments.requests, arguments.connections, arguments.rounds)
             for name in arguments.servers or SERVERS]
    sys.exit(0 if all(sound) else 1)


if __name__ == "__main__":
    main()
