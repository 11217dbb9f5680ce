"""Crash safety and many server processes, against real korvane-server processes.

  python3 scale_test.py --server BIN --sim SIM --game DIR [unittest args]

The back end is the one server_harness.new_db_url gives: SQLite by default,
PostgreSQL when KORVANE_SERVER_TEST_NEWDB names a command that makes a fresh
database (ctest runs this file both ways; the two-node case needs PostgreSQL
and is skipped on SQLite, which one process owns).
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import replay_bytes  # noqa: E402
from server_harness import ServerProcess, backend_name, new_db_url, register, submit  # noqa: E402
from run_variants import idle_runs  # noqa: E402

ARGS = None
SCRATCH = None
IDLE = None  # a practice of stage 1 with no key pressed, recorded by korvane-sim

# Every limit that would slow a stream of uploads down is off: these tests are
# about what survives, not about who may send.
OPEN = ["--token-rate", "0", "--address-rate", "0", "--queue", "100000"]


def setUpModule():
    global SCRATCH, IDLE
    SCRATCH = tempfile.mkdtemp(prefix="korvane-scale-test-")
    game = os.path.join(SCRATCH, "game")
    shutil.copytree(ARGS.game, game, symlinks=True, ignore=shutil.ignore_patterns("save"))
    script = os.path.join(SCRATCH, "idle.txt")
    open(script, "w").close()
    out = os.path.join(SCRATCH, "idle.kvr")
    subprocess.run([ARGS.sim, "--game", game, "--practice", "1", "--seed", "1", "--frames", "600",
                    "--input", script, "--record", out], check=True, capture_output=True,
                   timeout=120)
    with open(out, "rb") as f:
        IDLE = f.read()


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def run_of(server, run_id):
    r = server.request("GET", "/api/v1/runs/%d" % run_id)
    assert r.status == 200, (run_id, r)
    return r.json()


def wait_all_verified(server, run_ids, seconds=300):
    """Polls until no run of `run_ids` is pending; their records by id."""
    deadline = time.monotonic() + seconds
    left = set(run_ids)
    done = {}
    while left and time.monotonic() < deadline:
        for run_id in sorted(left):
            run = run_of(server, run_id)
            if run["status"] != "pending":
                done[run_id] = run
                left.discard(run_id)
        if left:
            time.sleep(0.2)
    assert not left, "runs still pending after %d s: %s" % (seconds, sorted(left))
    return done


def metric(server, pattern):
    text = server.request("GET", "/metrics").body.decode()
    m = re.search(pattern + r" (\d+(?:\.\d+)?)\n", text)
    assert m, (pattern, text)
    return float(m.group(1))


class KillDuringUploads(unittest.TestCase):
    def test_kill9_in_a_stream_of_uploads_loses_nothing(self):
        # Every fourth run claims a score it did not make: rejections must
        # survive the crash as well as acceptances.
        runs = idle_runs(IDLE, 48, forged_every=4)
        db = new_db_url(tempfile.mkdtemp(dir=SCRATCH))
        log = os.path.join(SCRATCH, "kill-%s.log" % backend_name(db))
        s = ServerProcess(ARGS.server, db, log, game=ARGS.game,
                          args=["--workers", "1"] + OPEN).start()
        self.addCleanup(lambda: server_ref[0].stop())
        server_ref = [s]
        token = register(s, "Stream")["token"]

        acked = {}  # index into runs -> run id the server answered
        failed = []  # indexes whose upload got no answer
        stop = threading.Event()

        def uploader():
            for i, (data, _) in enumerate(runs):
                if stop.is_set():
                    failed.extend(range(i, len(runs)))
                    return
                try:
                    r = submit(s, token, data, timeout=10)
                except OSError:
                    failed.extend(range(i, len(runs)))
                    return
                if r.status != 202:
                    failed.extend(range(i, len(runs)))
                    return
                acked[i] = r.json()["runId"]
                # A few verdicts first, then uploads faster than one worker
                # verifies: on a quick machine a steady trickle was verified
                # as it came, and the kill found nothing pending.
                if i < 8:
                    time.sleep(0.1)

        t = threading.Thread(target=uploader)
        t.start()
        # Kill once some verdicts are in, an acknowledged run is still
        # pending and uploads are still arriving.
        seen = {}  # run id -> record as seen before the kill
        deadline = time.monotonic() + 120
        # On a loaded machine the uploads can all be in before three
        # verdicts are: wait on for those, with runs still pending.
        while time.monotonic() < deadline and (t.is_alive() or len(seen) < 3):
            pending = 0
            for i, run_id in list(acked.items()):
                if run_id not in seen:
                    run = run_of(s, run_id)
                    if run["status"] != "pending":
                        seen[run_id] = run
                    else:
                        pending += 1
            if len(seen) >= 3 and len(acked) >= 12 and pending > 0:
                break
            time.sleep(0.05)
        s.kill9()
        stop.set()
        t.join(30)
        self.assertFalse(t.is_alive())
        self.assertGreaterEqual(len(seen), 3, "no verdicts before the kill")
        pending_at_kill = [run_id for run_id in acked.values() if run_id not in seen]
        self.assertTrue(pending_at_kill, "every acknowledged run was verified before the kill")

        s = ServerProcess(ARGS.server, db, log, game=ARGS.game,
                          args=["--workers", "2"] + OPEN).start()
        server_ref[0] = s
        # What was never acknowledged is sent again, as a client would.
        for i in failed:
            r = submit(s, token, runs[i][0], timeout=10)
            self.assertIn(r.status, (200, 202), r)
            if i in acked:
                self.assertEqual(r.json()["runId"], acked[i])
            acked[i] = r.json()["runId"]
        self.assertEqual(sorted(acked), list(range(len(runs))))
        self.assertEqual(len(set(acked.values())), len(runs))

        final = wait_all_verified(s, acked.values())
        for i, (data, valid) in enumerate(runs):
            run = final[acked[i]]
            self.assertEqual(run["status"], "accepted" if valid else "rejected", (i, run))
            self.assertEqual(run["score"], 0, (i, run))  # the server's own score
            if not valid:
                self.assertIn("does not play back as recorded", run["reason"])
            replay = s.request("GET", "/api/v1/runs/%d/replay" % acked[i])
            if valid:
                self.assertEqual((replay.status, replay.body), (200, data), i)
            else:
                # A rejected run's play is kept but not given out.
                self.assertEqual(replay.status, 404, i)
        # A verdict given before the crash is the verdict after it.
        for run_id, before in seen.items():
            after = final[run_id]
            self.assertEqual({k: after[k] for k in ("status", "score", "reason", "frames")},
                             {k: before[k] for k in ("status", "score", "reason", "frames")})
        self.assertEqual(metric(s, r'korvane_runs\{status="accepted"\}'),
                         sum(1 for _, valid in runs if valid))
        self.assertEqual(metric(s, r'korvane_runs\{status="rejected"\}'),
                         sum(1 for _, valid in runs if not valid))
        self.assertEqual(metric(s, r'korvane_runs\{status="pending"\}'), 0)
        board = s.request("GET", "/api/v1/boards/stage1").json()["entries"]
        self.assertEqual([e["name"] for e in board], ["Stream"])


class TwoNodes(unittest.TestCase):
    def test_two_servers_on_one_database_verify_every_run_once(self):
        db = new_db_url(tempfile.mkdtemp(dir=SCRATCH))
        if backend_name(db) != "postgresql":
            self.skipTest("two server processes share a database only on PostgreSQL")
        nodes = [ServerProcess(ARGS.server, db, os.path.join(SCRATCH, "node%d.log" % n),
                               game=ARGS.game, args=["--workers", "2"] + OPEN)
                 for n in (1, 2)]
        # Both start at once on the empty database: the schema is made once.
        errors = []

        def start(node):
            try:
                node.start()
            except Exception as e:  # noqa: BLE001 - reported below
                errors.append(e)

        threads = [threading.Thread(target=start, args=(n,)) for n in nodes]
        for t in threads:
            t.start()
        for t in threads:
            t.join(60)
        for n in nodes:
            self.addCleanup(n.stop)
        self.assertEqual(errors, [])

        runs = idle_runs(IDLE, 40, forged_every=5, first_seed=5000)
        tokens = [register(n, "Node%d" % i)["token"] for i, n in enumerate(nodes, 1)]
        ids = []
        for i, (data, _) in enumerate(runs):
            r = submit(nodes[i % 2], tokens[i % 2], data, timeout=10)
            self.assertEqual(r.status, 202, r)
            ids.append(r.json()["runId"])
        final = wait_all_verified(nodes[0], ids)
        for run_id, (data, valid) in zip(ids, runs):
            self.assertEqual(final[run_id]["status"], "accepted" if valid else "rejected")
            # Either node answers with the same record.
            self.assertEqual(run_of(nodes[1], run_id), final[run_id])

        # Each node logs every verdict it committed: together, each run once.
        verdicts = {}
        per_node = []
        for n in nodes:
            found = re.findall(r"korvane-server: run (\d+) (accepted|rejected)", n.log_text())
            per_node.append(len(found))
            for run_id, _ in found:
                verdicts[int(run_id)] = verdicts.get(int(run_id), 0) + 1
            # A verdict that found its run already judged elsewhere.
            self.assertEqual(n.log_text().count("stays pending"), 0, "a run was verified twice")
        self.assertEqual(verdicts, {run_id: 1 for run_id in ids})
        # Re-plays, committed or not, are counted by each node's metrics.
        replays = [metric(n, "korvane_verification_seconds_count") for n in nodes]
        self.assertEqual(sum(replays), len(ids), replays)
        self.assertTrue(all(count > 0 for count in per_node), ("one node did all the work", per_node))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--game", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
