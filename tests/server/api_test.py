"""The score server's API against a real korvane-server process.

  python3 api_test.py --server BIN --sim SIM --game DIR --replays DIR [unittest args]

Runs on SQLite by default; with KORVANE_SERVER_TEST_NEWDB set (see
server_harness.py) the same cases run on that back end.
"""

import argparse
import gzip
import json
import os
import re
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
REPLAYS = {}  # name -> bytes


def record(name, seed, frames, practice=1, keys="shot"):
    """A replay korvane-sim records of a practice with the given keys held."""
    script = os.path.join(SCRATCH, name + ".txt")
    with open(script, "w") as f:
        if keys:
            f.write("1-%d %s\n" % (frames, keys))
    out = os.path.join(SCRATCH, name + ".kvr")
    start = ["--practice", str(practice)] if practice else ["--start"]
    subprocess.run([ARGS.sim, "--game", ARGS.game] + start + ["--seed",
                    str(seed), "--frames", str(frames), "--input", script, "--record", out],
                   check=True, capture_output=True, timeout=120)
    with open(out, "rb") as f:
        REPLAYS[name] = f.read()


def setUpModule():
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="korvane-server-test-")
    # Shooting runs that last longer score more (the first points come
    # after some 1,000 frames); runs without input score nothing, so two
    # of them tie.
    record("shoot1", 1, 1500)
    record("shoot2", 3, 2100)
    record("shoot3", 4, 2600)
    record("shoot4", 1, 3000)
    record("idle_a", 5, 200, keys="")
    record("idle_b", 6, 200, keys="")
    record("game", 7, 1600, practice=0)
    for stage in (1, 2, 3):
        with open(os.path.join(ARGS.replays, "stage%d.kvr" % stage), "rb") as f:
            REPLAYS["stage%d" % stage] = f.read()


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def start_server(test, *args, name="server"):
    log = os.path.join(SCRATCH, "%s-%s.log" % (test.id().split(".")[-1], name))
    db = new_db_url(tempfile.mkdtemp(dir=SCRATCH))
    server = ServerProcess(ARGS.server, db, log, game=ARGS.game, args=list(args)).start()
    test.addCleanup(server.stop)
    return server


def wait_verified(server, run_id, seconds=180):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        r = server.request("GET", "/api/v1/runs/%d" % run_id)
        assert r.status == 200, r
        if r.json()["status"] != "pending":
            return r.json()
        time.sleep(0.1)
    raise AssertionError("run %d still pending after %d s" % (run_id, seconds))


def submit_verified(server, token, data):
    r = submit(server, token, data)
    assert r.status == 202, r
    return wait_verified(server, r.json()["runId"])


class RegistrationAndRuns(unittest.TestCase):
    def setUp(self):
        self.server = start_server(self, "--workers", "1")

    def test_names_follow_the_rules(self):
        cases = [
            ({"name": "Ann"}, 201), ({"name": "A" * 16}, 201), ({"name": "Zoë 9"}, 201),
            ({"name": "日本語の名前"}, 201), ({"name": ""}, 400), ({"name": "A" * 17}, 400),
            ({"name": "tab\there"}, 400), ({"name": "new\nline"}, 400), ({"name": "del\x7f"}, 400),
            ({"name": 7}, 400), ({}, 400), ([], 400),
        ]
        ids = set()
        for body, status in cases:
            r = self.server.request("POST", "/api/v1/players", json.dumps(body))
            self.assertEqual(r.status, status, (body, r))
            if status == 201:
                j = r.json()
                self.assertRegex(j["token"], "^[0-9a-f]{64}$")
                self.assertNotIn(j["playerId"], ids)
                ids.add(j["playerId"])
            else:
                self.assertIn("error", r.json())
        # Names need not be unique.
        self.assertNotEqual(register(self.server, "Ann")["playerId"],
                            register(self.server, "Ann")["playerId"])
        r = self.server.request("POST", "/api/v1/players", b"{not json")
        self.assertEqual(r.status, 400)

    def test_a_run_is_verified_by_the_server_and_kept_byte_for_byte(self):
        player = register(self.server, "Verifier")
        data = REPLAYS["shoot2"]
        header = replay_bytes.parse(data)
        r = submit(self.server, player["token"], data)
        self.assertEqual(r.status, 202, r)
        self.assertEqual(r.json()["status"], "pending")
        run_id = r.json()["runId"]
        run = wait_verified(self.server, run_id)
        self.assertEqual(run["status"], "accepted", run)
        self.assertIsNone(run["reason"])
        self.assertEqual(run["score"], header["score"])
        self.assertGreater(run["score"], 0)
        self.assertEqual(run["frames"], header["frames"])
        self.assertEqual((run["kind"], run["playerId"], run["name"]),
                         ("stage1", player["playerId"], "Verifier"))
        self.assertRegex(run["submittedAt"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$")
        # The same bytes again are the same run, whoever sends them.
        again = submit(self.server, register(self.server, "Other")["token"], data)
        self.assertEqual(again.status, 200, again)
        self.assertEqual(again.json()["runId"], run_id)
        self.assertEqual(again.json()["status"], "accepted")
        d = self.server.request("GET", "/api/v1/runs/%d/replay" % run_id)
        self.assertEqual(d.status, 200)
        self.assertEqual(d.headers["content-type"], "application/octet-stream")
        self.assertEqual(d.body, data)

    def test_the_shipped_stage_replays_score_as_recorded(self):
        player = register(self.server, "Stages")
        for stage in (1, 2, 3):
            data = REPLAYS["stage%d" % stage]
            run = submit_verified(self.server, player["token"], data)
            self.assertEqual(run["status"], "accepted", run)
            self.assertEqual(run["kind"], "stage%d" % stage)
            self.assertEqual(run["score"], replay_bytes.parse(data)["score"])

    def test_forged_and_foreign_replays_are_rejected_with_a_reason(self):
        player = register(self.server, "Cheat")
        data = REPLAYS["shoot1"]
        score = replay_bytes.parse(data)["score"]
        cases = [
            ("higher score", replay_bytes.with_score(data, score + 1000), "does not play back as recorded"),
            ("lower score", replay_bytes.with_score(data, max(0, score - 1) if score else 5),
             "does not play back as recorded"),
            ("other data", replay_bytes.with_fingerprint(data, 0x1234567890ABCDEF),
             "stage data this server does not serve"),
            ("other version", replay_bytes.with_version(data, "0.0.1"), "Korvane 0.0.1"),
            ("a practice taken over from a replay", replay_bytes.with_branch(data, 100, 0x12345678),
             "taken over from another replay at frame 100"),
        ]
        for what, forged, reason in cases:
            run = submit_verified(self.server, player["token"], forged)
            self.assertEqual(run["status"], "rejected", (what, run))
            self.assertIn(reason, run["reason"], what)
            board = self.server.request("GET", "/api/v1/boards/stage1").json()
            self.assertNotIn(run["runId"], [e["runId"] for e in board["entries"]], what)

    def test_malformed_requests_get_a_4xx(self):
        token = register(self.server)["token"]
        good = REPLAYS["shoot1"]
        flipped = bytearray(good)
        flipped[len(flipped) // 2] ^= 0x55
        cases = [
            ("POST", "/api/v1/runs", good, {}, 401),
            ("POST", "/api/v1/runs", good, {"Authorization": "Bearer " + "0" * 64}, 401),
            ("POST", "/api/v1/runs", good, {"Authorization": "Basic " + token}, 401),
            ("POST", "/api/v1/runs", good, {"Authorization": "Bearer " + token[:-1]}, 401),
            ("POST", "/api/v1/runs", b"", {"Authorization": "Bearer " + token}, 400),
            ("POST", "/api/v1/runs", b"KVRP\x01garbage", {"Authorization": "Bearer " + token}, 400),
            ("POST", "/api/v1/runs", bytes(flipped), {"Authorization": "Bearer " + token}, 400),
            ("POST", "/api/v1/runs", good[:-10], {"Authorization": "Bearer " + token}, 400),
            ("POST", "/api/v1/runs", b"K" * (300 * 1024), {"Authorization": "Bearer " + token}, 413),
            ("GET", "/api/v1/runs/abc", None, {}, 400),
            ("GET", "/api/v1/runs/-1", None, {}, 400),
            ("GET", "/api/v1/runs/99999999999999999999999", None, {}, 400),
            ("GET", "/api/v1/runs/424242", None, {}, 404),
            ("GET", "/api/v1/runs/424242/replay", None, {}, 404),
            ("GET", "/api/v1/boards/stage4", None, {}, 404),
            ("GET", "/api/v1/boards/game?period=month", None, {}, 400),
            ("GET", "/api/v1/boards/game?limit=0", None, {}, 400),
            ("GET", "/api/v1/boards/game?limit=101", None, {}, 400),
            ("GET", "/api/v1/boards/game?limit=ten", None, {}, 400),
            ("GET", "/api/v1/boards/game?around=x", None, {}, 400),
            ("GET", "/api/v1/nothing", None, {}, 404),
            ("DELETE", "/api/v1/runs", None, {}, 405),
            ("POST", "/api/v1/players", b"\xff\xfe{}", {}, 400),
            ("POST", "/api/v1/players", b'{"name": "' + b"[" * 5000 + b'"}', {}, 400),
            ("POST", "/api/v1/players", b"[" * 100000, {}, 400),
        ]
        for method, path, body, headers, status in cases:
            r = self.server.request(method, path, body, headers)
            self.assertEqual(r.status, status, (method, path, headers, r))
            self.assertIn("error", r.json(), (method, path))
        self.assertEqual(self.server.request("GET", "/healthz").status, 200)

    def test_no_token_reaches_the_log(self):
        tokens = [register(self.server, "Log%d" % i)["token"] for i in range(3)]
        submit_verified(self.server, tokens[0], REPLAYS["shoot1"])
        submit(self.server, tokens[1], b"not a replay")
        self.server.request("GET", "/api/v1/runs/1", headers={"Authorization": "Bearer " + tokens[2]})
        log = self.server.log_text()
        self.assertIn("POST /api/v1/runs", log)  # the log does record requests
        for token in tokens:
            self.assertNotIn(token, log)
            self.assertNotIn(token[:16], log)

    def test_metrics_count_requests_runs_and_verification(self):
        token = register(self.server)["token"]
        submit_verified(self.server, token, REPLAYS["shoot1"])
        self.server.request("GET", "/api/v1/runs/999")
        text = self.server.request("GET", "/metrics").body.decode()
        self.assertRegex(text, r'korvane_http_requests_total\{route="players",status="201"\} 1\n')
        self.assertRegex(text, r'korvane_http_requests_total\{route="run",status="404"\} 1\n')
        self.assertRegex(text, r'korvane_runs\{status="accepted"\} 1\n')
        self.assertRegex(text, r"korvane_verify_queue_depth 0\n")
        self.assertRegex(text, r"korvane_verification_seconds_count 1\n")


class Boards(unittest.TestCase):
    def test_boards_rank_one_best_run_per_player(self):
        s = start_server(self, "--workers", "1", "--clock-offset", str(-8 * 86400), name="lastweek")
        old = register(s, "Oldtimer")
        old_run = submit_verified(s, old["token"], REPLAYS["shoot4"])
        s.stop()
        # The same database, a week later.
        s = ServerProcess(ARGS.server, s.db_url, s.log_path, game=ARGS.game,
                          args=["--workers", "1"]).start()
        self.addCleanup(s.stop)
        a, b, c, d = (register(s, n) for n in ("Ada", "Bea", "Cid", "Dee"))
        runs = {}
        runs["a_low"] = submit_verified(s, a["token"], REPLAYS["shoot1"])
        runs["a_high"] = submit_verified(s, a["token"], REPLAYS["shoot3"])
        runs["b"] = submit_verified(s, b["token"], REPLAYS["shoot2"])
        runs["c"] = submit_verified(s, c["token"], REPLAYS["idle_a"])
        runs["d"] = submit_verified(s, d["token"], REPLAYS["idle_b"])
        for name, run in runs.items():
            self.assertEqual(run["status"], "accepted", (name, run))
        self.assertEqual(runs["c"]["score"], runs["d"]["score"])  # a tie
        self.assertGreater(runs["a_high"]["score"], runs["b"]["score"])
        self.assertGreater(runs["b"]["score"], runs["c"]["score"])
        self.assertGreater(old_run["score"], runs["a_high"]["score"])

        def board(query):
            r = s.request("GET", "/api/v1/boards/" + query)
            self.assertEqual(r.status, 200, r)
            return r.json()

        week = board("stage1?period=week")
        self.assertEqual((week["kind"], week["period"]), ("stage1", "week"))
        self.assertEqual([(e["rank"], e["name"], e["runId"]) for e in week["entries"]],
                         [(1, "Ada", runs["a_high"]["runId"]), (2, "Bea", runs["b"]["runId"]),
                          (3, "Cid", runs["c"]["runId"]), (4, "Dee", runs["d"]["runId"])])
        e = week["entries"][0]
        self.assertEqual((e["playerId"], e["score"], e["submittedAt"]),
                         (a["playerId"], runs["a_high"]["score"], runs["a_high"]["submittedAt"]))
        every = board("stage1")
        self.assertEqual(every["period"], "all")
        self.assertEqual([x["name"] for x in every["entries"]],
                         ["Oldtimer", "Ada", "Bea", "Cid", "Dee"])
        self.assertEqual(every, board("stage1?period=all"))
        self.assertEqual([x["name"] for x in board("stage1?limit=2")["entries"]], ["Oldtimer", "Ada"])
        around = board("stage1?limit=3&around=%d" % c["playerId"])["entries"]
        self.assertEqual([(x["rank"], x["name"]) for x in around], [(3, "Bea"), (4, "Cid"), (5, "Dee")])
        # Behind a tie: the tied entry ahead counts by its earlier submission.
        last = board("stage1?limit=3&around=%d" % d["playerId"])["entries"]
        self.assertEqual([(x["rank"], x["name"]) for x in last], [(4, "Cid"), (5, "Dee")])
        top = board("stage1?limit=3&around=%d" % old["playerId"])["entries"]
        self.assertEqual([x["rank"] for x in top], [1, 2, 3])
        self.assertEqual(board("stage1?period=week&around=%d" % old["playerId"])["entries"], [])
        for kind in ("game", "stage2", "stage3"):
            self.assertEqual(board(kind)["entries"], [], kind)
        game = submit_verified(s, c["token"], REPLAYS["game"])
        self.assertEqual((game["status"], game["kind"], game["ending"]), ("accepted", "game", "quit"))
        self.assertEqual([(x["name"], x["runId"]) for x in board("game")["entries"]],
                         [("Cid", game["runId"])])
        st2 = submit_verified(s, b["token"], REPLAYS["stage2"])
        self.assertEqual([(x["name"], x["score"]) for x in board("stage2")["entries"]],
                         [("Bea", st2["score"])])
        self.assertEqual(board("stage1")["entries"], every["entries"])

    def test_the_page_lists_the_boards_without_scripts(self):
        s = start_server(self, "--workers", "1")
        p = register(s, "Pag<e>")
        run = submit_verified(s, p["token"], REPLAYS["shoot2"])
        r = s.request("GET", "/")
        self.assertEqual(r.status, 200)
        self.assertTrue(r.headers["content-type"].startswith("text/html"))
        html = r.body.decode()
        self.assertIn('name="viewport"', html)
        self.assertIn("Pag&lt;e&gt;", html)
        self.assertIn(str(run["score"]), html)
        self.assertIn('href="/api/v1/runs/%d/replay"' % run["runId"], html)
        self.assertNotIn("<script", html)
        self.assertIsNone(re.search(r'(src|href)="(https?:)?//', html))

    def test_a_renamed_player_shows_the_new_name_on_every_board(self):
        s = start_server(self, "--workers", "1")
        ann = register(s, "Ann")
        other = register(s, "Other")
        practice = submit_verified(s, ann["token"], REPLAYS["shoot1"])
        game = submit_verified(s, ann["token"], REPLAYS["game"])
        self.assertEqual((practice["status"], game["status"]), ("accepted", "accepted"))
        path = "/api/v1/players/%d" % ann["playerId"]

        def patch(target, body, token):
            headers = {"Content-Type": "application/json"}
            if token:
                headers["Authorization"] = "Bearer " + token
            data = body if isinstance(body, bytes) else json.dumps(body)
            return s.request("PATCH", target, data, headers)

        # Refused, each with a sentence, and nothing changes: another
        # player's token, no token, a name against the registration's rules.
        refused = [
            (path, {"name": "Evil"}, other["token"], 403),
            (path, {"name": "Evil"}, None, 401),
            (path, {"name": ""}, ann["token"], 400),
            (path, {"name": "A" * 17}, ann["token"], 400),
            (path, {"name": "tab\there"}, ann["token"], 400),
            (path, {"name": 7}, ann["token"], 400),
            (path, b"{not json", ann["token"], 400),
            ("/api/v1/players/abc", {"name": "Bo"}, ann["token"], 400),
        ]
        for target, body, token, status in refused:
            r = patch(target, body, token)
            self.assertEqual(r.status, status, (target, body, r))
            self.assertIn("error", r.json())
        self.assertEqual(s.request("GET", "/api/v1/runs/%d" % game["runId"]).json()["name"], "Ann")

        r = patch(path, {"name": "Bo"}, ann["token"])
        self.assertEqual(r.status, 200, r)
        self.assertEqual(r.json(), {"playerId": ann["playerId"], "name": "Bo"})
        for kind, run in (("stage1", practice), ("game", game)):
            entries = s.request("GET", "/api/v1/boards/" + kind).json()["entries"]
            self.assertEqual([(e["name"], e["runId"]) for e in entries], [("Bo", run["runId"])])
            self.assertEqual(s.request("GET", "/api/v1/runs/%d" % run["runId"]).json()["name"], "Bo")
        # The token still works after the rename.
        self.assertEqual(patch(path, {"name": "Bo 2"}, ann["token"]).status, 200)


class Limits(unittest.TestCase):
    def test_uploads_past_the_token_rate_get_429_with_retry_after(self):
        s = start_server(self, "--workers", "0", "--token-rate", "2")
        token = register(s)["token"]
        statuses = [submit(s, token, REPLAYS[n]) for n in ("shoot1", "shoot2", "shoot3")]
        self.assertEqual([r.status for r in statuses], [202, 202, 429])
        self.assertGreaterEqual(int(statuses[2].headers["retry-after"]), 1)
        # Another token is not held back by the first one's uploads.
        self.assertEqual(submit(s, register(s, "Bo")["token"], REPLAYS["shoot4"]).status, 202)

    def test_requests_past_the_address_rate_get_429_with_retry_after(self):
        s = start_server(self, "--address-rate", "1")
        seen = [s.request("GET", "/api/v1/boards/game") for _ in range(4)]
        self.assertEqual([r.status for r in seen[:2]], [200, 200])
        self.assertEqual(seen[-1].status, 429)
        self.assertGreaterEqual(int(seen[-1].headers["retry-after"]), 1)
        self.assertEqual(s.request("GET", "/healthz").status, 200)

    def test_a_full_queue_answers_503_with_retry_after(self):
        s = start_server(self, "--workers", "0", "--queue", "2")
        token = register(s)["token"]
        first = submit(s, token, REPLAYS["shoot1"])
        self.assertEqual(first.status, 202)
        self.assertEqual(submit(s, token, REPLAYS["shoot2"]).status, 202)
        full = submit(s, token, REPLAYS["shoot3"])
        self.assertEqual(full.status, 503, full)
        self.assertGreaterEqual(int(full.headers["retry-after"]), 1)
        # Bytes already stored take no place in the queue: still the same run.
        again = submit(s, register(s, "Other")["token"], REPLAYS["shoot1"])
        self.assertEqual(again.status, 200, again)
        self.assertEqual((again.json()["runId"], again.json()["status"]),
                         (first.json()["runId"], "pending"))
        self.assertIn("korvane_verify_queue_depth 2\n", s.request("GET", "/metrics").body.decode())

    def test_runs_left_pending_by_a_kill_are_verified_after_a_restart(self):
        s = start_server(self, "--workers", "0")
        token = register(s)["token"]
        ids = [submit(s, token, REPLAYS[n]).json()["runId"] for n in ("shoot1", "shoot2")]
        # A pending run's play is not given out: sent on by another player
        # and verified first, it would take the place of the true run.
        held = s.request("GET", "/api/v1/runs/%d/replay" % ids[0])
        self.assertEqual(held.status, 404, held)
        self.assertIn("pending", held.json()["error"])
        s.kill9()
        s = ServerProcess(ARGS.server, s.db_url, s.log_path, game=ARGS.game,
                          args=["--workers", "1"]).start()
        self.addCleanup(s.stop)
        for run_id, name in zip(ids, ("shoot1", "shoot2")):
            run = wait_verified(s, run_id)
            self.assertEqual((run["status"], run["score"]),
                             ("accepted", replay_bytes.parse(REPLAYS[name])["score"]))
            self.assertEqual(s.request("GET", "/api/v1/runs/%d/replay" % run_id).body,
                             REPLAYS[name])



class WebBuild(unittest.TestCase):
    """korvane-server --web DIR: the browser build at /play/, nothing else."""

    def fixture(self):
        # The checked-in fixture, plus what cannot be checked in: a file
        # beside the folder that must never be served, a link to it from
        # inside, and the wasm's compressed twin as web.sh writes it.
        root = tempfile.mkdtemp(dir=SCRATCH)
        folder = os.path.join(root, "web")
        shutil.copytree(os.path.join(os.path.dirname(os.path.abspath(__file__)), "web_fixture"),
                        folder)
        with open(os.path.join(root, "secret.txt"), "w") as f:
            f.write("outside the web folder\n")
        os.symlink(os.path.join(root, "secret.txt"), os.path.join(folder, "link.txt"))
        os.makedirs(os.path.join(folder, "sub"))
        shutil.copy(os.path.join(folder, "index.html"), os.path.join(folder, "sub", "index.html"))
        with open(os.path.join(folder, "index.wasm"), "rb") as f:
            wasm = f.read()
        with open(os.path.join(folder, "index.wasm.gz"), "wb") as f:
            f.write(gzip.compress(wasm))
        return folder

    def test_the_page_and_its_files_come_with_their_types_and_nothing_outside_the_folder(self):
        folder = self.fixture()
        s = start_server(self, "--workers", "0", "--web", folder)

        def content(name):
            with open(os.path.join(folder, name), "rb") as f:
                return f.read()

        served = [
            ("/play/", "text/html", "index.html"),
            ("/play/index.html", "text/html", "index.html"),
            ("/play/index.js", "text/javascript", "index.js"),
            ("/play/index.wasm", "application/wasm", "index.wasm"),
            ("/play/index.data", "application/octet-stream", "index.data"),
        ]
        for path, kind, name in served:
            with self.subTest(path=path):
                r = s.request("GET", path)
                self.assertEqual(r.status, 200, r)
                self.assertTrue(r.headers["content-type"].startswith(kind), r.headers)
                self.assertNotIn("content-encoding", r.headers)
                self.assertEqual(r.body, content(name))
        refused = ["/play/../secret.txt", "/play/%2e%2e", "/play/%2E%2E/secret.txt",
                   "/play/..%2fsecret.txt", "/play/.", "/play/link.txt", "/play/sub/index.html",
                   "/play/missing.js", "/play/index.html%00.png", "/play/%5c..%5csecret.txt",
                   "/play//etc/passwd"]
        for path in refused:
            with self.subTest(path=path):
                r = s.request("GET", path)
                self.assertEqual(r.status, 404, r)
                self.assertNotIn(b"outside the web folder", r.body)
        moved = s.request("GET", "/play")
        self.assertEqual((moved.status, moved.headers.get("location")), (301, "/play/"))
        # A client that takes gzip gets the wasm compressed, as the same bytes.
        packed = s.request("GET", "/play/index.wasm", headers={"Accept-Encoding": "gzip"})
        self.assertEqual(packed.status, 200)
        self.assertEqual(packed.headers.get("content-encoding"), "gzip")
        self.assertTrue(packed.headers["content-type"].startswith("application/wasm"))
        self.assertEqual(gzip.decompress(packed.body), content("index.wasm"))
        # The API is unchanged beside it.
        self.assertEqual(s.request("GET", "/healthz").status, 200)

    def test_without_web_nothing_is_served_at_play_and_a_folder_without_a_page_is_refused(self):
        s = start_server(self, "--workers", "0")
        self.assertEqual(s.request("GET", "/play/").status, 404)
        self.assertEqual(s.request("GET", "/play/index.html").status, 404)
        empty = tempfile.mkdtemp(dir=SCRATCH)
        done = subprocess.run([ARGS.server, "--game", ARGS.game, "--db",
                               "sqlite:" + os.path.join(empty, "never.db"), "--web", empty],
                              capture_output=True, text=True, timeout=60)
        self.assertEqual(done.returncode, 2)
        self.assertEqual(done.stderr, "korvane-server: --web %s holds no index.html (./web.sh "
                         "builds build-web/) (--help lists the options)\n" % empty)
        self.assertFalse(os.path.exists(os.path.join(empty, "never.db")))

class CommandLine(unittest.TestCase):
    def run_server(self, *args):
        return subprocess.run([ARGS.server, "--game", ARGS.game] + list(args),
                              capture_output=True, text=True, timeout=60)

    def test_a_command_line_it_cannot_use_is_refused_before_any_work(self):
        hint = " (--help lists the options)\n"
        cases = [
            (["--port"], "--port needs a value"),
            (["--port", "70000"], '--port takes a whole number from 0 to 65535, not "70000"'),
            (["--port", ""], '--port takes a whole number from 0 to 65535, not ""'),
            (["--workers", "1x"], '--workers takes a whole number from 0 to 256, not "1x"'),
            (["--queue", "0"], '--queue takes a whole number from 1 to 100000000, not "0"'),
            (["--http-threads", "99999999999999999999"],
             '--http-threads takes a whole number from 1 to 1024, not "99999999999999999999"'),
            (["--clock-offset", "-100000001"],
             '--clock-offset takes a whole number from -100000000 to 100000000, not "-100000001"'),
            (["--bogus"], 'unknown option "--bogus"'),
            (["--port", "0", "extra"], 'unknown option "extra"'),
        ]
        scratch = tempfile.mkdtemp(prefix="korvane-cli-")
        self.addCleanup(shutil.rmtree, scratch, True)
        db = os.path.join(scratch, "never.db")
        for args, message in cases:
            with self.subTest(args=args):
                done = self.run_server("--db", "sqlite:" + db, *args)
                self.assertEqual((done.returncode, done.stdout), (2, ""))
                self.assertEqual(done.stderr, "korvane-server: " + message + hint)
                self.assertFalse(os.path.exists(db), "a refused command line made the database")

    def test_help_and_version_answer_on_standard_output(self):
        shown = self.run_server("--help")
        self.assertEqual((shown.returncode, shown.stderr), (0, ""))
        self.assertTrue(shown.stdout.startswith("Usage: korvane-server [options]\n"), shown.stdout)
        for option in ("--port N", "--db URL", "--queue N", "--http-threads N", "--version"):
            self.assertIn(option, shown.stdout)
        version = self.run_server("--version", "--bogus")
        self.assertEqual((version.returncode, version.stderr), (0, ""))
        self.assertRegex(version.stdout, r"^korvane-server \S+\n$")


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--replays", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
