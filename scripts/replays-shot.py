#!/usr/bin/env python3
"""The docs' picture of the boards screen's Replays page, docs/shots/replays.png.

Records a few short runs with korvane-sim into the save folder of a scratch
game folder, named as the game names its replays, adds one damaged copy and
one that another game version recorded (so the page shows how such files
are listed), then has korvane-sim open the boards screen with B, step left
to the Replays page, move to a row and take the screenshot, as
scripts/boards-shot.py takes the boards' picture. No server is needed: the
page is the game's own files.

    scripts/replays-shot.py [--out docs/shots/replays.png]

Uses build/ (it builds what it needs). Python 3 standard library only.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SIM = os.path.join(ROOT, "build", "tools", "sim", "korvane-sim")
GAME = os.path.join(ROOT, "build", "game")

# (file name, practice stage or 0 for the whole game, frames, seed)
RUNS = [("20261214-211502-stage1.kvr", 1, 1500, 3),
        ("20261214-204410-stage2.kvr", 2, 1300, 4),
        ("20261213-193000-game.kvr", 0, 1800, 5),
        ("20261212-081245-stage1.kvr", 1, 900, 6),
        ("20261210-220130-stage3.kvr", 3, 1100, 7)]


def run(args, **kw):
    p = subprocess.run(args, capture_output=True, text=True, timeout=600, **kw)
    if p.returncode != 0:
        sys.exit("replays-shot.py: %s failed:\n%s" % (" ".join(args), p.stderr))
    return p


def record(scratch, path, stage, frames, seed):
    script = os.path.join(scratch, "input.txt")
    with open(script, "w") as f:
        # Fire throughout, weaving up and down.
        f.write("1-%d shot\n" % frames)
        for start in range(100, frames, 240):
            f.write("%d-%d up\n%d-%d down\n" % (start, start + 60, start + 120, start + 180))
    begin = ["--practice", str(stage)] if stage else ["--start"]
    run([SIM, "--game", GAME, "--seed", str(seed), "--frames", str(frames), "--input", script,
         "--record", path] + begin)


def other_version(data, version):
    """The same replay as another game version would have written it: the
    version field replaced, the length and checksum made right again."""
    old_len = data[9]
    body = bytearray(data[:9]) + bytes([len(version)]) + version.encode() + \
        data[10 + old_len:-4]
    struct.pack_into("<I", body, 5, len(body) + 4)
    return bytes(body) + struct.pack("<I", zlib.crc32(bytes(body)) & 0xFFFFFFFF)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "shots", "replays.png"))
    out = os.path.abspath(parser.parse_args().out)
    run(["cmake", "--build", os.path.join(ROOT, "build"), "--target", "korvane-sim", "game_dir"])
    scratch = tempfile.mkdtemp(prefix="korvane-replays-shot-")
    try:
        game = os.path.join(scratch, "game")
        replays = os.path.join(game, "save", "replays")
        os.makedirs(replays)
        for entry in ("edit", "image.kpk", "sound.kpk", "bgm.kpk"):
            os.symlink(os.path.join(GAME, entry), os.path.join(game, entry))
        for name, stage, frames, seed in RUNS:
            record(scratch, os.path.join(replays, name), stage, frames, seed)
        with open(os.path.join(replays, RUNS[1][0]), "rb") as f:
            good = f.read()
        with open(os.path.join(replays, "20261214-183307-stage2.kvr"), "wb") as f:
            f.write(good[:len(good) // 2] + bytes([good[len(good) // 2] ^ 0x20]) +
                    good[len(good) // 2 + 1:])
        with open(os.path.join(replays, "20261130-120000-stage1.kvr"), "wb") as f:
            f.write(other_version(good, "0.9.0"))
        shot_script = os.path.join(scratch, "shot.txt")
        with open(shot_script, "w") as f:
            f.write("5 boards\n20 left\n40 down\n45 down\n")
        run([SIM, "--game", game, "--input", shot_script, "--frames", "90",
             "--screenshot", "90:" + out], cwd=scratch)
        print(out)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
