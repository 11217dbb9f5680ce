#!/usr/bin/env python3
"""korvane-server --config: a settings file of the command line's options.

Starts real servers on 127.0.0.1 (port 0) with their settings in a file and
checks that they take effect, that the command line after --config wins,
and that every kind of bad file is refused with status 2 naming the file and
line, before any database is opened.
"""

import argparse
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_harness import ServerProcess, new_db_url  # noqa: E402


def write(path, text):
    with open(path, "w") as f:
        f.write(text)
    return path


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--game", required=True)
    a = parser.parse_args()
    failures = []

    with tempfile.TemporaryDirectory(prefix="korvane-config-") as scratch:
        db = new_db_url(scratch)
        # Everything from the file, in its own spelling: blanks around "=",
        # comments, blank lines and CRLF line ends.
        conf = write(os.path.join(scratch, "server.conf"),
                     "# the scratch server\n\n"
                     "port = 0\r\n"
                     "  bind=127.0.0.1\n"
                     "game = %s\n"
                     "workers = 3\n"
                     "db = %s\n" % (a.game, db))
        # The harness's own --port/--db come first: the file overrides them,
        # and the --workers after it overrides the file.
        server = ServerProcess(a.server, "sqlite:" + os.path.join(scratch, "unused.db"),
                               os.path.join(scratch, "server.log"),
                               args=["--config", conf, "--workers", "1"])
        with server:
            log = server.log_text()
            health = server.request("GET", "/healthz")
            if health.status != 200:
                failures.append("the configured server answered /healthz with %d" % health.status)
            if "1 verification worker," not in log:
                failures.append("--workers after --config did not win:\n" + log)
            if os.path.exists(os.path.join(scratch, "unused.db")):
                failures.append("the file's db did not replace the command line's before it")
            if not os.path.exists(db[len("sqlite:"):]) and db.startswith("sqlite:"):
                failures.append("the file's db %s was not opened" % db)

        # Refusals: (file text, words the message must hold after FILE:LINE).
        cases = [
            ("port = 0\nport 8080\n", ":2: \"port 8080\" is not \"option = value\""),
            ("--port = 0\n", ":1: \"--port = 0\" is not"),
            ("colour = blue\n", ":1: unknown option \"--colour\""),
            ("# ok\nworkers = many\n", ":2: --workers takes a whole number"),
            ("port =\n", ":1: port has no value"),
            ("config = /etc/other.conf\n", ":1: --config is for the command line only"),
            ("help\n", ":1: --help is for the command line only"),
            ("web = %s\n" % scratch, ":1: --web %s holds no index.html" % scratch),
        ]
        for i, (text, expected) in enumerate(cases):
            bad = write(os.path.join(scratch, "bad%d.conf" % i), text)
            r = subprocess.run([a.server, "--db", "sqlite:" + os.path.join(scratch, "never.db"),
                                "--config", bad], capture_output=True, text=True, timeout=30)
            if r.returncode != 2 or (bad + expected) not in r.stderr:
                failures.append("%r: status %d, stderr %r; wanted %r" %
                                (text, r.returncode, r.stderr, bad + expected))
        missing = os.path.join(scratch, "missing.conf")
        r = subprocess.run([a.server, "--config", missing], capture_output=True, text=True,
                           timeout=30)
        if r.returncode != 2 or ("--config " + missing + ": cannot read it") not in r.stderr:
            failures.append("a missing file: status %d, %r" % (r.returncode, r.stderr))
        if os.path.exists(os.path.join(scratch, "never.db")):
            failures.append("a refused settings file still opened the database")

    for f in failures:
        print("FAIL:", f)
    print("config: %d failure(s)" % len(failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
