"""Run timelines and run pages against a real server:

- the timeline the server records while verifying a recorded full game
  names the frames its stages and bosses began, and its scores, as
  korvane-sim's own state dumps of the same replay show them;
- a run accepted without a timeline (as before timelines were kept) gets
  one at the next start, re-played in the background; a re-play that fails
  by the server's fault leaves the run's standing as it was;
- the run page: unknown, pending and rejected runs answered, names escaped,
  the watch link only on a server that serves the browser build, and (with
  --chromium) the page in real headless Chromium: a screenshot showing both
  curves and the DOM naming the run and the leader.

  python3 run_page_test.py --server BIN --sim BIN --game DIR --game-replay FILE
      [--chromium BIN] [--web DIR]
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_harness import ServerProcess, backend_name, new_db_url, register, submit  # noqa: E402
from page_test import chromium, png_pixels  # noqa: E402
import replay_bytes  # noqa: E402

ARGS = None
SCRATCH = None


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def wait_verdict(server, run_id, timeout=300):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        run = server.request("GET", "/api/v1/runs/%d" % run_id).json()
        if run["status"] != "pending":
            return run
        time.sleep(0.1)
    raise AssertionError("run %d still pending after %d s" % (run_id, timeout))


def wait_log(server, pattern, timeout=300):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        m = re.search(pattern, server.log_text(since_start=True))
        if m:
            return m
        time.sleep(0.1)
    raise AssertionError("no log line %r within %d s:\n%s" % (pattern, timeout,
                                                                server.log_text()[-3000:]))


def sim_states(replay, frames):
    """korvane-sim's state after each of `frames` frames of `replay`."""
    wanted = sorted(set(frames))
    out = subprocess.run([ARGS.sim, "--game", ARGS.game, "--replay", replay, "--dump-at",
                          ",".join(str(f) for f in wanted)],
                         check=True, capture_output=True, text=True, timeout=600).stdout
    states = {}
    for line in out.splitlines():
        d = json.loads(line)
        if "world" in d:
            states[d["frame"]] = (d["world"]["stageNumber"], d["world"]["score"], d["bossActive"])
    check(set(wanted) <= set(states), "korvane-sim dumped %s, not %s" % (sorted(states), wanted))
    return states


def record_game(name, frames, seed):
    """A full game korvane-sim records with the shot held, quit at `frames`."""
    script = os.path.join(SCRATCH, name + ".txt")
    with open(script, "w") as f:
        f.write("1-%d shot\n" % frames)
    out = os.path.join(SCRATCH, name + ".kvr")
    subprocess.run([ARGS.sim, "--game", ARGS.game, "--start", "--seed", str(seed), "--frames",
                    str(frames), "--input", script, "--record", out],
                   check=True, capture_output=True, timeout=300)
    with open(out, "rb") as f:
        return f.read()


def timeline_matches_the_play(server, run_id, run):
    """Every mark and score sample of the timeline, against the sim."""
    r = server.request("GET", "/api/v1/runs/%d/timeline" % run_id)
    check(r.status == 200, r)
    t = r.json()
    check(t["runId"] == run_id and t["kind"] == "game", t)
    check((t["score"], t["frames"]) == (run["score"], run["frames"]),
          "timeline ends at %d after %d frames, the run at %d after %d" %
          (t["score"], t["frames"], run["score"], run["frames"]))
    # The recorded game clears all three stages, each with its boss.
    check([m["stage"] for m in t["stages"]] == [1, 2, 3], t["stages"])
    check([m["stage"] for m in t["bosses"]] == [1, 2, 3], t["bosses"])
    check(t["stages"][0]["frame"] == 0, t["stages"])
    step = t["stepFrames"]
    check(step == t["framesPerSecond"] == 60, t)
    check(len(t["scores"]) == run["frames"] // step + 1, (len(t["scores"]), run["frames"]))
    # A mark at frame F: F frames were played before it, so the state after
    # F frames is the one before it and after F + 1 the one it begins.
    frames = []
    for m in t["stages"][1:] + t["bosses"]:
        frames += [m["frame"], m["frame"] + 1]
    samples = list(range(1, len(t["scores"]), 37)) + [len(t["scores"]) - 1]
    frames += [k * step for k in samples]
    states = sim_states(ARGS.game_replay, frames)
    for m in t["stages"][1:]:
        before, after = states[m["frame"]], states[m["frame"] + 1]
        check(before[0] == m["stage"] - 1 and after[0] == m["stage"],
              "stage %d began at frame %d by the timeline, the sim shows stages %d then %d" %
              (m["stage"], m["frame"], before[0], after[0]))
    for m in t["bosses"]:
        before, after = states[m["frame"]], states[m["frame"] + 1]
        check(before[2] == 0 and after[2] == 1 and after[0] == m["stage"],
              "boss %d began at frame %d by the timeline, the sim shows %s then %s" %
              (m["stage"], m["frame"], before, after))
    for k in samples:
        check(states[k * step][1] == t["scores"][k],
              "score after %d frames: timeline %d, sim %d" % (k * step, t["scores"][k],
                                                               states[k * step][1]))
    check(t["scores"][-1] <= t["score"] and t["scores"] == sorted(t["scores"]), "scores fall")
    print("ok   timeline of run %d: stages at %s, bosses at %s, %d scores, as the sim plays it" %
          (run_id, [m["frame"] for m in t["stages"]], [m["frame"] for m in t["bosses"]],
           len(t["scores"])))
    return t


def forget_timeline(db_url, run_id):
    """What a database from before timelines holds for an accepted run."""
    if backend_name(db_url) == "sqlite":
        import sqlite3
        c = sqlite3.connect(db_url[len("sqlite:"):])
        c.execute("DELETE FROM run_timelines WHERE run_id = ?", (run_id,))
        c.commit()
        c.close()
    else:
        subprocess.run(["psql", "-q", "-v", "ON_ERROR_STOP=1", db_url, "-c",
                        "DELETE FROM run_timelines WHERE run_id = %d" % run_id],
                       check=True, capture_output=True, timeout=60)


def backfill(server, db_url, run_id, timeline, run):
    server.stop()
    forget_timeline(db_url, run_id)
    # A server whose verifier cannot start: the re-play fails by the
    # server's own fault, and the run stays as it stood.
    broken = ServerProcess(ARGS.server, db_url, os.path.join(SCRATCH, "broken.log"),
                           game=ARGS.game, args=["--workers", "1"],
                           env={"KORVANE_SERVER_TEST_VERIFIER": os.path.join(SCRATCH, "none")})
    with broken:
        wait_log(broken, r"timelines: run %d keeps no timeline, its standing unchanged" % run_id)
        r = broken.request("GET", "/api/v1/runs/%d/timeline" % run_id)
        check(r.status == 503 and "retry-after" in r.headers, r)
        check(broken.request("GET", "/api/v1/runs/%d" % run_id).json() == run,
              "a failed re-play changed the run")
        board = broken.request("GET", "/api/v1/boards/game?period=all").json()["entries"]
        check(any(e["runId"] == run_id for e in board), board)
        page = broken.request("GET", "/runs/%d" % run_id)
        check(page.status == 200 and b"chart is drawn once" in page.body, page)
    server.start()
    wait_log(server, r"timelines: 1 of 1 runs without one have one now")
    r = server.request("GET", "/api/v1/runs/%d/timeline" % run_id)
    check(r.status == 200 and r.json() == timeline, "the re-played timeline differs")
    check(server.request("GET", "/api/v1/runs/%d" % run_id).json() == run, "the run changed")
    # Once every run has one, a start re-plays nothing.
    server.stop()
    server.start()
    server.request("GET", "/healthz")
    time.sleep(1)
    check("timelines:" not in server.log_text(since_start=True), server.log_text(since_start=True))
    print("ok   a run without a timeline got it at the next start; a failed re-play left it "
          "standing")


def pages(server, game_id, other_id, rejected_id):
    for path, status, text in [
            ("/runs/999999", 404, b"There is no run 999999"),
            ("/runs/0", 404, b"No such run"),
            ("/runs/x%3Cb%3E", 404, b"No such run"),
            ("/runs/%d" % rejected_id, 200, b"was rejected: "),
            ("/api/v1/runs/999999/timeline", 404, b"no run 999999"),
            ("/api/v1/runs/%d/timeline" % rejected_id, 404, b"only accepted runs"),
    ]:
        r = server.request("GET", path)
        check(r.status == status and text in r.body, (path, r.status, r.body[:300]))
    front = server.request("GET", "/").body.decode()
    for run_id in (game_id, other_id):
        check('href="/runs/%d"' % run_id in front, "the boards page has no link to run %d" % run_id)
    page = server.request("GET", "/runs/%d" % other_id).body.decode()
    check("<i>" not in page and "Bea &lt;i&gt;&amp;" in page, "the name is not escaped")
    check('id="leader-curve"' in page and 'id="run-curve"' in page, page[:3000])
    check("/play/?watch=" not in page, "a watch link on a server without the browser build")
    # The leader's own page: its three stages and bosses marked, no rival.
    page = server.request("GET", "/runs/%d" % game_id).body.decode()
    check(page.count('class="stage-start"') == 3 and page.count('class="boss-start"') == 3, page)
    check('id="leader-curve"' not in page and "which leads its board" in page, page[:3000])
    print("ok   run pages: 404s, a rejected run says why, names escaped, no watch link "
          "without --web")


def in_chromium(server, game_id, other_id):
    url = "http://127.0.0.1:%d/runs/%d" % (server.port, other_id)
    shot = os.path.join(SCRATCH, "run-page.png")
    p = chromium(ARGS.chromium, os.path.join(SCRATCH, "profile1"), "--window-size=800,700",
                 "--hide-scrollbars", "--screenshot=" + shot, url)
    check(os.path.exists(shot), "no screenshot: " + p.stderr.decode(errors="replace")[-2000:])
    width, height, rows = png_pixels(shot)

    def near(px, want):
        return all(abs(a - b) <= 24 for a, b in zip(px, want))

    run_px = sum(1 for row in rows for px in row if near(px, (0xff, 0xd2, 0x4a)))
    leader_px = sum(1 for row in rows for px in row if near(px, (0x7f, 0xd0, 0xff)))
    # A curve across the chart is hundreds of pixels; the legend's key alone
    # is a few dozen.
    check(run_px > 300 and leader_px > 300,
          "the curves are not drawn: %d run and %d leader pixels" % (run_px, leader_px))
    p = chromium(ARGS.chromium, os.path.join(SCRATCH, "profile2"), "--dump-dom", url)
    dom = p.stdout.decode("utf-8", "replace")
    check(re.search(r'id="run-curve"[^>]*points="[^"]{200,}"', dom), dom[:3000])
    check(re.search(r'<title>run %d \(Bea &lt;i&gt;&amp;"\)</title>' % other_id, dom),
          "the run's curve does not name it")
    check(re.search(r"<title>Leader: run %d \(Ann\)</title>" % game_id, dom),
          "the leader's curve does not name it")
    t = server.request("GET", "/api/v1/runs/%d/timeline" % other_id).json()
    check(dom.count('class="stage-start"') == len(t["stages"]) >= 1 and
          dom.count('class="boss-start"') == len(t["bosses"]), "the marks are not the run's")
    check(dom.count('class="leader-mark"') == 6, "the leader's three stages and bosses unmarked")
    print("ok   run page in Chromium: both curves drawn (%d and %d pixels), the DOM names run %d "
          "and the leader, run %d" % (run_px, leader_px, other_id, game_id))


def watch_link(db_url):
    web = ServerProcess(ARGS.server, db_url, os.path.join(SCRATCH, "web.log"), game=ARGS.game,
                        args=["--workers", "0", "--web", ARGS.web])
    with web:
        page = web.request("GET", "/runs/1").body.decode()
        check('href="/play/?watch=1"' in page, "no watch link with --web")
    print("ok   the run page links to /play/?watch=N when the server serves the browser build")


def main():
    global ARGS, SCRATCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--game-replay", required=True)
    parser.add_argument("--chromium")
    parser.add_argument("--web")
    ARGS = parser.parse_args()
    SCRATCH = tempfile.mkdtemp(prefix="korvane-run-page-test-")
    db_url = new_db_url(SCRATCH)
    server = ServerProcess(ARGS.server, db_url, os.path.join(SCRATCH, "server.log"),
                           game=ARGS.game, args=["--workers", "1"])
    ok = False
    try:
        server.start()
        ann = register(server, "Ann")
        bea = register(server, "Bea <i>&\"")
        with open(ARGS.game_replay, "rb") as f:
            game_id = submit(server, ann["token"], f.read()).json()["runId"]
        other_id = submit(server, bea["token"], record_game("short", 6000, 7)).json()["runId"]
        # A score it never made: stored, then rejected by the re-play.
        forged = replay_bytes.with_score(record_game("forged", 600, 8), 12345)
        rejected_id = submit(server, bea["token"], forged).json()["runId"]
        run = wait_verdict(server, game_id)
        check(run["status"] == "accepted", run)
        check(wait_verdict(server, other_id)["status"] == "accepted", "the short game")
        timeline = timeline_matches_the_play(server, game_id, run)
        check(wait_verdict(server, rejected_id)["status"] == "rejected", "the forged run")
        pages(server, game_id, other_id, rejected_id)
        if ARGS.chromium:
            in_chromium(server, game_id, other_id)
        backfill(server, db_url, game_id, timeline, run)
        server.stop()
        if ARGS.web:
            watch_link(db_url)
        ok = True
    finally:
        server.stop()
        if ok:
            shutil.rmtree(SCRATCH, ignore_errors=True)
        else:
            print("kept " + SCRATCH, file=sys.stderr)
    print("ok   run pages and timelines")


if __name__ == "__main__":
    main()
