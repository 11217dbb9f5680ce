"""Ranks and pages centred on a player, against a ranking worked out here,
on boards seeded straight into the database with scores at the edges of the
counts PostgreSQL keeps (slices of 1,024 points, bands of 65,536), ties of
score and of submission time, and entries that later move up.

  python3 board_rank_test.py --server BIN --game DIR [unittest args]

SQLite by default; with KORVANE_SERVER_TEST_NEWDB (see server_harness.py)
the same cases run on that back end.
"""

import argparse
import os
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_harness import ServerProcess, new_db_url  # noqa: E402

ARGS = None

# (score, submitted at) of each player's entry on the all-time "game" board.
ENTRIES = [
    (0, 5), (1, 5), (1023, 5), (1023, 4), (1023, 4), (1024, 5), (1024, 5), (1025, 1),
    (2047, 9), (2048, 2), (65535, 3), (65535, 3), (65536, 3), (65536, 1), (65537, 7),
    (131071, 2), (131072, 2), (131073, 2), (1 << 20, 8), (5000000, 6), (5000000, 6), (7, 7),
    (64 * 1024 - 1024, 1), (64 * 1024 - 1025, 1),
]
# Later best runs: (player index, new score); each moves up, most of them to
# another slice or band.
RAISES = [(0, 1024), (3, 65536), (21, 65535), (13, 131072), (8, 2048), (1, 2)]


def execute(db, statements):
    if db.startswith("sqlite:"):
        c = sqlite3.connect(db[len("sqlite:"):])
        with c:
            for sql in statements:
                c.execute(sql)
        c.close()
    else:
        subprocess.run(["psql", db, "-v", "ON_ERROR_STOP=1", "-q", "-c", ";\n".join(statements)],
                       check=True, capture_output=True, timeout=60)


class CentredPages(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="korvane-rank-test-")
        self.addCleanup(shutil.rmtree, self.scratch, True)
        self.db = new_db_url(self.scratch)
        log = os.path.join(self.scratch, "server.log")
        with ServerProcess(ARGS.server, self.db, log, game=ARGS.game, args=["--workers", "0"]):
            pass  # the schema
        self.server = ServerProcess(ARGS.server, self.db, log, game=ARGS.game,
                                    args=["--workers", "0", "--address-rate", "0"])

    def seed(self):
        pg = not self.db.startswith("sqlite:")
        over = " OVERRIDING SYSTEM VALUE" if pg else ""
        blob = "'\\x00'::bytea" if pg else "X'00'"
        statements = []
        for i, (score, at) in enumerate(ENTRIES, start=1):
            statements.append("INSERT INTO players(id, name, token_hash, created_at)%s "
                              "VALUES (%d, 'P%d', 'h%d', 0)" % (over, i, i, i))
            # Run ids run against the players' order, so ties of score and
            # time are settled by run id, not by insertion.
            run = 1000 - i
            statements.append(
                "INSERT INTO runs(id, player_id, kind, digest, replay, claimed_score, frames, "
                "submitted_at, status, score, ending, verified_at)%s VALUES (%d, %d, 'game', "
                "'d%d', %s, %d, 1, %d, 1, %d, 'quit', 1)" % (over, run, i, run, blob, score, at,
                                                            score))
            statements.append(
                "INSERT INTO board_best(kind, period_start, player_id, run_id, score, "
                "submitted_at) VALUES ('game', 0, %d, %d, %d, %d)" % (i, run, score, at))
        execute(self.db, statements)

    def check_every_page(self, entries):
        ranking = sorted(range(1, len(entries) + 1),
                         key=lambda p: (-entries[p - 1][0], entries[p - 1][1], 1000 - p))
        for limit in (1, 2, 5, 10):
            for player in range(1, len(entries) + 1):
                at = ranking.index(player)
                start = max(0, at - limit // 2)
                want = [(start + k + 1, p) for k, p in enumerate(ranking[start:start + limit])]
                r = self.server.request("GET", "/api/v1/boards/game?limit=%d&around=%d"
                                        % (limit, player))
                self.assertEqual(r.status, 200, r)
                got = [(e["rank"], e["playerId"]) for e in r.json()["entries"]]
                self.assertEqual(got, want, "player %d, limit %d" % (player, limit))

    def test_pages_match_the_ranking_before_and_after_entries_move_up(self):
        self.seed()
        entries = list(ENTRIES)
        with self.server:
            self.check_every_page(entries)
            execute(self.db, ["UPDATE board_best SET score = %d WHERE player_id = %d"
                              % (score, i + 1) for i, score in RAISES])
            for i, score in RAISES:
                entries[i] = (score, entries[i][1])
            self.check_every_page(entries)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--game", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
