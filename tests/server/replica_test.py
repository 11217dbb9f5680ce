"""korvane-server with --read-db: boards, runs and replays read from a real
PostgreSQL streaming replica (pg_basebackup -R) while writes go to the
primary. Run under `scripts/pg-scratch.sh --replica`, which starts both on
127.0.0.1 and sets KORVANE_PG_URL, KORVANE_PG_REPLICA_URL and PGPASSFILE.

  scripts/pg-scratch.sh --replica -- python3 replica_test.py --server BIN \
      --game DIR --replays DIR [unittest args]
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
from server_harness import ServerProcess, register, submit  # noqa: E402

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
ARGS = None
SCRATCH = None
REPLAY = None
OTHER = None


def setUpModule():
    global SCRATCH, REPLAY, OTHER
    for name in ("KORVANE_PG_URL", "KORVANE_PG_REPLICA_URL"):
        if not os.environ.get(name):
            raise RuntimeError("%s is not set: run under scripts/pg-scratch.sh --replica" % name)
    SCRATCH = tempfile.mkdtemp(prefix="korvane-replica-test-")
    with open(os.path.join(ARGS.replays, "stage1.kvr"), "rb") as f:
        REPLAY = f.read()
    with open(os.path.join(ARGS.replays, "stage2.kvr"), "rb") as f:
        OTHER = f.read()


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def psql(url, sql):
    return subprocess.run(["psql", url, "-v", "ON_ERROR_STOP=1", "-qAtc", sql], check=True,
                          capture_output=True, text=True, timeout=60).stdout.strip()


def wait_for(check, seconds=30.0):
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        last = check()
        if last:
            return last
        time.sleep(0.2)
    raise AssertionError("not within %.0f s; last: %r" % (seconds, last))


class ReadsFromAReplica(unittest.TestCase):
    def setUp(self):
        out = subprocess.run([os.path.join(ROOT, "scripts", "pg-newdb.sh")], check=True,
                             capture_output=True, text=True, timeout=60).stdout.split()
        self.primary = out[-1]
        name = self.primary.rsplit("/", 1)[1]
        self.replica = os.environ["KORVANE_PG_REPLICA_URL"].rsplit("/", 1)[0] + "/" + name
        # The new database reaches the replica as everything else does; until
        # then connecting to it fails.
        def arrived():
            try:
                return psql(self.replica, "SELECT current_database()") == name
            except subprocess.CalledProcessError:
                return False
        wait_for(arrived)

    def start(self, *args):
        log = os.path.join(SCRATCH, "%s.log" % self._testMethodName)
        s = ServerProcess(ARGS.server, self.primary, log, game=ARGS.game,
                          args=["--read-db", self.replica, "--workers", "1"] + list(args))
        s.start()
        self.addCleanup(s.stop)
        return s

    def board_names(self, s):
        r = s.request("GET", "/api/v1/boards/stage1")
        self.assertEqual(r.status, 200, r)
        return [e["name"] for e in r.json()["entries"]]

    def test_boards_come_from_the_replica_and_writes_go_to_the_primary(self):
        self.assertEqual(psql(self.replica, "SELECT pg_is_in_recovery()"), "t")
        s = self.start()
        self.assertIn("reads from the --read-db replica", s.log_text())
        # Writes: the replica would refuse every one of these.
        ann = register(s, "Ann")
        r = submit(s, ann["token"], REPLAY)
        self.assertEqual(r.status, 202, r)
        run_id = r.json()["runId"]
        # Accepted on the primary, then seen on the board through the replica.
        wait_for(lambda: psql(self.primary, "SELECT status FROM runs WHERE id = %d" % run_id)
                 == "1")
        self.assertEqual(wait_for(lambda: self.board_names(s)), ["Ann"])
        self.assertEqual(s.request("GET", "/api/v1/runs/%d/replay" % run_id).body, REPLAY)

        def top_score():
            return s.request("GET", "/api/v1/boards/stage1").json()["entries"][0]["score"]

        # With the replica held still, the primary moves on and the board
        # does not: it is read from the replica.
        score = top_score()
        psql(self.replica, "SELECT pg_wal_replay_pause()")
        # A pause asked for takes effect after the record being replayed.
        wait_for(lambda: psql(self.replica, "SELECT pg_get_wal_replay_pause_state()") == "paused")
        self.addCleanup(psql, self.replica, "SELECT pg_wal_replay_resume()")
        bea = register(s, "Bea")
        psql(self.primary, "UPDATE board_best SET score = score + 1 WHERE player_id = %d"
             % ann["playerId"])
        self.assertEqual((self.board_names(s), top_score()), (["Ann"], score))
        # A run the replica has not got yet is still found, on the primary.
        sent = submit(s, bea["token"], OTHER)
        self.assertEqual(sent.status, 202, sent)
        run = s.request("GET", "/api/v1/runs/%d" % sent.json()["runId"])
        self.assertEqual((run.status, run.json()["name"]), (200, "Bea"))
        psql(self.replica, "SELECT pg_wal_replay_resume()")
        wait_for(lambda: top_score() == score + 1)

    def test_what_cannot_serve_is_refused_at_start(self):
        cases = [
            (["--db", "sqlite:" + os.path.join(SCRATCH, "x.db"), "--read-db", self.replica],
             "--db is not PostgreSQL"),
            (["--db", self.primary, "--read-db", "sqlite:" + os.path.join(SCRATCH, "y.db")],
             "--read-db takes postgresql://"),
            # A standby given as the primary takes no write.
            (["--db", self.replica], "in a read-only transaction"),
            # libpq says this over two lines; the log keeps one.
            (["--db", "postgresql://korvane@127.0.0.1:1/korvane"], "Connection refused"),
        ]
        for args, says in cases:
            with self.subTest(says):
                p = subprocess.run([ARGS.server, "--port", "0", "--game", ARGS.game] + args,
                                   stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                   timeout=60)
                self.assertNotEqual(p.returncode, 0, p.stderr)
                self.assertIn(says, p.stderr)
                self.assertNotIn("listening on", p.stderr)
                for line in p.stderr.splitlines():
                    self.assertTrue(line.startswith("korvane-server: "), line)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--replays", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
