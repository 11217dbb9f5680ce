#!/usr/bin/env python3
"""The docs' picture of the boards screen, docs/boards.png.

Starts a korvane-server on 127.0.0.1 (a scratch SQLite file, stopped at the
end), fills the stage 1 board with short practices that korvane-sim records
(one per made-up player, longer runs scoring more), sends one as "You" the
way the game does (korvane-sim --server), then has korvane-sim open the
boards screen with B, step right to the stage 1 board and take the
screenshot, as scripts/readme-shots.sh takes the pictures of play.

    scripts/boards-shot.py [--out docs/boards.png]

Uses build/ (it builds what it needs). Python 3 standard library only.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
from server_harness import ServerProcess, register, submit  # noqa: E402

SIM = os.path.join(ROOT, "build", "tools", "sim", "korvane-sim")
SERVER = os.path.join(ROOT, "build", "server", "korvane-server")
GAME = os.path.join(ROOT, "build", "game")

# Made-up players and how many frames of stage 1 each played.
PLAYERS = [("Kestrel", 2300), ("Mira", 2200), ("Ann", 2100), ("Bo", 2000), ("Tamsin", 1900),
           ("Orrin", 1800), ("Vela", 1700), ("Jun", 1600), ("Pike", 1500), ("Suri", 1400),
           ("Halden", 1300), ("Quill", 1200), ("Rook", 1000), ("Wren", 900), ("Ilse", 700),
           ("Dov", 600)]
YOU_FRAMES = 950


def run(args, **kw):
    p = subprocess.run(args, capture_output=True, text=True, timeout=600, **kw)
    if p.returncode != 0:
        sys.exit("boards-shot.py: %s failed:\n%s" % (" ".join(args), p.stderr))
    return p


def record(scratch, name, frames, seed, extra=()):
    path = os.path.join(scratch, name + ".kvr")
    script = os.path.join(scratch, name + ".txt")
    with open(script, "w") as f:
        # Fire throughout, weaving up and down.
        f.write("1-%d shot\n" % frames)
        for start in range(100, frames, 240):
            f.write("%d-%d up\n%d-%d down\n" % (start, start + 60, start + 120, start + 180))
    run([SIM, "--game", extra[0] if extra else GAME, "--practice", "1", "--seed", str(seed),
         "--frames", str(frames), "--input", script, "--record", path] + list(extra[1:]))
    return path


def wait_for_checks(server, runs, seconds=300):
    """Until the server has judged every run (bounded)."""
    deadline = time.monotonic() + seconds
    for run_id in runs:
        while True:
            status = server.request("GET", "/api/v1/runs/%d" % run_id).json()["status"]
            if status != "pending":
                break
            if time.monotonic() > deadline:
                sys.exit("boards-shot.py: run %d still unchecked after %d s" % (run_id, seconds))
            time.sleep(0.2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "boards.png"))
    out = os.path.abspath(parser.parse_args().out)
    run(["cmake", "--build", os.path.join(ROOT, "build"), "--target", "korvane-sim",
         "korvane-server", "game_dir"])
    scratch = tempfile.mkdtemp(prefix="korvane-boards-shot-")
    server = None
    try:
        server = ServerProcess(SERVER, "sqlite:" + os.path.join(scratch, "runs.db"),
                               os.path.join(scratch, "server.log"), game=GAME).start()
        url = "http://127.0.0.1:%d" % server.port
        runs = []
        for seed, (name, frames) in enumerate(PLAYERS, start=1):
            token = register(server, name)["token"]
            with open(record(scratch, name, frames, seed), "rb") as f:
                r = submit(server, token, f.read())
            assert r.status in (200, 202), r
            runs.append(r.json()["runId"])
        wait_for_checks(server, runs)
        # "You" plays in a game folder of its own, which keeps its token.
        game = os.path.join(scratch, "game")
        os.mkdir(game)
        for entry in ("edit", "image.kpk", "sound.kpk", "bgm.kpk"):
            os.symlink(os.path.join(GAME, entry), os.path.join(game, entry))
        record(scratch, "you", YOU_FRAMES, 99,
               (game, "--server", url, "--player", "You", "--online-wait", "120"))
        shot_script = os.path.join(scratch, "shot.txt")
        with open(shot_script, "w") as f:
            f.write("5 boards\n20 right\n40 down\n45 down\n")
        run([SIM, "--game", game, "--server", url, "--input", shot_script, "--frames", "90",
             "--screenshot", "90:" + out, "--online-wait", "5"], cwd=scratch)
        print(out)
    finally:
        if server is not None:
            server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
