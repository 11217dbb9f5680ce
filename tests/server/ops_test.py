"""What an operator of korvane-server meets: one server per SQLite file, a
database it cannot write, /readyz, and what the API takes from players
(names, the token's scheme, a pending run's fields). SQLite, real server
processes on 127.0.0.1.

  python3 ops_test.py --server BIN --game DIR --replays DIR [unittest args]

Tests run as root here, and root writes files whatever their mode, so a
database is made unwritable with `chattr +i` (which binds root too), and a
server is run as another user with setpriv. Cases that need either skip,
saying why, where they cannot be had.
"""

import argparse
import json
import os
import pwd
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_harness import ServerProcess, register, submit  # noqa: E402

ARGS = None
SCRATCH = None
REPLAY = None


def setUpModule():
    global SCRATCH, REPLAY
    SCRATCH = tempfile.mkdtemp(prefix="korvane-ops-test-")
    os.chmod(SCRATCH, 0o755)  # a server run as another user reaches its folder
    with open(os.path.join(ARGS.replays, "stage1.kvr"), "rb") as f:
        REPLAY = f.read()


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def fresh_folder():
    return tempfile.mkdtemp(dir=SCRATCH)


def server(test, db_path, *args, name="server", prefix=()):
    label = getattr(test, "_testMethodName", None) or test.__name__
    log = os.path.join(SCRATCH, "%s-%s.log" % (label, name))
    s = ServerProcess(ARGS.server, "sqlite:" + db_path, log, game=ARGS.game,
                      args=["--workers", "0"] + list(args))
    if prefix:
        plain = s.command
        s.command = lambda: list(prefix) + plain()
    return s


def refusal(test, db_path, *args, prefix=()):
    """Starts a server that must refuse to start; its exit status and log."""
    cmd = list(prefix) + [ARGS.server, "--port", "0", "--db", "sqlite:" + db_path,
                          "--game", ARGS.game, "--workers", "0"] + list(args)
    p = subprocess.run(cmd, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=60)
    test.assertNotEqual(p.returncode, 0, "the server started:\n" + p.stderr)
    test.assertNotIn("listening on", p.stderr)
    return p.stderr


def wait_for(check, seconds=15.0):
    """Polls `check` until it returns something true (bounded)."""
    deadline = time.monotonic() + seconds
    last = None
    while time.monotonic() < deadline:
        last = check()
        if last:
            return last
        time.sleep(0.2)
    raise AssertionError("not within %.0f s; last: %r" % (seconds, last))


def immutable_works():
    probe = os.path.join(SCRATCH, "chattr-probe")
    open(probe, "w").close()
    ok = subprocess.run(["chattr", "+i", probe], capture_output=True).returncode == 0
    if ok:
        try:
            open(probe, "a").close()
            ok = False  # the attribute does not bind this user
        except OSError:
            pass
        subprocess.run(["chattr", "-i", probe], capture_output=True)
    os.remove(probe)
    return ok


def chattr(flag, *paths):
    for p in paths:
        if os.path.exists(p):
            subprocess.run(["chattr", flag, p], check=True, capture_output=True)


class OneServerPerFile(unittest.TestCase):
    def test_a_second_server_on_the_same_file_is_refused_while_the_first_lives(self):
        db = os.path.join(fresh_folder(), "runs.db")
        first = server(self, db, name="first").start()
        self.addCleanup(first.stop)
        log = refusal(self, db)
        self.assertIn("in use by another korvane-server (pid %d)" % first.proc.pid, log)
        self.assertIn(db + ".lock", log)
        # The first is unharmed and the lock goes with its process, however
        # it ends.
        register(first, "Ann")
        first.kill9()
        second = server(self, db, name="second").start()
        self.addCleanup(second.stop)
        register(second, "Bea")

    def test_a_newer_database_is_refused(self):
        db = os.path.join(fresh_folder(), "runs.db")
        with server(self, db):
            pass
        c = sqlite3.connect(db)
        with c:
            c.execute("INSERT INTO schema_version(version) VALUES (999)")
        c.close()
        self.assertIn("schema version 999, newer than this server knows", refusal(self, db))


class UnwritableDatabase(unittest.TestCase):
    def setUp(self):
        if not immutable_works():
            self.skipTest("chattr +i is not supported on %s, or does not bind this user" % SCRATCH)

    def test_start_up_refuses_what_it_cannot_write(self):
        # (what is made immutable, what the refusal says)
        cases = [
            ("the database", "cannot be written by this server"),
            ("its folder", "this server cannot write in"),
        ]
        for what, says in cases:
            with self.subTest(what):
                folder = fresh_folder()
                db = os.path.join(folder, "runs.db")
                with server(self, db):
                    pass
                target = db if what == "the database" else folder
                chattr("+i", target)
                try:
                    log = refusal(self, db)
                finally:
                    chattr("-i", target)
                self.assertIn(says, log)
                self.assertIn(folder, log)

    def test_readyz_turns_503_when_writes_fail_and_back_when_they_work(self):
        folder = fresh_folder()
        db = os.path.join(folder, "runs.db")
        s = server(self, db).start()
        self.addCleanup(s.stop)
        self.assertEqual(s.request("GET", "/readyz").status, 200)
        files = [db, db + "-wal"]
        self.addCleanup(chattr, "-i", *files)
        chattr("+i", *files)

        def answer(status):
            r = s.request("GET", "/readyz")
            return r.json() if r.status == status else None

        down = wait_for(lambda: answer(503))
        self.assertIn("the database cannot be written", down["reason"])
        self.assertEqual(s.request("GET", "/healthz").status, 200)  # alive all the same
        chattr("-i", *files)
        up = wait_for(lambda: answer(200))
        self.assertIsNone(up["reason"])


class StaleFilesOfAnotherUser(unittest.TestCase):
    """A server run once as root and killed leaves PATH-wal and PATH-shm that
    the usual (unprivileged) server cannot write."""

    def setUp(self):
        if os.geteuid() != 0 or shutil.which("setpriv") is None:
            self.skipTest("needs root and setpriv to run the server as another user")
        try:
            self.nobody = pwd.getpwnam("nobody")
        except KeyError:
            self.skipTest("no user nobody")
        self.as_nobody = ["setpriv", "--reuid=%d" % self.nobody.pw_uid,
                          "--regid=%d" % self.nobody.pw_gid, "--clear-groups"]

    def left_by_root(self):
        folder = fresh_folder()
        db = os.path.join(folder, "runs.db")
        s = server(self, db, name="root").start()
        register(s, "Root")
        s.kill9()
        for side in ("-wal", "-shm"):
            self.assertTrue(os.path.exists(db + side), side)
        # The operator gives the database back to its user, but not all of it.
        for p in (folder, db, db + ".lock"):
            os.chown(p, self.nobody.pw_uid, self.nobody.pw_gid)
        return db

    def test_a_stale_shm_is_recovered(self):
        db = self.left_by_root()
        os.chown(db + "-wal", self.nobody.pw_uid, self.nobody.pw_gid)
        s = server(self, db, name="nobody", prefix=self.as_nobody).start()
        self.addCleanup(s.stop)
        self.assertIn("removed " + db + "-shm", s.log_text())
        register(s, "Bea")  # a write
        self.assertEqual(s.request("GET", "/readyz").status, 200)

    def test_a_wal_of_another_user_is_named_not_removed(self):
        db = self.left_by_root()
        log = refusal(self, db, prefix=self.as_nobody)
        self.assertIn(db + "-wal cannot be written by this server (uid %d, owner uid 0"
                      % self.nobody.pw_uid, log)
        self.assertIn("do not delete it", log)
        self.assertTrue(os.path.exists(db + "-wal"))


class Readiness(unittest.TestCase):
    def test_an_old_pending_run_makes_readyz_503(self):
        s = server(self, os.path.join(fresh_folder(), "runs.db"), "--ready-max-wait", "1").start()
        self.addCleanup(s.stop)
        ready = s.request("GET", "/readyz")
        self.assertEqual((ready.status, ready.json()["oldestPendingAgeMs"]), (200, None))
        player = register(s, "Ann")
        self.assertEqual(submit(s, player["token"], REPLAY).status, 202)
        # --workers 0: nobody verifies it, so it only grows older.
        stale = wait_for(lambda: s.request("GET", "/readyz").status == 503 and
                         s.request("GET", "/readyz").json())
        self.assertIn("the oldest pending run has waited", stale["reason"])
        self.assertGreater(stale["oldestPendingAgeMs"], 1000)


class WhatPlayersSend(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.db = os.path.join(fresh_folder(), "runs.db")
        cls.server = server(cls, cls.db).start()

    @classmethod
    def tearDownClass(cls):
        cls.server.stop()

    def stored_name(self, player_id):
        c = sqlite3.connect("file:%s?mode=ro" % self.db, uri=True)
        try:
            return c.execute("SELECT name FROM players WHERE id = ?", (player_id,)).fetchone()[0]
        finally:
            c.close()

    def test_names(self):
        # (sent, stored in NFC or None when refused)
        cases = [
            ("Ann", "Ann"),
            ("日本語の名前", "日本語の名前"),
            ("Zoe\u0301", "Zo\u00e9"),                     # composed on the way in
            ("A" * 15 + "e\u0301", "A" * 15 + "\u00e9"),  # 17 code points sent, 16 stored
            ("A" * 16, "A" * 16),
            ("A" * 17, None),
            ("A" * 16 + "\u0301", "A" * 15 + "\u00c1"),  # combines with the last A
            ("", None),
            ("\u200b", None),                 # zero-width space
            ("\ufeff", None),                 # byte order mark
            ("\u200b\ufeff", None),
            ("Ann\u202e", None),              # right-to-left override
            ("\u2066Ann\u2069", None),        # isolates
            ("A\u200eB", None),               # left-to-right mark
            ("   ", None),                    # nothing visible
            (" \u0301\u0302", None),
            ("\u3164", None),                 # Hangul filler: a letter that draws nothing
            ("tab\there", None),
            ("del\x7f", None),
            ("line\u2028", None),
            ("\ue000", None),                 # private use
            ("Ann Lee", "Ann Lee"),
        ]
        for sent, stored in cases:
            with self.subTest(sent=sent):
                r = self.server.request("POST", "/api/v1/players",
                                        json.dumps({"name": sent}).encode(),
                                        {"Content-Type": "application/json"})
                if stored is None:
                    self.assertEqual(r.status, 400, r)
                    self.assertIn("a name is 1 to 16 characters", r.json()["error"])
                else:
                    self.assertEqual(r.status, 201, r)
                    self.assertEqual(self.stored_name(r.json()["playerId"]), stored)

    def test_the_token_scheme_in_any_case_and_a_pending_run(self):
        player = register(self.server, "Tok")
        token = player["token"]
        # (Authorization, status): the same bytes again answer with the run.
        cases = [
            ("bearer " + token, 202),
            ("BEARER " + token, 200),
            ("Bearer " + token, 200),
            ("bEaReR " + token, 200),
            ("Basic " + token, 401),
            ("Bearer" + token, 401),
            ("bearer", 401),
            ("Bearer " + "0" * 64, 401),
        ]
        for header, status in cases:
            with self.subTest(header=header[:12]):
                r = self.server.request("POST", "/api/v1/runs", REPLAY,
                                        {"Authorization": header,
                                         "Content-Type": "application/octet-stream"})
                self.assertEqual(r.status, status, r)
        run_id = submit(self.server, token, REPLAY).json()["runId"]
        run = self.server.request("GET", "/api/v1/runs/%d" % run_id).json()
        self.assertEqual(run["status"], "pending")
        self.assertIn("ending", run)
        self.assertIsNone(run["ending"])
        self.assertEqual(run["name"], "Tok")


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
