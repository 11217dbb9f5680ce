#!/usr/bin/env python3
"""How korvane-server answers a well-behaved client while others hold
connections open: slow-header connections (one header byte a second) and
idle ones (connected, never a byte), all from 127.0.0.1. Prints p50/p99 of
/healthz and of the top-10 board for the well-behaved client and how many
of its requests were refused; asserts nothing about time.

  scripts/server-stall.py --server build/server/korvane-server --game build/game
  scripts/server-stall.py --url http://127.0.0.1:8080      a server already running
  ... --server-arg=--address-connections --server-arg=3000   every connection kept

The holding connections live in a child process of their own, so the
measuring client does not wait on them for Python's interpreter lock. A
connection the server closes is opened again a second later, so the count
stays as asked for as far as the server lets it. Talks to 127.0.0.x only;
the server it starts is stopped.
"""

import argparse
import http.client
import importlib.util
import os
import re
import resource
import selectors
import shutil
import socket
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from server_harness import ServerProcess  # noqa: E402


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


def raise_file_limit():
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < hard:
        resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))


def hold(host, port, slow, idle, seconds):
    """The child: keeps `slow` + `idle` connections open for `seconds`,
    then prints what it saw."""
    raise_file_limit()
    sel = selectors.DefaultSelector()
    reopen = []  # (when, kind)
    conns = {}  # socket -> kind
    opened = closed = failed = 0

    def open_one(kind):
        nonlocal opened, failed
        s = socket.socket()
        s.setblocking(False)
        try:
            s.connect_ex((host, port))
        except OSError:
            failed += 1
            s.close()
            reopen.append((time.monotonic() + 1.0, kind))
            return
        conns[s] = kind
        sel.register(s, selectors.EVENT_READ)
        opened += 1

    def drop(s):
        nonlocal closed
        kind = conns.pop(s)
        sel.unregister(s)
        s.close()
        closed += 1
        reopen.append((time.monotonic() + 1.0, kind))

    for _ in range(slow):
        open_one("slow")
    for _ in range(idle):
        open_one("idle")
    print("ready", flush=True)
    end = time.monotonic() + seconds
    next_drip = time.monotonic()
    least_open = len(conns)
    while time.monotonic() < end:
        now = time.monotonic()
        if now >= next_drip:
            for s, kind in list(conns.items()):
                if kind == "slow":
                    try:
                        s.send(b"G")
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        drop(s)
            next_drip = now + 1.0
            least_open = min(least_open, len(conns))
        due = [r for r in reopen if r[0] <= now]
        reopen[:] = [r for r in reopen if r[0] > now]
        for _, kind in due:
            open_one(kind)
        for key, _ in sel.select(timeout=0.05):
            s = key.fileobj
            try:
                data = s.recv(4096)
            except (BlockingIOError, InterruptedError):
                continue
            except OSError:
                data = b""
            if not data:
                drop(s)
    print("held: %d opened, %d closed by the server, %d connects failed, "
          "at least %d open at a time" % (opened, closed, failed, least_open), flush=True)
    for s in list(conns):
        s.close()


def measure(host, port, source, seconds, rate):
    paths = {"/healthz": [], "/api/v1/boards/game?limit=10": []}
    refused = {p: 0 for p in paths}
    end = time.monotonic() + seconds
    next_at = time.monotonic()
    while time.monotonic() < end:
        for path, times in paths.items():
            start = time.monotonic()
            conn = http.client.HTTPConnection(host, port, timeout=30, source_address=(source, 0))
            try:
                conn.request("GET", path)
                r = conn.getresponse()
                r.read()
                if r.status == 200:
                    times.append(time.monotonic() - start)
                else:
                    refused[path] += 1
            except (OSError, http.client.HTTPException):
                refused[path] += 1
            finally:
                conn.close()
        next_at += 1.0 / rate
        time.sleep(max(0.0, next_at - time.monotonic()))
    return paths, refused


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--server", help="korvane-server to start")
    parser.add_argument("--game", help="its game data (with --server)")
    parser.add_argument("--url", help="a server already running on 127.0.0.x")
    parser.add_argument("--server-arg", action="append", default=[],
                        help="an option for the server it starts (repeatable)")
    parser.add_argument("--runs", type=int, default=10000,
                        help="accepted runs seeded into the database of the server it starts "
                             "(default 10000, of a quarter as many players)")
    parser.add_argument("--slow", type=int, default=1000)
    parser.add_argument("--idle", type=int, default=1000)
    parser.add_argument("--seconds", type=float, default=30.0)
    parser.add_argument("--rate", type=float, default=10.0,
                        help="rounds of the two requests a second (default 10)")
    parser.add_argument("--client", default="127.0.0.1",
                        help="the well-behaved client's address (default 127.0.0.1, the same "
                             "as the holding connections)")
    parser.add_argument("--hold", nargs=5, metavar=("HOST", "PORT", "SLOW", "IDLE", "SECONDS"),
                        help=argparse.SUPPRESS)
    args = parser.parse_args()
    if args.hold:
        host, port, slow, idle, seconds = args.hold
        hold(host, int(port), int(slow), int(idle), float(seconds))
        return
    raise_file_limit()
    server = None
    scratch = None
    if args.url:
        m = re.match(r"^http://(127\.\d+\.\d+\.\d+):(\d+)/?$", args.url)
        if not m:
            sys.exit("server-stall.py: --url takes http://127.x.y.z:PORT (loopback only)")
        host, port = m.group(1), int(m.group(2))
    elif args.server and args.game:
        scratch = tempfile.mkdtemp(prefix="korvane-stall-")
        db = "sqlite:" + os.path.join(scratch, "stall.db")
        log = os.path.join(scratch, "server.log")
        # The server makes the schema; the boards are seeded as
        # server-load.py seeds them; then the server starts again on them.
        ServerProcess(args.server, db, log, game=args.game, args=["--workers", "0"]).start().stop()
        spec = importlib.util.spec_from_file_location(
            "server_load", os.path.join(ROOT, "scripts", "server-load.py"))
        server_load = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(server_load)
        server_load.seed_boards(db, args.runs, max(1, args.runs // 4))
        server = ServerProcess(args.server, db, log, game=args.game,
                               args=["--workers", "0"] + args.server_arg).start()
        host, port = "127.0.0.1", server.port
    else:
        sys.exit("server-stall.py: give --server BIN --game DIR, or --url")
    try:
        quiet, _ = measure(host, port, args.client, 3.0, args.rate)
        holder = subprocess.Popen([sys.executable, os.path.abspath(__file__), "--hold", host,
                                   str(port), str(args.slow), str(args.idle),
                                   str(args.seconds + 5)],
                                  stdout=subprocess.PIPE, text=True)
        holder.stdout.readline()  # "ready": every connection asked for
        time.sleep(2.0)
        paths, refused = measure(host, port, args.client, args.seconds, args.rate)
        held = holder.communicate(timeout=args.seconds + 60)[0].strip()
        print("server-stall: %d slow-header + %d idle connections from 127.0.0.1, "
              "well-behaved client from %s, %.0f s, %.0f rounds/s, %s%s"
              % (args.slow, args.idle, args.client, args.seconds, args.rate,
                 "%d runs on the boards" % args.runs if server is not None else args.url,
                 ", server " + " ".join(args.server_arg) if args.server_arg else ""))
        print("  " + held)
        for path, times in paths.items():
            print("  %-32s p50 %6.1f ms  p99 %6.1f ms  (quiet p99 %5.1f ms)  %d answered, "
                  "%d refused" % (path, percentile(times, 50) * 1000,
                                  percentile(times, 99) * 1000,
                                  percentile(quiet[path], 99) * 1000, len(times), refused[path]))
        if server is not None:
            crowd = [line for line in server.log_text().splitlines()
                     if "connections:" in line]
            if crowd:
                print("  server: " + crowd[-1].split("korvane-server: ", 1)[1])
    finally:
        if server is not None:
            server.stop()
        if scratch:
            shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
