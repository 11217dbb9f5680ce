#!/usr/bin/env python3
"""Figures for korvane-server: verification throughput, board reads under a
paced load, and a bounded loopback load run. Prints figures; asserts nothing
about time (the tests check behaviour, this measures it).

  scripts/server-load.py verify [--replay FILE]...     re-play cost per core (by default a
                                                       full game, a stage, and the
                                                       worst replay of at most 256 KiB)
  scripts/server-load.py boards --db sqlite|postgresql  p99 of board reads
  scripts/server-load.py stream --db sqlite|postgresql  8 x 200 uploads + 50 readers

--db postgresql makes a fresh database on the server scripts/pg-scratch.sh
runs, so run it as `scripts/pg-scratch.sh -- scripts/server-load.py ...`.
Everything talks to 127.0.0.1 only; every server it starts is stopped.
"""

import argparse
import http.client
import json
import os
import random
import shutil
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests", "server"))
import replay_bytes  # noqa: E402
from run_variants import idle_runs  # noqa: E402
from server_harness import ServerProcess  # noqa: E402

KINDS = ("game", "stage1", "stage2", "stage3")
OPEN = ["--token-rate", "0", "--address-rate", "0"]


def percentile(values, p):
    if not values:
        return float("nan")
    s = sorted(values)
    return s[min(len(s) - 1, int(round(p / 100.0 * (len(s) - 1))))]


def new_db(kind, scratch):
    if kind == "sqlite":
        return "sqlite:" + os.path.join(scratch, "load.db")
    if not os.environ.get("KORVANE_PG_URL"):
        sys.exit("server-load.py: --db postgresql needs the server of scripts/pg-scratch.sh "
                 "(run: scripts/pg-scratch.sh -- scripts/server-load.py ...)")
    out = subprocess.run([os.path.join(ROOT, "scripts", "pg-newdb.sh")], check=True,
                         capture_output=True, text=True, timeout=60).stdout.split()
    return out[-1]


class Client:
    """One keep-alive connection to the server, reopened after an error."""

    def __init__(self, port, timeout=30.0):
        self.port = port
        self.timeout = timeout
        self.conn = None

    def request(self, method, path, body=None, headers=None):
        for attempt in (1, 2):
            if self.conn is None:
                self.conn = http.client.HTTPConnection("127.0.0.1", self.port,
                                                       timeout=self.timeout)
            try:
                self.conn.request(method, path, body=body, headers=headers or {})
                r = self.conn.getresponse()
                return r.status, {k.lower(): v for k, v in r.getheaders()}, r.read()
            except (OSError, http.client.HTTPException):
                self.conn.close()
                self.conn = None
                if attempt == 2:
                    raise
        raise AssertionError("unreachable")


# ---------------------------------------------------------------- verify

def worst_case_replay(a, scratch):
    """The costliest replay per byte: at most 256 KiB with a key change in
    every frame (shot down, shot up, ...) after a full game's start, which
    korvane-sim records here so that it carries this game's version and data."""
    script = os.path.join(scratch, "none.txt")
    idle = os.path.join(scratch, "idle.kvr")
    open(script, "w").close()
    subprocess.run([a.sim, "--game", a.game, "--start", "--seed", "5", "--frames", "200",
                    "--input", script, "--record", idle], check=True, capture_output=True,
                   timeout=300)
    with open(idle, "rb") as f:
        data = replay_bytes.most_key_changes(f.read(), 0, 1 << 4)
    path = os.path.join(scratch, "most-key-changes.kvr")
    with open(path, "wb") as f:
        f.write(data)
    return path


def cmd_verify(a):
    scratch = tempfile.mkdtemp(prefix="korvane-verify-load-")
    try:
        replays = a.replay or [os.path.join(ROOT, "bench", "replays", "game-seed1.kvr"),
                               os.path.join(ROOT, "tests", "replays", "stage1.kvr"),
                               worst_case_replay(a, scratch)]
        verify_replays(a, replays)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def verify_replays(a, replays):
    print("# verification: korvane-server --verify-child, the process each worker runs per run;")
    print("# CPU time (user + system) of the child, so figures are per core")
    first = None
    for path in replays:
        with open(path, "rb") as f:
            data = f.read()
        frames = replay_bytes.parse(data)["frames"]
        cpu = []
        wall = []
        for _ in range(a.repeat):
            start = time.monotonic()
            p = subprocess.Popen([a.server, "--verify-child", a.game, "120"],
                                 stdin=subprocess.PIPE, stdout=subprocess.PIPE)
            p.stdin.write(data)
            p.stdin.close()
            out = p.stdout.read()
            _, status, usage = os.wait4(p.pid, 0)
            p.returncode = os.waitstatus_to_exitcode(status)
            wall.append(time.monotonic() - start)
            cpu.append(usage.ru_utime + usage.ru_stime)
            judgement = json.loads(out.decode().strip().splitlines()[-1])
            if not judgement.get("accepted"):
                sys.exit("server-load.py: %s was not accepted: %s" % (path, judgement))
        c = min(cpu)
        first = first or c
        print("%s: %d bytes, %d frames, %s; best of %d: %.3f s CPU (%.3f s wall); "
              "%.0f frames/s per core, %.2f replays/s per core; %.2f x the first"
              % (os.path.basename(path), len(data), frames, judgement["ending"], a.repeat, c,
                 min(wall), frames / c, 1.0 / c, c / first))
    print("# load average now: %.1f %.1f %.1f" % os.getloadavg())


# ---------------------------------------------------------------- boards

def seed_boards(db, runs, players):
    """`runs` accepted runs of `players` players over the last four weeks,
    written straight into the schema the server made, with the boards'
    best-run rows derived from them as the server keeps them."""
    now_ms = int(time.time() * 1000)
    day = 86400000
    week_of = "((r.submitted_at / %d) - ((r.submitted_at / %d) + 3) %% 7) * %d" % (day, day, day)
    best = """
      INSERT INTO board_best(kind, period_start, player_id, run_id, score, submitted_at)
      SELECT kind, period_start, player_id, id, score, submitted_at FROM (
        SELECT r.kind, 0 AS period_start, r.player_id, r.id, r.score, r.submitted_at,
               row_number() OVER (PARTITION BY r.kind, r.player_id
                                  ORDER BY r.score DESC, r.submitted_at, r.id) AS n
        FROM runs r WHERE r.status = 1
        UNION ALL
        SELECT r.kind, {week} AS period_start, r.player_id, r.id, r.score, r.submitted_at,
               row_number() OVER (PARTITION BY r.kind, r.player_id, {week}
                                  ORDER BY r.score DESC, r.submitted_at, r.id) AS n
        FROM runs r WHERE r.status = 1) AS ranked
      WHERE n = 1""".format(week=week_of)
    if db.startswith("sqlite:"):
        c = sqlite3.connect(db[len("sqlite:"):])
        with c:
            c.executemany("INSERT INTO players(id, name, token_hash, created_at) VALUES (?,?,?,?)",
                          ((i, "P%d" % i, "seed%060d" % i, now_ms) for i in range(1, players + 1)))
            rng = random.Random(1)

            def rows():
                for i in range(1, runs + 1):
                    t = now_ms - rng.randrange(28 * day)
                    s = rng.randrange(1, 1000000)
                    yield (i, 1 + (i - 1) % players, KINDS[i % 4], "%064x" % i, b"seeded", s,
                           1000, t, 1, "", s, "quit", t)
            c.executemany("INSERT INTO runs(id, player_id, kind, digest, replay, claimed_score, "
                          "frames, submitted_at, status, reason, score, ending, verified_at) "
                          "VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)", rows())
            c.execute(best)
        c.execute("ANALYZE")
        c.close()
        return
    sql = """
      INSERT INTO players(name, token_hash, created_at)
        SELECT 'P' || i, 'seed' || lpad(i::text, 60, '0'), {now} FROM generate_series(1, {players}) i;
      INSERT INTO runs(player_id, kind, digest, replay, claimed_score, frames, submitted_at,
                       status, reason, score, ending, verified_at)
        SELECT 1 + (i - 1) % {players}, (ARRAY['game','stage1','stage2','stage3'])[1 + i % 4],
               lpad(to_hex(i), 64, '0'), 'seeded'::bytea, s, 1000, t, 1, '', s, 'quit', t
        FROM (SELECT i, 1 + (random() * 999998)::bigint AS s,
                     {now} - (random() * {span})::bigint AS t
              FROM generate_series(1, {runs}) i) g;
      {best};
    """.format(now=now_ms, players=players, runs=runs, span=28 * day - 1, best=best)
    subprocess.run(["psql", db, "-v", "ON_ERROR_STOP=1", "-q", "-c", sql], check=True,
                   timeout=600)
    # As autovacuum would before long: statistics, and the visibility map
    # that lets a rank be counted from the index alone.
    subprocess.run(["psql", db, "-v", "ON_ERROR_STOP=1", "-q", "-c", "VACUUM ANALYZE"],
                   check=True, timeout=600)


def paced_reads(port, rate, seconds, players, around_share, threads=16):
    """Board reads at `rate` a second, each sent at its planned time by one of
    `threads` keep-alive clients; latency from sending to the whole answer."""
    total = int(rate * seconds)
    start = time.monotonic() + 0.5
    lock = threading.Lock()
    next_index = [0]
    latencies = []
    late = []
    failures = []
    rng = random.Random(7)
    queries = []
    for i in range(total):
        kind = KINDS[i % 4]
        r = rng.random()
        if r < around_share:
            queries.append("/api/v1/boards/%s?limit=10&around=%d" % (kind, rng.randrange(1, players + 1)))
        elif r < (1 + around_share) / 2:
            queries.append("/api/v1/boards/%s?limit=10" % kind)
        else:
            queries.append("/api/v1/boards/%s?period=week&limit=10" % kind)

    def worker():
        client = Client(port)
        while True:
            with lock:
                i = next_index[0]
                next_index[0] += 1
            if i >= total:
                return
            due = start + i / rate
            wait = due - time.monotonic()
            if wait > 0:
                time.sleep(wait)
            sent = time.monotonic()
            try:
                status, _, body = client.request("GET", queries[i])
            except Exception as e:  # noqa: BLE001 - counted as a failure
                failures.append(str(e))
                continue
            done = time.monotonic()
            with lock:
                latencies.append((done - sent) * 1000)
                late.append(max(0.0, sent - due) * 1000)
                if status != 200:
                    failures.append("status %d" % status)

    ts = [threading.Thread(target=worker) for _ in range(threads)]
    for t in ts:
        t.start()
    for t in ts:
        t.join()
    elapsed = time.monotonic() - start
    return latencies, late, failures, elapsed


def cpu_seconds(pids):
    """User and system CPU seconds the processes `pids` have used so far."""
    tick = os.sysconf("SC_CLK_TCK")
    total = 0
    for pid in pids:
        try:
            with open("/proc/%d/stat" % pid) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            total += int(fields[11]) + int(fields[12])
        except OSError:
            pass  # ended meanwhile
    return total / tick


def database_pids(db):
    """The PostgreSQL server's processes (the postmaster's children), found
    from the parent of one backend; none for SQLite, which runs inside the
    server."""
    if db.startswith("sqlite:"):
        return []
    # The postmaster's pid from its pid file: the backend psql talked to is
    # gone by the time /proc could be read for its parent.
    folder = subprocess.run(["psql", db, "-Atc", "SHOW data_directory"], check=True,
                            capture_output=True, text=True, timeout=30).stdout.strip()
    with open(os.path.join(folder, "postmaster.pid")) as f:
        parent = int(f.readline())
    pids = []
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/status" % entry) as f:
                    if any(line.startswith("PPid:") and int(line.split()[1]) == parent
                           for line in f):
                        pids.append(int(entry))
            except OSError:
                pass
    return pids


def cmd_boards(a):
    scratch = tempfile.mkdtemp(prefix="korvane-load-")
    try:
        db = new_db(a.db, scratch)
        log = os.path.join(scratch, "server.log")
        # The server makes the schema; then the runs go straight in.
        with ServerProcess(a.server, db, log, game=a.game, args=["--workers", "0"]):
            pass
        t = time.monotonic()
        seed_boards(db, a.runs, a.players)
        print("# %s: seeded %d accepted runs of %d players in %.1f s"
              % (a.db, a.runs, a.players, time.monotonic() - t))
        with ServerProcess(a.server, db, log, game=a.game, args=["--workers", "0"] + OPEN) as s:
            paced_reads(s.port, a.rate, 2, a.players, a.around)  # warm-up, not counted
            pids = database_pids(db)
            server_cpu, db_cpu = cpu_seconds([s.proc.pid]), cpu_seconds(pids)
            load = os.getloadavg()[0]
            lat, late, failures, elapsed = paced_reads(s.port, a.rate, a.seconds, a.players,
                                                        a.around)
            server_cpu = cpu_seconds([s.proc.pid]) - server_cpu
            db_cpu = cpu_seconds(pids) - db_cpu
        print("%s: %d board reads (%.0f%% around a player, the rest top 10 of all time or "
              "the week) in %.1f s (%.0f/s), %d failed; latency ms p50 %.2f p90 %.2f "
              "p99 %.2f max %.2f; sent late by p99 %.2f ms"
              % (a.db, len(lat), a.around * 100, elapsed, len(lat) / elapsed, len(failures),
                 percentile(lat, 50), percentile(lat, 90), percentile(lat, 99), max(lat),
                 percentile(late, 99)))
        print("%s: CPU per read: server %.3f ms, database %.3f ms; machine load average %.1f "
              "before, %.1f after, on %d cores"
              % (a.db, server_cpu * 1000 / len(lat), db_cpu * 1000 / len(lat), load,
                 os.getloadavg()[0], os.cpu_count()))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


# ---------------------------------------------------------------- stream

def record_idle(a, scratch, frames):
    game = os.path.join(scratch, "game")
    shutil.copytree(a.game, game, symlinks=True, ignore=shutil.ignore_patterns("save"))
    script = os.path.join(scratch, "idle.txt")
    open(script, "w").close()
    out = os.path.join(scratch, "idle.kvr")
    subprocess.run([a.sim, "--game", game, "--practice", "1", "--seed", "1", "--frames",
                    str(frames), "--input", script, "--record", out], check=True,
                   capture_output=True, timeout=300)
    with open(out, "rb") as f:
        return f.read()


def cmd_stream(a):
    scratch = tempfile.mkdtemp(prefix="korvane-load-")
    try:
        idle = record_idle(a, scratch, a.frames)
        db = new_db(a.db, scratch)
        log = os.path.join(scratch, "server.log")
        args = OPEN + ["--queue", str(a.queue)]
        if a.workers:
            args += ["--workers", str(a.workers)]
        with ServerProcess(a.server, db, log, game=a.game, args=args) as s:
            run_stream(a, s, idle)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def run_stream(a, s, idle):
    # Distinct runs for every client; one in ten claims a score it did not make.
    work = []
    for c in range(a.clients):
        work.append(idle_runs(idle, a.submissions, forged_every=10,
                              first_seed=100000 + c * a.submissions))
    sent = a.clients * a.submissions
    expected_accepted = sum(1 for runs in work for _, valid in runs if valid)
    results = [dict(acked={}, busy=0, errors=0, unsent=0) for _ in range(a.clients)]
    stop_readers = threading.Event()
    read_lat = []
    read_fail = [0]
    lock = threading.Lock()
    deadline = time.monotonic() + a.max_seconds

    def client(c):
        api = Client(s.port)
        _, _, body = api.request("POST", "/api/v1/players", json.dumps({"name": "Load%d" % c}),
                                 {"Content-Type": "application/json"})
        token = json.loads(body)["token"]
        res = results[c]
        for i, (data, _) in enumerate(work[c]):
            for attempt in range(200):
                if time.monotonic() > deadline:
                    break
                try:
                    status, headers, body = api.request(
                        "POST", "/api/v1/runs", data,
                        {"Authorization": "Bearer " + token,
                         "Content-Type": "application/octet-stream"})
                except Exception:  # noqa: BLE001 - counted, then tried again
                    res["errors"] += 1
                    time.sleep(0.5)
                    continue
                if status in (200, 202):
                    res["acked"][i] = json.loads(body)["runId"]
                    break
                if status in (429, 503):
                    res["busy"] += 1
                    time.sleep(min(5.0, float(headers.get("retry-after", "1"))))
                    continue
                res["errors"] += 1
                break
            if i not in res["acked"]:
                res["unsent"] += 1

    def reader(n):
        api = Client(s.port)
        rng = random.Random(n)
        while not stop_readers.is_set() and time.monotonic() < deadline:
            kind = rng.choice(KINDS)
            t = time.monotonic()
            try:
                status, _, _ = api.request("GET", "/api/v1/boards/%s?limit=10" % kind)
            except Exception:  # noqa: BLE001 - counted
                status = 0
            with lock:
                read_lat.append((time.monotonic() - t) * 1000)
                if status != 200:
                    read_fail[0] += 1
            time.sleep(rng.uniform(0.05, 0.25))

    t0 = time.monotonic()
    readers = [threading.Thread(target=reader, args=(n,)) for n in range(a.readers)]
    clients = [threading.Thread(target=client, args=(c,)) for c in range(a.clients)]
    for t in readers + clients:
        t.start()
    for t in clients:
        t.join()
    uploaded = time.monotonic() - t0
    # Every acknowledged run verified, while the readers go on reading.
    ids = [run_id for r in results for run_id in r["acked"].values()]
    statuses = {}
    api = Client(s.port)
    left = set(ids)
    while left and time.monotonic() < deadline:
        for run_id in sorted(left):
            status, _, body = api.request("GET", "/api/v1/runs/%d" % run_id)
            if status == 200 and json.loads(body)["status"] != "pending":
                statuses[run_id] = json.loads(body)["status"]
                left.discard(run_id)
        if left:
            time.sleep(1)
    verified = time.monotonic() - t0
    stop_readers.set()
    for t in readers:
        t.join()
    # Nothing lost: every acknowledged run is stored with the bytes sent.
    lost = len(left)
    for c, r in enumerate(results):
        for i, run_id in r["acked"].items():
            status, _, body = api.request("GET", "/api/v1/runs/%d/replay" % run_id)
            if status != 200 or body != work[c][i][0]:
                lost += 1
    accepted = sum(1 for v in statuses.values() if v == "accepted")
    rejected = sum(1 for v in statuses.values() if v == "rejected")
    unsent = sum(r["unsent"] for r in results)
    print("stream on %s: %d clients x %d submissions = %d sent, %d acknowledged, %d not sent "
          "in time; %d busy answers (429/503) retried, %d errors"
          % (a.db, a.clients, a.submissions, sent, len(ids), unsent,
             sum(r["busy"] for r in results), sum(r["errors"] for r in results)))
    print("verdicts: %d accepted (of %d valid sent), %d rejected (of %d forged sent), "
          "%d still pending; lost: %d"
          % (accepted, expected_accepted, rejected, sent - expected_accepted, len(left), lost))
    print("uploads took %.1f s, verification done after %.1f s (%.1f runs/s); %d board reads "
          "by %d readers meanwhile, %d failed, latency ms p50 %.2f p99 %.2f"
          % (uploaded, verified, len(statuses) / verified, len(read_lat), a.readers,
             read_fail[0], percentile(read_lat, 50), percentile(read_lat, 99)))
    if lost or left or unsent or accepted != expected_accepted:
        sys.exit(1)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("--server", default=os.path.join(ROOT, "build", "server", "korvane-server"))
    p.add_argument("--game", default=os.path.join(ROOT, "build", "game"))
    p.add_argument("--sim", default=os.path.join(ROOT, "build", "tools", "sim", "korvane-sim"))
    sub = p.add_subparsers(dest="command", required=True)
    v = sub.add_parser("verify")
    v.add_argument("--replay", action="append")
    v.add_argument("--repeat", type=int, default=5)
    b = sub.add_parser("boards")
    b.add_argument("--db", choices=("sqlite", "postgresql"), default="sqlite")
    b.add_argument("--runs", type=int, default=100000)
    # Not a multiple of four, so that every player has runs of every kind.
    b.add_argument("--players", type=int, default=24999)
    b.add_argument("--rate", type=float, default=200)
    b.add_argument("--seconds", type=float, default=30)
    b.add_argument("--around", type=float, default=0.0,
                   help="share of reads centred on a random player (0..1)")
    st = sub.add_parser("stream")
    st.add_argument("--db", choices=("sqlite", "postgresql"), default="sqlite")
    st.add_argument("--clients", type=int, default=8)
    st.add_argument("--submissions", type=int, default=200)
    st.add_argument("--readers", type=int, default=50)
    st.add_argument("--frames", type=int, default=120, help="length of each uploaded run")
    st.add_argument("--workers", type=int, default=0, help="0: the server's default")
    st.add_argument("--queue", type=int, default=1000)
    st.add_argument("--max-seconds", type=float, default=1800)
    a = p.parse_args()
    {"verify": cmd_verify, "boards": cmd_boards, "stream": cmd_stream}[a.command](a)


if __name__ == "__main__":
    main()
