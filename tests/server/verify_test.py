"""How korvane-server's workers verify runs, against real server processes:
fairness between players, the per-player CPU cap, the server's own faults
(which never decide a run), and children that die with their server.

  python3 verify_test.py --server BIN --sim SIM --game DIR [unittest args]

SQLite by default; with KORVANE_SERVER_TEST_NEWDB set (server_harness.py)
on that back end. Only 127.0.0.1; every process started is stopped.
"""

import argparse
import os
import re
import shutil
import signal
import socket
import stat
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
REPLAYS = {}
SHOT = 1 << 4
VERDICT_LINE = re.compile(r"korvane-server: run (\d+) (accepted|rejected)")


def record(name, args, frames, keys):
    script = os.path.join(SCRATCH, name + ".txt")
    with open(script, "w") as f:
        if keys:
            f.write("1-%d %s\n" % (frames, keys))
    out = os.path.join(SCRATCH, name + ".kvr")
    subprocess.run([ARGS.sim, "--game", ARGS.game] + args +
                   ["--frames", str(frames), "--input", script, "--record", out],
                   check=True, capture_output=True, timeout=120)
    with open(out, "rb") as f:
        REPLAYS[name] = f.read()


def worst(seed):
    """A replay of at most 256 KiB with a key change in every frame: the
    costliest input to play back per byte. Each seed is another run."""
    idle = replay_bytes.parse(REPLAYS["idle"])
    assert idle["score"] == 0
    data = replay_bytes.most_key_changes(REPLAYS["idle"], 0, SHOT)
    body = bytearray(data[:-4])
    body[idle["_fp_at"] + 8:idle["_fp_at"] + 12] = seed.to_bytes(4, "little")
    return replay_bytes._seal(body)


def setUpModule():
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="korvane-verify-test-")
    record("idle", ["--start", "--seed", "5"], 200, "")
    record("short", ["--practice", "2", "--seed", "9"], 300, "shot")
    record("short2", ["--practice", "3", "--seed", "8"], 240, "shot")


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def server_for(test, db=None, args=(), env=None, name="server"):
    log = os.path.join(SCRATCH, "%s-%s.log" % (test.id().split(".")[-1], name))
    db = db or new_db_url(tempfile.mkdtemp(dir=SCRATCH))
    server = ServerProcess(ARGS.server, db, log, game=ARGS.game, args=list(args), env=env)
    server.start()
    test.addCleanup(server.stop)
    return server


def upload(server, token, data):
    r = submit(server, token, data)
    assert r.status == 202, r
    return r.json()["runId"]


def status_of(server, run_id):
    r = server.request("GET", "/api/v1/runs/%d" % run_id)
    assert r.status == 200, r
    return r.json()


def wait_for(what, check, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(0.05)
    raise AssertionError("not within %d s: %s" % (seconds, what))


def wait_verified(server, run_id, seconds=120):
    return wait_for("run %d verified" % run_id,
                    lambda: (lambda j: j if j["status"] != "pending" else None)(
                        status_of(server, run_id)), seconds)


def metric(server, name):
    text = server.request("GET", "/metrics").body.decode()
    m = re.search(r"^%s (\d+)$" % re.escape(name), text, re.M)
    assert m, "no %s in /metrics:\n%s" % (name, text)
    return int(m.group(1))


def verdict_order(server):
    return [int(m.group(1)) for m in VERDICT_LINE.finditer(server.log_text())]


def verifier_script(body):
    """A stand-in verifier (the test-only KORVANE_SERVER_TEST_VERIFIER)."""
    path = os.path.join(tempfile.mkdtemp(dir=SCRATCH), "verifier.sh")
    with open(path, "w") as f:
        f.write("#!/bin/sh\n" + body + "\n")
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR)
    return path


def verify_children(parent_pid):
    """Processes running --verify-child on behalf of `parent_pid` (the last
    argument a server gives its children), wherever they were re-parented."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/cmdline" % entry, "rb") as f:
                argv = f.read().split(b"\0")
            with open("/proc/%s/stat" % entry) as f:
                state = f.read().rsplit(")", 1)[1].split()[0]
        except OSError:
            continue
        if b"--verify-child" in argv and argv[-2:-1] == [str(parent_pid).encode()] \
                and state != "Z":
            found.append(int(entry))
    return found


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Fairness(unittest.TestCase):
    def test_one_players_heavy_uploads_hold_another_back_by_one_verification_at_most(self):
        s = server_for(self, args=["--workers", "1", "--token-rate", "0"])
        heavy = register(s, "Heavy")
        light = register(s, "Light")
        sent = time.monotonic()
        heavy_runs = [upload(s, heavy["token"], worst(100 + i)) for i in range(3)]
        uploaded = time.monotonic()
        light_run = upload(s, light["token"], REPLAYS["short"])
        wait_verified(s, light_run)
        waited = time.monotonic() - uploaded
        for run in heavy_runs:
            wait_verified(s, run)
        done = time.monotonic() - sent
        order = verdict_order(s)
        print("\nfairness: an honest short run behind three worst-case uploads (%d bytes each) "
              "of another player: verdict %.2f s after its upload (goal 2 s); all four done "
              "in %.2f s" % (len(worst(100)), waited, done))
        # At most the heavy run being verified when it arrived goes first.
        self.assertLess(order.index(light_run), order.index(heavy_runs[2]), order)
        self.assertLessEqual(order.index(light_run), 1, order)

    def test_a_player_over_the_cpu_cap_waits_pending_until_their_hour_has_passed(self):
        s = server_for(self, args=["--workers", "1", "--token-rate", "0",
                                   "--player-cpu-per-hour", "1"])
        heavy = register(s, "Heavy")
        light = register(s, "Light")
        heavy_runs = [upload(s, heavy["token"], worst(200 + i)) for i in range(5)]
        wait_verified(s, heavy_runs[0])
        light_runs = [upload(s, light["token"], REPLAYS[n]) for n in ("short", "short2")]
        for run in light_runs:
            wait_verified(s, run)
        # Each worst-case run takes a good part of a second of CPU: five
        # cannot fit in one second, and the ones past it wait, not fail.
        waiting = [r for r in heavy_runs if status_of(s, r)["status"] == "pending"]
        self.assertTrue(waiting, "every run of a player over the cap was verified")
        self.assertEqual(waiting, heavy_runs[len(heavy_runs) - len(waiting):])
        time.sleep(1.5)
        self.assertEqual([status_of(s, r)["status"] for r in waiting], ["pending"] * len(waiting))
        db = s.db_url
        s.stop()
        later = server_for(self, db=db, name="an-hour-later",
                           args=["--workers", "1", "--player-cpu-per-hour", "1",
                                 "--clock-offset", "3700"])
        wait_verified(later, waiting[0])


class ServerFaults(unittest.TestCase):
    # Each case differs only in the verifier that fails and whether its
    # failure counts against the run (a verifier that died on it).
    CASES = [
        ("missing verifier", None, False),
        ("verifier cannot start", "exit 3", False),
        ("verifier killed by a signal", "kill -SEGV $$", True),
        ("verifier says nothing readable", "echo not a verdict", True),
    ]

    def test_a_fault_of_the_servers_leaves_the_run_pending_and_counted(self):
        for name, body, crash in self.CASES:
            with self.subTest(name):
                verifier = (os.path.join(SCRATCH, "no-such-verifier") if body is None
                            else verifier_script(body))
                env = {"KORVANE_SERVER_TEST_VERIFIER": verifier,
                       "KORVANE_SERVER_TEST_FIRST_RETRY_MS": "50"}
                s = server_for(self, args=["--workers", "1"], env=env,
                               name=name.replace(" ", "-"))
                player = register(s, "Ann")
                run = upload(s, player["token"], REPLAYS["short"])
                # 50, 100, 200, 400 ms apart: five tries within some 2 s; a
                # fifth crash sets the run aside.
                wait_for("five faults", lambda: metric(s, "korvane_verify_faults_total") >= 5, 30)
                self.assertEqual(status_of(s, run)["status"], "pending")
                self.assertEqual(metric(s, "korvane_runs_set_aside"), 1 if crash else 0)
                self.assertIn("run %d stays pending after a fault of the server's" % run,
                              s.log_text())
                self.assertEqual("run %d is set aside for the operator" % run in s.log_text(),
                                 crash)
                db = s.db_url
                s.stop()
                # The verifier restored: a run it never died on is verified;
                # one set aside waits for the operator, still pending.
                restored = server_for(self, db=db, args=["--workers", "1"],
                                      name=name.replace(" ", "-") + "-restored")
                if not crash:
                    self.assertEqual(wait_verified(restored, run, 60)["status"], "accepted")
                else:
                    other = register(restored, "Bea")
                    wait_verified(restored, upload(restored, other["token"], REPLAYS["short2"]))
                    self.assertEqual(status_of(restored, run)["status"], "pending")
                    self.assertEqual(metric(restored, "korvane_runs_set_aside"), 1)
                restored.stop()


class Children(unittest.TestCase):
    def test_a_killed_server_leaves_no_verifier_and_restarts_on_its_port(self):
        port = free_port()
        s = server_for(self, args=["--workers", "1", "--port", str(port), "--token-rate", "0"])
        player = register(s, "Ann")
        runs = [upload(s, player["token"], worst(300 + i)) for i in range(4)]
        pid = s.proc.pid
        child = wait_for("a verifier running", lambda: verify_children(pid), 60)[0]
        # Stopped, it can neither finish its run before the kill nor close
        # what it holds; SIGKILL still ends a stopped process.
        os.kill(child, signal.SIGSTOP)
        self.addCleanup(lambda: [os.kill(c, signal.SIGKILL) for c in verify_children(pid)])
        held = {fd: os.readlink("/proc/%d/fd/%s" % (child, fd))
                for fd in os.listdir("/proc/%d/fd" % child)}
        self.assertEqual([fd for fd, what in held.items() if what.startswith("socket:")], [],
                         held)
        self.assertTrue(held["0"].startswith("pipe:") and held["1"].startswith("pipe:"), held)
        s.kill9()
        wait_for("the verifier gone with its server", lambda: not verify_children(pid), 5)
        again = server_for(self, db=s.db_url, args=["--workers", "1", "--port", str(port)],
                           name="restarted")
        self.assertEqual(again.port, port)
        for run in runs:
            self.assertIn(wait_verified(again, run)["status"], ("accepted", "rejected"))

    def test_a_stopped_server_ends_its_verifier_at_once_and_the_run_stays_pending(self):
        hang = verifier_script("exec python3 -c 'import time; time.sleep(600)' \"$@\"")
        s = server_for(self, args=["--workers", "1", "--cpu-seconds", "60"],
                       env={"KORVANE_SERVER_TEST_VERIFIER": hang})
        player = register(s, "Ann")
        run = upload(s, player["token"], REPLAYS["short"])
        pid = s.proc.pid
        wait_for("the verifier running", lambda: verify_children(pid), 30)
        start = time.monotonic()
        s.proc.send_signal(signal.SIGTERM)
        s.proc.wait(30)
        stopped_in = time.monotonic() - start
        self.assertLess(stopped_in, 10, "the server waited for its verifier")
        self.assertEqual(verify_children(pid), [])
        s.stop()
        restored = server_for(self, db=s.db_url, args=["--workers", "1"], name="restored")
        self.assertEqual(wait_verified(restored, run)["status"], "accepted")


def main():
    global ARGS
    p = argparse.ArgumentParser()
    p.add_argument("--server", required=True)
    p.add_argument("--sim", required=True)
    p.add_argument("--game", required=True)
    ARGS, rest = p.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
