"""The game's online side against a real korvane-server on 127.0.0.1.

  python3 online_test.py --server BIN --game-bin KORVANE --sim SIM --game DIR \
      --replays DIR [unittest args]

Each case plays in a scratch game folder (links to the built data, its own
save/) with its own settings file, so tokens and outboxes never mix. Python
3 standard library only; the server comes from tests/server/server_harness.py.
"""

import argparse
import json
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "server"))
import replay_bytes  # noqa: E402
from server_harness import ServerProcess, new_db_url  # noqa: E402

ARGS = None
SCRATCH = None


def free_port():
    """A port nothing listens on (bound, then closed)."""
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


class Player:
    """A scratch game folder and settings file for one player."""

    def __init__(self, test, server_url, name="Tester"):
        self.root = tempfile.mkdtemp(dir=SCRATCH)
        self.game = os.path.join(self.root, "game")
        os.mkdir(self.game)
        for entry in ("edit", "image.kpk", "sound.kpk", "bgm.kpk"):
            os.symlink(os.path.join(ARGS.game, entry), os.path.join(self.game, entry))
        self.config = os.path.join(self.root, "config")
        os.makedirs(os.path.join(self.config, "korvane"))
        self.set_server(server_url, name)
        self.outputs = []  # everything the programs printed, to look for the token in

    def set_server(self, url, name="Tester"):
        with open(os.path.join(self.config, "korvane", "settings.ini"), "w") as f:
            f.write("# a comment\nonline = yes\nserver = %s\nname = %s\n" % (url, name))

    def env(self):
        env = dict(os.environ)
        env["XDG_CONFIG_HOME"] = self.config
        return env

    def run(self, args, timeout=180):
        p = subprocess.run(args, cwd=self.game, env=self.env(), capture_output=True, text=True,
                           timeout=timeout)
        self.outputs.append(p.stdout + p.stderr)
        return p

    def korvane(self, *args, timeout=180):
        return self.run([ARGS.game_bin] + list(args), timeout=timeout)

    def sim(self, *args, timeout=300):
        return self.run([ARGS.sim, "--game", self.game] + list(args), timeout=timeout)

    def save(self, *parts):
        return os.path.join(self.game, "save", *parts)

    def outbox(self):
        folder = self.save("outbox")
        if not os.path.isdir(folder):
            return []
        return sorted(f for f in os.listdir(folder) if f.endswith(".kvr"))

    def token(self):
        with open(self.save("online-token")) as f:
            return f.read().splitlines()[2]


def start_server(test, *args):
    log = os.path.join(SCRATCH, "%s-server.log" % test.id().split(".")[-1])
    db = new_db_url(tempfile.mkdtemp(dir=SCRATCH))
    server = ServerProcess(ARGS.server, db, log, game=ARGS.game, args=list(args)).start()
    test.addCleanup(server.stop)
    return server


def url(server):
    return "http://127.0.0.1:%d" % server.port


def board(server, kind):
    r = server.request("GET", "/api/v1/boards/%s?period=all&limit=10" % kind)
    assert r.status == 200, r
    return r.json()["entries"]


def record_practice(player, name="short.kvr"):
    """A practice of stage 1 recorded by korvane-sim: 900 frames of fire."""
    path = os.path.join(player.root, name)
    script = os.path.join(player.root, "in.txt")
    with open(script, "w") as f:
        f.write("1-900 shot\n")
    p = subprocess.run([ARGS.sim, "--game", ARGS.game, "--practice", "1", "--seed", "7",
                        "--frames", "900", "--input", script, "--record", path],
                       capture_output=True, text=True, timeout=300)
    assert p.returncode == 0, p.stderr
    return path


def changed_stage1(player, name, change):
    """The stage 1 test replay with `change` made to its bytes, written into
    the player's folder as `name`; its path."""
    with open(os.path.join(ARGS.replays, "stage1.kvr"), "rb") as f:
        data = change(f.read())
    path = os.path.join(player.root, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def replay_score(path):
    p = subprocess.run([ARGS.sim, "--game", ARGS.game, "--replay", path], capture_output=True,
                       text=True, timeout=300)
    return json.loads(p.stdout.strip().splitlines()[-1])


class HangingServer:
    """Accepts connections and reads requests but answers none until
    released: a server that answers slowly. Bounded: it lives for the test."""

    def __init__(self):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(8)
        self.sock.settimeout(0.2)
        self.port = self.sock.getsockname()[1]
        self.requests = []
        self.released = threading.Event()
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        conns = []
        while not self.released.is_set():
            try:
                conn, _ = self.sock.accept()
            except socket.timeout:
                continue
            conn.settimeout(0.5)
            try:
                head = conn.recv(4096).decode("latin-1")
                self.requests.append(head.split("\r\n", 1)[0])
            except socket.timeout:
                pass
            conns.append(conn)
        for c in conns:
            c.close()
        self.sock.close()

    def release(self):
        self.released.set()
        self.thread.join(10)


class OnlineTest(unittest.TestCase):
    def assert_token_secret(self, player, server=None):
        token = player.token()
        self.assertEqual(64, len(token))
        mode = stat.S_IMODE(os.stat(player.save("online-token")).st_mode)
        self.assertEqual(0o600, mode, "the token file must be readable by its owner alone")
        for text in player.outputs:
            self.assertNotIn(token, text)
        if server is not None:
            self.assertNotIn(token, server.log_text())

    def test_submit_a_recorded_replay_and_read_its_rank(self):
        server = start_server(self)
        player = Player(self, url(server))
        # A short practice recorded by korvane-sim, and the shipped stage 1 run.
        short = record_practice(player)
        first = player.korvane("--submit", short)
        self.assertEqual(0, first.returncode, first.stdout + first.stderr)
        self.assertIn("accepted", first.stdout)
        self.assertIn("rank 1", first.stdout)

        stage1 = os.path.join(ARGS.replays, "stage1.kvr")
        second = player.korvane("--submit", stage1)
        self.assertEqual(0, second.returncode, second.stdout + second.stderr)
        entries = board(server, "stage1")
        self.assertEqual(1, len(entries), "one best run per player")
        best = entries[0]
        self.assertEqual("Tester", best["name"])
        self.assertEqual(replay_score(stage1)["finalScore"], best["score"])
        shorter = replay_score(short)["finalScore"]
        if best["score"] > shorter:
            self.assertIn("rank 1", second.stdout)
            self.assertIn("run %d " % best["runId"], second.stdout)
        self.assert_token_secret(player, server)

    def test_a_forged_replay_is_rejected_and_a_bad_file_refused(self):
        server = start_server(self)
        player = Player(self, url(server))
        path = changed_stage1(player, "forged.kvr",
                              lambda data: replay_bytes.with_score(data, 123456789))
        p = player.korvane("--submit", path)
        self.assertEqual(1, p.returncode, p.stdout + p.stderr)
        self.assertIn("rejected: does not play back as recorded", p.stdout)

        bad = os.path.join(player.root, "bad.kvr")
        with open(bad, "wb") as f:
            f.write(b"no replay")
        p = player.korvane("--submit", bad)
        self.assertEqual(2, p.returncode)
        self.assertIn(bad, p.stderr)
        p = player.korvane("--submit", os.path.join(player.root, "missing.kvr"))
        self.assertEqual(2, p.returncode)

        # A practice taken over from a replay is never sent, not even by hand.
        path = changed_stage1(player, "branched.kvr",
                              lambda data: replay_bytes.with_branch(data, 600, 0x1234))
        p = player.korvane("--submit", path)
        self.assertEqual(2, p.returncode, p.stdout + p.stderr)
        self.assertIn("taken over from another replay at frame 600", p.stderr)

    def test_an_unreachable_server_queues_the_run_and_a_later_start_sends_it(self):
        port = free_port()
        player = Player(self, "http://127.0.0.1:%d" % port)
        stage1 = os.path.join(ARGS.replays, "stage1.kvr")
        p = player.korvane("--submit", stage1)
        self.assertEqual(2, p.returncode, p.stdout + p.stderr)
        self.assertIn("cannot be reached", p.stderr)

        # The game's own path: a run recorded while online goes to the
        # outbox when the server cannot be reached, and is named.
        p = player.sim("--server", "http://127.0.0.1:%d" % port, "--practice", "1", "--seed", "3",
                       "--frames", "300", "--record", os.path.join(player.root, "run.kvr"),
                       "--online-wait", "20")
        self.assertEqual(0, p.returncode, p.stderr)
        self.assertIn("cannot be reached", p.stderr)
        self.assertIn("offline, queued", p.stderr)
        queued = player.outbox()
        self.assertEqual(1, len(queued), p.stderr)
        with open(os.path.join(player.root, "run.kvr"), "rb") as f:
            recorded = f.read()
        with open(player.save("outbox", queued[0]), "rb") as f:
            self.assertEqual(recorded, f.read())

        server = start_server(self)
        p = player.sim("--server", url(server), "--frames", "1", "--online-wait", "60")
        self.assertEqual(0, p.returncode, p.stderr)
        self.assertEqual([], player.outbox(), p.stderr)
        entries = board(server, "stage1")
        self.assertEqual(1, len(entries), p.stderr)
        self.assertEqual(replay_bytes.parse(recorded)["score"], entries[0]["score"])
        self.assert_token_secret(player, server)

    def test_a_damaged_outbox_file_is_named_and_moved_aside(self):
        server = start_server(self)
        player = Player(self, url(server))
        os.makedirs(player.save("outbox"))
        damaged = player.save("outbox", "0123456789abcdef.kvr")
        with open(os.path.join(ARGS.replays, "stage1.kvr"), "rb") as f:
            data = f.read()
        with open(damaged, "wb") as f:
            f.write(data[: len(data) // 2])
        p = player.sim("--server", url(server), "--frames", "1", "--online-wait", "30")
        self.assertEqual(0, p.returncode, p.stderr)
        self.assertIn(damaged, p.stderr)
        self.assertIn("damaged", p.stderr)
        self.assertFalse(os.path.exists(damaged))
        self.assertTrue(os.path.exists(player.save("outbox", "damaged", "0123456789abcdef.kvr")))
        self.assertEqual([], board(server, "stage1"))

    def test_a_slow_server_holds_up_no_frame(self):
        hanging = HangingServer()
        self.addCleanup(hanging.release)
        player = Player(self, "http://127.0.0.1:%d" % hanging.port)
        os.makedirs(player.save("outbox"))
        shutil.copy(os.path.join(ARGS.replays, "stage1.kvr"), player.save("outbox", "a.kvr"))
        times = os.path.join(player.root, "frames.txt")
        args = ["--server", "http://127.0.0.1:%d" % hanging.port, "--practice", "1",
                "--frames", "600", "--frame-times", times, "--online-wait", "0"]
        window = shutil.which("xvfb-run") is not None
        command = [ARGS.sim, "--game", player.game, "--window"] + args
        if window:
            command = ["xvfb-run", "-a"] + command
        # A real window loads Mesa and D-Bus, whose exit-time allocations a
        # sanitizer build's leak checker would take for the game's.
        env = dict(player.env(), ASAN_OPTIONS="detect_leaks=0")
        started = time.monotonic()
        p = subprocess.run(command, cwd=player.game, env=env, capture_output=True,
                           text=True, timeout=300)
        elapsed = time.monotonic() - started
        if window and p.returncode != 0 and "--window" in p.stderr:
            self.skipTest("no window could be opened: " + p.stderr)
        self.assertEqual(0, p.returncode, p.stderr)
        # The server took the registration and never answered it: every
        # frame ran while that request hung, and the program did not wait
        # for it at the end either.
        self.assertTrue(any(r.startswith("POST /api/v1/players") for r in hanging.requests),
                        hanging.requests)
        self.assertFalse(hanging.released.is_set())
        with open(times) as f:
            rows = [line.split() for line in f if not line.startswith("#")]
        self.assertEqual(600, len(rows))
        # Frame 1 of a practice waits for every picture, server or not.
        work = sorted(float(r[1]) for r in rows[1:])
        late = sum(1 for r in rows[1:] if float(r[2]) > 1000.0 / 60 * 1.5)
        # Figures, not a verdict: the machine's load decides late frames as
        # much as anything. Compare with a run without a server.
        print("\nslow server, %s: 600 frames in %.1f s; frame work (frames 2-600) median "
              "%.2f ms, p99 %.2f ms, worst %.2f ms; %d frames presented more than 25 ms after "
              "the one before" % ("window under Xvfb" if window else "headless", elapsed,
                                  work[len(work) // 2], work[int(len(work) * 0.99)], work[-1],
                                  late), file=sys.stderr)
        # The run's own replay is kept for the next start; the queued one too.
        self.assertGreaterEqual(len(player.outbox()), 1)

    def test_a_downloaded_board_replay_plays_to_its_recorded_score(self):
        server = start_server(self)
        player = Player(self, url(server))
        stage2 = os.path.join(ARGS.replays, "stage2.kvr")
        p = player.korvane("--submit", stage2)
        self.assertEqual(0, p.returncode, p.stdout + p.stderr)
        entry = board(server, "stage2")[0]
        out = os.path.join(player.root, "downloaded.kvr")
        p = player.korvane("--download-run", str(entry["runId"]), out)
        self.assertEqual(0, p.returncode, p.stderr)
        played = replay_score(out)
        self.assertTrue(played["matches"])
        self.assertEqual(entry["score"], played["finalScore"])
        p = player.korvane("--download-run", "999999", out)
        self.assertEqual(2, p.returncode)
        self.assertIn("404", p.stderr)

    def test_the_boards_screen_watches_a_board_replay_to_its_recorded_score(self):
        server = start_server(self)
        player = Player(self, url(server))
        short = record_practice(player)
        p = player.korvane("--submit", short)
        self.assertEqual(0, p.returncode, p.stdout + p.stderr)
        # Someone ahead of us on the stage 1 board.
        other = Player(self, url(server), name="Ahead")
        p = other.korvane("--submit", os.path.join(ARGS.replays, "stage1.kvr"))
        self.assertEqual(0, p.returncode, p.stdout + p.stderr)
        entries = board(server, "stage1")
        self.assertEqual(["Ahead", "Tester"], [e["name"] for e in entries])
        ours = entries[1]

        # The game's own path, headless: B on the title, right to the stage 1
        # board, down to our entry, Z to watch it; the screen comes back.
        script = os.path.join(player.root, "boards.txt")
        with open(script, "w") as f:
            f.write("5 boards\n20 right\n40 down\n60 shot\n")
        p = player.sim("--server", url(server), "--player", "Tester", "--input", script,
                       "--frames", "1100", "--dump-at", "30,61,1100", "--online-wait", "5")
        self.assertEqual(0, p.returncode, p.stderr)
        dumps = [json.loads(line) for line in p.stdout.splitlines() if line.startswith("{")]
        self.assertEqual([30, 61, 1100], [d["frame"] for d in dumps], p.stderr)
        shown = dumps[0]
        self.assertEqual("Boards", shown["scene"])
        self.assertEqual("stage1", shown["boards"]["kind"])
        self.assertEqual("loaded", shown["boards"]["load"], shown["boards"])
        rows = shown["boards"]["rows"]
        self.assertEqual([(e["rank"], e["name"], e["score"], e["runId"]) for e in entries],
                         [(r["rank"], r["name"], r["score"], r["runId"]) for r in rows])
        self.assertEqual([False, True], [r["own"] for r in rows])
        self.assertEqual("Play", dumps[1]["scene"], "watching from the frame after the choice")
        self.assertEqual("Boards", dumps[2]["scene"], p.stderr)
        played = replay_score(short)["finalScore"]
        self.assertEqual(ours["score"], played)
        self.assertIn("korvane: watched run %d by Tester: final score %d (recorded %d)"
                      % (ours["runId"], played, played), p.stderr)
        self.assertNotIn("did not play as recorded", p.stderr)
        self.assert_token_secret(player, server)

    def test_a_token_the_server_does_not_know_registers_again(self):
        server = start_server(self)
        player = Player(self, url(server))
        stage1 = os.path.join(ARGS.replays, "stage1.kvr")
        self.assertEqual(0, player.korvane("--submit", stage1).returncode)
        first = player.token()
        # Another database: the kept token means nothing to the new server.
        server.stop()
        other = start_server(self)
        # Same address, so the kept token is tried first.
        with open(player.save("online-token")) as f:
            lines = f.read().splitlines()
        lines[0] = url(other)
        with open(player.save("online-token"), "w") as f:
            f.write("\n".join(lines) + "\n")
        os.chmod(player.save("online-token"), 0o644)
        player.set_server(url(other))
        p = player.korvane("--submit", stage1)
        self.assertEqual(0, p.returncode, p.stdout + p.stderr)
        self.assertIn("registering again", p.stderr)
        self.assertIn("was readable by others", p.stderr)
        self.assertNotEqual(first, player.token())
        self.assertNotIn(first, p.stdout + p.stderr)
        self.assert_token_secret(player, other)


def main():
    global ARGS, SCRATCH
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--game-bin", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--replays", required=True)
    ARGS, rest = parser.parse_known_args()
    for field in ("server", "game_bin", "sim", "game", "replays"):
        setattr(ARGS, field, os.path.abspath(getattr(ARGS, field)))
    SCRATCH = tempfile.mkdtemp(prefix="korvane-online-test-")
    try:
        unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
    finally:
        shutil.rmtree(SCRATCH, ignore_errors=True)


if __name__ == "__main__":
    main()
