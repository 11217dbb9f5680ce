"""A copied run takes no place: the server compares the play itself, not the
bytes, against a real korvane-server process.

  python3 copy_test.py --server BIN --sim SIM --game DIR --replays DIR [unittest args]

Copies are what a second player makes of the leader's downloaded replay:
header fields that change nothing in play, another seed, a nudge of the
ship that it comes back from. Honest runs that only look alike for a while
must still be accepted, and so must two honest runs with equal scores.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import replay_bytes  # noqa: E402
from server_harness import ServerProcess, new_db_url, register, submit  # noqa: E402

ARGS = None
SCRATCH = None
RUNS = {}  # name -> bytes

# The leader's play of stage 1: shooting throughout, with a few moves.
LEAD = ["1-2400 shot", "400-430 up", "900-950 down", "1500-1530 left"]


def record(name, lines, seed, frames=2400, practice=1):
    script = os.path.join(SCRATCH, name + ".txt")
    with open(script, "w") as f:
        f.write("\n".join(lines) + "\n")
    out = os.path.join(SCRATCH, name + ".kvr")
    subprocess.run([ARGS.sim, "--game", ARGS.game, "--practice", str(practice), "--seed",
                    str(seed), "--frames", str(frames), "--input", script, "--record", out],
                   check=True, capture_output=True, timeout=120)
    with open(out, "rb") as f:
        RUNS[name] = f.read()


def setUpModule():
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="korvane-copy-test-")
    record("lead", LEAD, seed=11)
    # The same play with another seed: other bytes, the same run.
    record("reseeded", LEAD, seed=12)
    # The ship nudged up for a frame and back down the next.
    record("nudged", LEAD + ["1200 up", "1201 down"], seed=11)
    # The leader's opening, then a play of its own that happens to score
    # exactly as much.
    record("alike", ["1-2400 shot", "400-430 up", "900-950 down", "1200-1230 up",
                     "1500-1530 left"], seed=11)
    with open(os.path.join(ARGS.replays, "stage2.kvr"), "rb") as f:
        RUNS["stage2"] = f.read()


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def wait_verdict(server, run_id, seconds=180):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        r = server.request("GET", "/api/v1/runs/%d" % run_id)
        assert r.status == 200, r
        if r.json()["status"] != "pending":
            return r.json()
        time.sleep(0.1)
    raise AssertionError("run %d still pending after %d s" % (run_id, seconds))


class CopyTest(unittest.TestCase):
    def setUp(self):
        log = os.path.join(SCRATCH, self.id().split(".")[-1] + ".log")
        db = new_db_url(tempfile.mkdtemp(dir=SCRATCH))
        self.server = ServerProcess(ARGS.server, db, log, game=ARGS.game,
                                    args=["--workers", "1"]).start()
        self.addCleanup(self.server.stop)
        self.ann = register(self.server, "Ann")
        self.bo = register(self.server, "Bo")

    def send(self, player, data):
        r = submit(self.server, player["token"], data)
        self.assertIn(r.status, (200, 202), r)
        return wait_verdict(self.server, r.json()["runId"])

    def board(self, kind):
        r = self.server.request("GET", "/api/v1/boards/%s?limit=20" % kind)
        self.assertEqual(r.status, 200, r)
        return [(e["name"], e["score"], e["runId"]) for e in r.json()["entries"]]

    def test_copies_are_refused_naming_the_run_they_follow(self):
        lead = self.send(self.ann, RUNS["lead"])
        leader2 = self.send(self.ann, RUNS["stage2"])
        self.assertEqual((lead["status"], leader2["status"]), ("accepted", "accepted"))
        self.assertGreater(lead["score"], 0)
        stage2 = RUNS["stage2"]
        inherited = replay_bytes.parse(stage2)
        cases = [
            ("another seed", "bo", RUNS["reseeded"], lead),
            ("the ship nudged for a frame", "bo", RUNS["nudged"], lead),
            ("the sky offset moved", "bo", replay_bytes.with_inherited(stage2, sky_offset=1),
             leader2),
            ("the sword lockout set", "bo", replay_bytes.with_inherited(stage2, sword_lockout=1),
             leader2),
            ("the backdrop stage changed", "bo",
             replay_bytes.with_inherited(stage2, backdrop_stage=1), leader2),
            ("the seed changed in the header", "bo",
             replay_bytes._seal(stage2[:inherited["_fp_at"] + 8] + b"\x07\x00\x00\x00" +
                                stage2[inherited["_fp_at"] + 12:-4]), leader2),
            ("the leader's own copy", "ann", replay_bytes.with_inherited(stage2, sky_offset=2),
             leader2),
        ]
        players = {"ann": self.ann, "bo": self.bo}
        for label, who, data, followed in cases:
            with self.subTest(label):
                self.assertNotIn(data, (RUNS["lead"], stage2))
                verdict = self.send(players[who], data)
                self.assertEqual(verdict["status"], "rejected", verdict)
                self.assertIn("follows run %d" % followed["runId"], verdict["reason"])
        for kind, leader in (("stage1", lead), ("stage2", leader2)):
            self.assertEqual(self.board(kind), [("Ann", leader["score"], leader["runId"])])

    def test_honest_runs_alike_for_a_while_with_equal_scores_are_both_accepted(self):
        lead = self.send(self.ann, RUNS["lead"])
        alike = self.send(self.bo, RUNS["alike"])
        self.assertEqual((lead["status"], alike["status"]), ("accepted", "accepted"), alike)
        self.assertEqual(lead["score"], alike["score"])
        self.assertEqual(sorted(name for name, _, _ in self.board("stage1")), ["Ann", "Bo"])
        # They were compared, and found alike only for their common opening.
        self.assertRegex(self.server.log_text(), r"run %d plays [4-7]\d %% alike run %d"
                         % (alike["runId"], lead["runId"]))


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--replays", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
