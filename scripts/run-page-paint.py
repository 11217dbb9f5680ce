#!/usr/bin/env python3
"""Prints how soon a run page with its chart first paints in headless
Chromium, served by a korvane-server on 127.0.0.1 (SQLite in a scratch
folder): the page of a short full game drawn against the leader, the
recorded full game bench/replays/game-seed1.kvr. Run from the top of a
built tree after scripts/web-page-test.sh has installed puppeteer-core.
--shot FILE also keeps a screenshot of that page (the documentation's
picture, reduced with pngquant when it is installed).

  scripts/run-page-paint.py [--shot FILE] [LOADS]
"""

import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from server_harness import ServerProcess, register, submit  # noqa: E402

SERVER = os.path.join(ROOT, "build", "server", "korvane-server")
SIM = os.path.join(ROOT, "build", "tools", "sim", "korvane-sim")
GAME = os.path.join(ROOT, "build", "game")
MODULES = os.path.join(os.environ.get("XDG_CACHE_HOME", os.path.expanduser("~/.cache")),
                       "korvane-web", "page-test-node", "node_modules")


def main():
    args = sys.argv[1:]
    shot = None
    if args[:1] == ["--shot"] and len(args) > 1:
        shot = os.path.abspath(args[1])
        args = args[2:]
    loads = int(args[0]) if args else 30
    for path, how in [(SERVER, "cmake --build build --target korvane-server"),
                      (SIM, "cmake --build build --target korvane-sim"),
                      (MODULES, "scripts/web-page-test.sh installs it")]:
        if not os.path.exists(path):
            sys.exit("run-page-paint: %s is missing: %s" % (path, how))
    scratch = tempfile.mkdtemp(prefix="korvane-run-page-paint-")
    server = ServerProcess(SERVER, "sqlite:" + os.path.join(scratch, "runs.db"),
                           os.path.join(scratch, "server.log"), game=GAME, args=["--workers", "1"])
    try:
        with open(os.path.join(scratch, "input.txt"), "w") as f:
            f.write("1-6000 shot\n")
        short = os.path.join(scratch, "short.kvr")
        subprocess.run([SIM, "--game", GAME, "--start", "--seed", "7", "--frames", "6000", "--input",
                        os.path.join(scratch, "input.txt"), "--record", short],
                       check=True, capture_output=True, timeout=300)
        server.start()
        ann, bea = register(server, "Ann"), register(server, "Bea")
        with open(os.path.join(ROOT, "bench", "replays", "game-seed1.kvr"), "rb") as f:
            submit(server, ann["token"], f.read())
        with open(short, "rb") as f:
            run_id = submit(server, bea["token"], f.read()).json()["runId"]
        deadline = time.monotonic() + 300
        while server.request("GET", "/api/v1/runs/%d/timeline" % run_id).status != 200:
            if time.monotonic() > deadline:
                sys.exit("run-page-paint: run %d got no timeline:\n%s" % (run_id, server.log_text()))
            time.sleep(0.2)
        url = "http://127.0.0.1:%d/runs/%d" % (server.port, run_id)
        size = len(server.request("GET", "/runs/%d" % run_id).body)
        out = subprocess.run(["node", os.path.join(ROOT, "tests", "web", "run-page-paint.mjs"), url,
                              str(loads)], check=True, capture_output=True, text=True, timeout=600,
                             env=dict(os.environ, KORVANE_NODE_MODULES=MODULES)).stdout
        paints = sorted(json.loads(out.strip().splitlines()[-1])["paints"])
        print("run page with its chart (%d bytes, the run against the leader), first paint in "
              "headless Chromium from 127.0.0.1 over %d loads: median %.0f ms, p95 %.0f ms, "
              "max %.0f ms (goal: 200 ms)" %
              (size, len(paints), statistics.median(paints),
               paints[min(len(paints) - 1, int(len(paints) * 0.95))], paints[-1]))
        if shot:
            subprocess.run(["chromium", "--headless", "--no-sandbox", "--disable-gpu",
                            "--hide-scrollbars", "--user-data-dir=" + os.path.join(scratch, "p"),
                            "--window-size=800,640", "--screenshot=" + shot, url],
                           check=True, capture_output=True, timeout=120)
            if shutil.which("pngquant"):
                subprocess.run(["pngquant", "--force", "--skip-if-larger", "--output", shot, "64",
                                shot], capture_output=True, timeout=120)
            print("kept %s (%d bytes)" % (shot, os.path.getsize(shot)))
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
