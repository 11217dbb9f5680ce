#!/usr/bin/env python3
"""The Windows build in a window, under Debian's wine64 in a private Xvfb
with a private Wine prefix, everything on 127.0.0.1 and every wait bounded:

- the title draws: korvane-sim.exe --window's picture of a title frame
  matches the desktop korvane-sim's of the same frame within what two
  renderers differ by;
- keys start a stage 1 practice in korvane.exe (laid out as its zip has it,
  beside its game folder), and when the window is closed the run's replay
  is in the Wine user's AppData (korvane\\replays), with korvane.log beside
  it;
- korvane.exe --submit sends that replay to a korvane-server on 127.0.0.1,
  which re-plays it and accepts it.

Run by scripts/win-test.sh, which builds nothing: build/ and build-win/
must hold the programs.
"""

import argparse
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "server"))
from server_harness import ServerProcess, new_db_url  # noqa: E402

# Normalised RMSE of two pictures of the same title frame drawn by SDL's
# software renderer natively and under Wine: the same pixels but for the
# scaler's rounding at the edges of sprites.
MAX_TITLE_RMSE = 0.02
TITLE_FRAME = 240


class Failure(Exception):
    pass


def run(cmd, timeout, env=None, **kw):
    try:
        return subprocess.run(cmd, timeout=timeout, env=env, capture_output=True, text=True, **kw)
    except subprocess.TimeoutExpired:
        raise Failure("%s took over %d s" % (" ".join(cmd[:3]), timeout))


def free_display():
    for n in range(60, 100):
        if not os.path.exists("/tmp/.X%d-lock" % n):
            return ":%d" % n
    raise Failure("no free X display between :60 and :99")


def wait_for(what, check, timeout, step=0.2):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(step)
    raise Failure("%s: not within %d s" % (what, timeout))


def game_folder(root, data):
    """A game folder of its own, linked to the data, with no rankings."""
    os.makedirs(root)
    for item in ("edit", "image.kpk", "sound.kpk", "bgm.kpk"):
        os.symlink(os.path.abspath(os.path.join(data, item)), os.path.join(root, item))
    return root


def title_pictures(args, env, work):
    shots = {}
    for name, cmd in (("linux", [args.sim]), ("windows", ["wine", args.sim_exe])):
        shot = os.path.join(work, "title-%s.png" % name)
        game = game_folder(os.path.join(work, "title-game-" + name), args.game)
        # A bare file name: msvcrt's stat() finds no folder in "dir/" with
        # its slash, which korvane-sim checks before writing.
        p = run(cmd + ["--window", "--game", game, "--frames", str(TITLE_FRAME + 2),
                       "--screenshot", "%d:%s" % (TITLE_FRAME, os.path.basename(shot))], 300,
                env=env, cwd=work)
        if p.returncode != 0 or not os.path.exists(shot):
            raise Failure("%s korvane-sim --window gave status %d and no picture:\n%s" %
                          (name, p.returncode, p.stderr[-800:]))
        shots[name] = shot
    p = run(["compare", "-metric", "RMSE", shots["linux"], shots["windows"], "null:"], 60)
    m = re.search(r"\(([0-9.e-]+)\)", p.stderr)
    if not m:
        raise Failure("compare could not measure the title pictures: " + p.stderr.strip())
    rmse = float(m.group(1))
    # A blank or black window would match a blank one: the picture must show
    # something.
    p = run(["convert", shots["windows"], "-format", "%[fx:standard_deviation]", "info:"], 60)
    spread = float(p.stdout.strip() or 0)
    if spread < 0.05:
        raise Failure("the Windows title picture is all but one colour (spread %.3f)" % spread)
    if rmse > MAX_TITLE_RMSE:
        raise Failure("the title pictures differ: RMSE %.4f > %.4f (%s, %s)" %
                      (rmse, MAX_TITLE_RMSE, shots["linux"], shots["windows"]))
    print("ok   title frame %d drawn alike under Wine (RMSE %.4f)" % (TITLE_FRAME, rmse))


def xdotool(env, *words):
    return run(["xdotool"] + list(words), 10, env=env)


def press(env, key, hold=0.1, after=0.8):
    xdotool(env, "keydown", key)
    time.sleep(hold)
    xdotool(env, "keyup", key)
    time.sleep(after)


def play_practice(args, env, work, appdata):
    # The zip's layout: korvane.exe beside its game folder.
    unpacked = os.path.join(work, "unpacked")
    os.makedirs(unpacked)
    shutil.copy(args.exe, unpacked)
    game_folder(os.path.join(unpacked, "game"), args.game)
    log = open(os.path.join(work, "korvane-exe.err"), "w")
    game = subprocess.Popen(["wine", os.path.join(unpacked, "korvane.exe")], cwd=work, env=env,
                            stdin=subprocess.DEVNULL, stdout=log, stderr=log)
    try:
        def window():
            if game.poll() is not None:
                raise Failure("korvane.exe ended with %d before its window showed" % game.returncode)
            p = xdotool(env, "search", "--onlyvisible", "--name", "^Korvane$")
            return p.stdout.split()[0] if p.stdout.split() else None

        win = wait_for("korvane.exe's window", window, 120)
        time.sleep(3)  # the title's fade-in
        # Wine gives its window the keyboard when it is clicked (there is no
        # window manager to do it).
        xdotool(env, "mousemove", "--window", win, "20", "20", "click", "1")
        time.sleep(0.5)
        # Area select, its first entry: a stage 1 practice (Z chooses).
        for key in ("Down", "z", "z"):
            press(env, key)
        time.sleep(2)
        # Some play: fire and move for a few seconds.
        xdotool(env, "keydown", "z")
        press(env, "Up", hold=1.0, after=0.2)
        press(env, "Right", hold=1.0, after=0.2)
        xdotool(env, "keyup", "z")
        # Alt+F4 closes a window on Windows (Wine's own window manager part
        # does it with no X window manager): the game quits and saves the run.
        xdotool(env, "key", "alt+F4")
        wait_for("korvane.exe to end after Alt+F4", lambda: game.poll() is not None, 60)
    finally:
        if game.poll() is None:
            game.kill()
            game.wait(10)
        log.close()
    replays = sorted(glob.glob(os.path.join(appdata, "korvane", "replays", "*.kvr")))
    err = open(os.path.join(work, "korvane-exe.err")).read()
    if not replays:
        listing = subprocess.run(["find", appdata], capture_output=True, text=True).stdout
        raise Failure("no replay in %s\\korvane\\replays after the practice; AppData holds:\n%s\n"
                      "korvane.exe said:\n%s" % (appdata, listing[-1500:], err[-1500:]))
    log_file = os.path.join(appdata, "korvane", "korvane.log")
    if not os.path.exists(log_file) or os.path.getsize(log_file) == 0:
        raise Failure("korvane.exe left no korvane.log in its save folder")
    print("ok   keys started a stage 1 practice; its replay is %s" % os.path.relpath(replays[-1], work))
    return replays[-1]


def submit(args, env, work, appdata, replay):
    scratch = os.path.join(work, "server")
    os.makedirs(scratch)
    server = ServerProcess(args.server, new_db_url(scratch), os.path.join(scratch, "server.log"),
                           game=args.game).start()
    try:
        # The settings live beside the saves, in AppData; the game wrote its
        # defaults there on its first start.
        settings = os.path.join(appdata, "korvane", "settings.ini")
        if not os.path.exists(settings):
            raise Failure("korvane.exe wrote no settings.ini into %s" % os.path.dirname(settings))
        wanted = {"online": "yes", "server": "http://127.0.0.1:%d" % server.port, "name": "wine"}
        with open(settings) as f:
            lines = [line for line in f.read().splitlines()
                     if line.split("=")[0].strip() not in wanted]
        with open(settings, "w") as f:
            f.write("\n".join(lines + ["%s = %s" % kv for kv in wanted.items()]) + "\n")
        p = run(["wine", os.path.join(work, "unpacked", "korvane.exe"), "--submit", replay,
                 "--wait", "120"], 200, env=env)
        if p.returncode != 0:
            raise Failure("korvane.exe --submit gave status %d:\n%s\n%s\nserver:\n%s" %
                          (p.returncode, p.stdout[-800:], p.stderr[-800:], server.log_text()[-1500:]))
        print("ok   the Windows build's run was accepted by korvane-server on 127.0.0.1: %s" %
              p.stdout.strip().splitlines()[-1] if p.stdout.strip() else "accepted")
    finally:
        server.stop()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--exe", default="build-win/korvane.exe")
    ap.add_argument("--sim-exe", default="build-win/tools/sim/korvane-sim.exe")
    ap.add_argument("--sim", default="build/tools/sim/korvane-sim")
    ap.add_argument("--server", default="build/server/korvane-server")
    ap.add_argument("--game", default="build/game")
    args = ap.parse_args()
    for name in ("exe", "sim_exe", "sim", "server", "game"):
        setattr(args, name, os.path.abspath(getattr(args, name)))
    for path in (args.exe, args.sim_exe, args.sim, args.server):
        if not os.path.exists(path):
            print("win-window-test: %s is missing" % path, file=sys.stderr)
            return 2

    work = tempfile.mkdtemp(prefix="korvane-win-")
    display = free_display()
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    prefix = os.path.join(work, "wine")
    env = dict(os.environ, DISPLAY=display, WINEPREFIX=prefix, WINEDEBUG="-all",
               # No Mono or Gecko to offer to install: the game needs neither.
               WINEDLLOVERRIDES="mscoree,mshtml=",
               # Wine has no sound card here: SDL's dummy driver plays silence.
               SDL_AUDIODRIVER="dummy")
    env.pop("XDG_CONFIG_HOME", None)
    env.pop("XDG_DATA_HOME", None)
    status = 0
    try:
        wait_for("Xvfb on " + display, lambda: os.path.exists("/tmp/.X11-unix/X" + display[1:]), 10)
        p = run(["wineboot", "-i"], 300, env=env)
        if p.returncode != 0:
            raise Failure("wineboot -i gave status %d: %s" % (p.returncode, p.stderr[-500:]))
        user = os.environ.get("USER") or subprocess.run(["id", "-un"], capture_output=True,
                                                        text=True).stdout.strip()
        appdata = os.path.join(prefix, "drive_c", "users", user, "AppData", "Roaming")
        title_pictures(args, env, work)
        replay = play_practice(args, env, work, appdata)
        submit(args, env, work, appdata, replay)
    except Failure as failure:
        print("FAIL %s (scratch kept in %s)" % (failure, work))
        status = 1
    finally:
        subprocess.run(["wineserver", "-k"], env=env, timeout=30, capture_output=True)
        xvfb.terminate()
        xvfb.wait(10)
    if status == 0:
        shutil.rmtree(work, ignore_errors=True)
    return status


if __name__ == "__main__":
    sys.exit(main())
