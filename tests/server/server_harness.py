"""Starts and stops a real korvane-server for the server tests.

The server is started on 127.0.0.1 with `--port 0`; it says the port it got
on stderr ("korvane-server: listening on http://127.0.0.1:PORT"), which the
harness waits for (bounded), so two tests never race for a port.

Back end: `new_db_url(scratch)` gives a fresh, empty database for one test.
By default that is `sqlite:<scratch>/runs.db`. When the environment variable
KORVANE_SERVER_TEST_NEWDB holds a shell command, the command is run instead
and the last line it prints is the database URL (for PostgreSQL: a command
that creates a fresh database on a private server and prints
postgresql://...). The whole API suite then runs against that back end.

Python 3 standard library only.
"""

import http.client
import json
import os
import re
import signal
import subprocess
import time

LISTEN_LINE = re.compile(r"korvane-server: listening on http://127\.0\.0\.1:(\d+)")


def new_db_url(scratch):
    command = os.environ.get("KORVANE_SERVER_TEST_NEWDB", "").strip()
    if not command:
        return "sqlite:" + os.path.join(scratch, "runs.db")
    out = subprocess.run(command, shell=True, check=True, capture_output=True, text=True,
                         timeout=60).stdout.strip().splitlines()
    if not out:
        raise RuntimeError("KORVANE_SERVER_TEST_NEWDB printed no database URL")
    return out[-1].strip()


def backend_name(db_url):
    return "sqlite" if db_url.startswith("sqlite:") else "postgresql"


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # lower-case names
        self.body = body

    def json(self):
        import json
        return json.loads(self.body.decode("utf-8"))

    def __repr__(self):
        return "Response(%d, %r)" % (self.status, self.body[:200])


class ServerProcess:
    """One korvane-server process. Use as a context manager, or call
    start() and stop(); kill9() ends it as a crash would."""

    def __init__(self, binary, db_url, log_path, game=None, args=(), env=None):
        self.binary = binary
        self.db_url = db_url
        self.log_path = log_path
        self.game = game
        self.args = list(args)
        self.env = env
        self.proc = None
        self.port = None

    def command(self):
        cmd = [self.binary, "--port", "0", "--db", self.db_url]
        if self.game:
            cmd += ["--game", self.game]
        return cmd + self.args

    def start(self, timeout=30.0):
        env = dict(os.environ)
        if self.env:
            env.update(self.env)
        self._log = open(self.log_path, "ab")
        self._log_start = self._log.tell()
        self.proc = subprocess.Popen(self.command(), stdin=subprocess.DEVNULL,
                                     stdout=self._log, stderr=self._log, env=env)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise RuntimeError("korvane-server exited with %d at start:\n%s" %
                                   (self.proc.returncode, self.log_text()))
            m = LISTEN_LINE.search(self.log_text(since_start=True))
            if m:
                self.port = int(m.group(1))
                break
            time.sleep(0.05)
        else:
            self.stop()
            raise RuntimeError("korvane-server did not say its port within %.0f s:\n%s" %
                               (timeout, self.log_text()))
        while time.monotonic() < deadline:
            try:
                if self.request("GET", "/healthz").status == 200:
                    return self
            except OSError:
                pass
            time.sleep(0.05)
        self.stop()
        raise RuntimeError("korvane-server did not answer /healthz:\n" + self.log_text())

    def log_text(self, since_start=False):
        with open(self.log_path, "rb") as f:
            if since_start:
                f.seek(self._log_start)
            return f.read().decode("utf-8", "replace")

    def request(self, method, path, body=None, headers=None, timeout=30.0):
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            r = conn.getresponse()
            data = r.read()
            return Response(r.status, {k.lower(): v for k, v in r.getheaders()}, data)
        finally:
            conn.close()

    def stop(self, timeout=15.0):
        """SIGTERM, then SIGKILL if it lingers. Returns the exit status."""
        if self.proc is None:
            return None
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(timeout)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(timeout)
        self._log.close()
        status = self.proc.returncode
        self.proc = None
        return status

    def kill9(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGKILL)
            self.proc.wait(15)
        if self.proc is not None:
            self._log.close()
        self.proc = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()


def register(server, name="Ann"):
    """Registers a player; its answer holds playerId and token."""
    r = server.request("POST", "/api/v1/players", json.dumps({"name": name}),
                       {"Content-Type": "application/json"})
    assert r.status == 201, r
    return r.json()


def submit(server, token, data, timeout=30.0):
    """Uploads replay bytes with a player's token."""
    return server.request("POST", "/api/v1/runs", data,
                          {"Authorization": "Bearer " + token,
                           "Content-Type": "application/octet-stream"}, timeout=timeout)
