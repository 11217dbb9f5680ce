"""The score server's HTTP transport against a real korvane-server process:
connections that stall, caps on connections, deadlines, request framing,
X-Forwarded-For, and one server per port.

  python3 http_test.py --server BIN --game DIR [unittest args]

Every connection is made on 127.0.0.x; the server listens on 127.0.0.1.
"""

import argparse
import gzip
import http.client
import os
import resource
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_harness import ServerProcess, new_db_url  # noqa: E402

ARGS = None
SCRATCH = None

# The server's deadlines (http_server.h), with room for a busy machine.
IDLE_S = 5
HEADER_S = 10
SLACK_S = 4


def setUpModule():
    global SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="korvane-http-test-")
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if soft < min(hard, 4096):
        resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def start_server(test, *args, name="server"):
    log = os.path.join(SCRATCH, "%s-%s.log" % (test.id().split(".")[-1], name))
    db = new_db_url(tempfile.mkdtemp(dir=SCRATCH))
    server = ServerProcess(ARGS.server, db, log, game=ARGS.game,
                           args=["--workers", "0"] + list(args)).start()
    test.addCleanup(server.stop)
    return server


def connect(server, source="127.0.0.1", timeout=10.0):
    s = socket.create_connection(("127.0.0.1", server.port), timeout=timeout,
                                 source_address=(source, 0))
    return s


def get(server, path, source="127.0.0.1", headers=None, timeout=10.0):
    conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=timeout,
                                      source_address=(source, 0))
    try:
        conn.request("GET", path, headers=headers or {})
        r = conn.getresponse()
        return r.status, r.read()
    finally:
        conn.close()


def read_answers(sock, count, head=False, timeout=10.0):
    """Reads up to `count` HTTP answers off a raw socket; returns
    [(status, headers, body)] and whether the server then closed. `head`:
    the first answer is to a HEAD request and has no body."""
    sock.settimeout(timeout)
    data = b""
    answers = []
    closed = False

    def more():
        nonlocal data, closed
        chunk = sock.recv(65536)
        if not chunk:
            closed = True
        data += chunk

    try:
        while len(answers) < count and not closed:
            end = data.find(b"\r\n\r\n")
            if end < 0:
                more()
                continue
            lines = data[:end].decode("latin-1").split("\r\n")
            status = int(lines[0].split(" ")[1])
            headers = {}
            for line in lines[1:]:
                k, _, v = line.partition(":")
                headers[k.strip().lower()] = v.strip()
            length = 0 if head and not answers else int(headers.get("content-length", "0"))
            while len(data) < end + 4 + length and not closed:
                more()
            answers.append((status, headers, data[end + 4:end + 4 + length]))
            data = data[end + 4 + length:]
        if not closed and len(answers) == count and headers.get("connection") == "close":
            while not closed:
                more()
    except (ConnectionResetError, socket.timeout):
        pass
    return answers, closed


class Stalls(unittest.TestCase):
    """Connections that hold the server without asking anything."""

    def test_slow_and_idle_connections_do_not_delay_a_well_behaved_client(self):
        # Per case: the server's options and where the well-behaved client
        # comes from. With the default cap per address the 600 connections
        # from 127.0.0.1 close their own oldest to make room, the client's
        # among them when it shares their address; with the cap raised every
        # one of them stays open.
        cases = [([], "127.0.0.1"), ([], "127.0.0.2"),
                 (["--address-connections", "1000"], "127.0.0.1")]
        for args, source in cases:
            with self.subTest(args=args):
                server = start_server(self, *args, name="stall-%s-%d" % (source, len(args)))
                slow = [connect(server) for _ in range(300)]
                idle = [connect(server) for _ in range(300)]
                stop = threading.Event()

                def drip():
                    # One header byte a second on every slow connection.
                    while not stop.is_set():
                        for s in slow:
                            try:
                                s.send(b"G")
                            except OSError:
                                pass
                        stop.wait(1.0)

                dripper = threading.Thread(target=drip)
                dripper.start()
                try:
                    time.sleep(1.5)
                    worst = 0.0
                    for _ in range(8):
                        for path in ("/healthz", "/api/v1/boards/game?limit=10"):
                            start = time.monotonic()
                            status, _ = get(server, path, source=source, timeout=20)
                            worst = max(worst, time.monotonic() - start)
                            self.assertEqual(status, 200, path)
                        time.sleep(0.25)
                    # A server that gives each connection a thread of a pool
                    # waits here until the holders' deadlines pass: tens of
                    # seconds. The bound leaves room for a busy machine; the
                    # figures come from scripts/server-stall.py.
                    self.assertLess(worst, 3.0)
                finally:
                    stop.set()
                    dripper.join()
                    for s in slow + idle:
                        s.close()

    def test_silent_and_slow_connections_are_closed_by_their_deadlines(self):
        server = start_server(self)
        # (what, the bytes sent once a second, the answer, seconds at least, at most)
        cases = [
            ("silent", [], None, IDLE_S - 1, IDLE_S + SLACK_S),
            ("slow header", [b"GET /healthz HTTP/1.1\r\n"[i:i + 1] for i in range(24)] +
             [b"H"] * 40, 408, HEADER_S - 1, HEADER_S + SLACK_S),
        ]
        results = {}

        def run(what, drips):
            s = connect(server, source="127.0.0.3")
            start = time.monotonic()
            s.settimeout(0.2)
            got = b""
            try:
                for byte in drips + [b""] * 60:
                    if byte:
                        try:
                            s.send(byte)
                        except OSError:
                            break
                    deadline = time.monotonic() + 1.0
                    while time.monotonic() < deadline:
                        try:
                            chunk = s.recv(4096)
                        except socket.timeout:
                            continue
                        except ConnectionResetError:
                            chunk = b""
                        if not chunk:
                            results[what] = (got, time.monotonic() - start)
                            return
                        got += chunk
            finally:
                s.close()
            results[what] = (got, None)

        threads = [threading.Thread(target=run, args=(c[0], c[1])) for c in cases]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        for what, _, status, least, most in cases:
            with self.subTest(what=what):
                got, seconds = results[what]
                self.assertIsNotNone(seconds, "%s: still open after a minute" % what)
                self.assertGreaterEqual(seconds, least, what)
                self.assertLessEqual(seconds, most, what)
                if status is None:
                    self.assertEqual(got, b"", what)
                else:
                    self.assertTrue(got.startswith(b"HTTP/1.1 %d " % status), got)
        log = server.log_text()
        self.assertIn("korvane-server: 127.0.0.3 - -: unfinished request: the request's header "
                      "did not come within 10 s", log)
        self.assertNotIn("korvane-server:  ", log)  # never an empty address
        metrics = get(server, "/metrics")[1].decode()
        self.assertIn('korvane_http_requests_total{route="http",status="408"} 1\n', metrics)


class Framing(unittest.TestCase):
    def test_requests_are_framed_strictly_and_pipelined_ones_answered_in_order(self):
        server = start_server(self)
        big = 300 * 1024
        # (what, raw bytes, [statuses in order], closed after them, HEAD first)
        cases = [
            ("pipelined", b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
             b"GET /api/v1/boards/stage2?limit=3 HTTP/1.1\r\nHost: x\r\n\r\n"
             b"GET /nowhere HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
             [200, 200, 404], True, False),
            ("head then get", b"HEAD /healthz HTTP/1.1\r\nHost: x\r\n\r\n"
             b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n",
             [200, 200], True, True),
            ("chunked body", b"POST /api/v1/players HTTP/1.1\r\nHost: x\r\n"
             b"Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n"
             b"5\r\n{\"nam\r\nc\r\ne\": \"Chunk\"}\r\n0\r\n\r\n", [201], True, False),
            ("two equal lengths", b"POST /api/v1/players HTTP/1.1\r\nHost: x\r\n"
             b"Content-Length: 15\r\nContent-Length: 15\r\n\r\n{\"name\": \"Two\"}", [400], True, False),
            ("two lengths that differ", b"POST /api/v1/players HTTP/1.1\r\nHost: x\r\n"
             b"Content-Length: 15\r\nContent-Length: 4\r\n\r\n{\"name\": \"Two\"}", [400], True, False),
            ("a list of lengths", b"POST /api/v1/players HTTP/1.1\r\nHost: x\r\n"
             b"Content-Length: 15, 15\r\n\r\n{\"name\": \"Two\"}", [400], True, False),
            ("length and chunked", b"POST /api/v1/players HTTP/1.1\r\nHost: x\r\n"
             b"Content-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", [400], True,
             False),
            ("a coding not chunked", b"POST /api/v1/players HTTP/1.1\r\nHost: x\r\n"
             b"Transfer-Encoding: gzip\r\n\r\n", [400], True, False),
            ("not http", b"HELLO THERE\r\n\r\n", [400], True, False),
            ("header too large", b"GET /healthz HTTP/1.1\r\nHost: x\r\nX-Big: " + b"a" * 9000 +
             b"\r\n\r\n", [431], True, False),
            ("path too long", b"GET /" + b"p" * 5000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", [414],
             True, False),
            ("path longer than a header", b"GET /" + b"p" * 9000 + b" HTTP/1.1\r\n\r\n", [414],
             True, False),
            ("body too large", b"POST /api/v1/runs HTTP/1.1\r\nHost: x\r\nContent-Length: %d\r\n"
             b"\r\n" % big + b"K" * big, [413], True, False),
        ]
        for what, raw, statuses, closes, head in cases:
            with self.subTest(what=what):
                s = connect(server)
                try:
                    s.sendall(raw)
                    answers, closed = read_answers(s, len(statuses), head=head)
                finally:
                    s.close()
                self.assertEqual([a[0] for a in answers], statuses, what)
                self.assertEqual(closed, closes, what)
                for status, headers, body in answers:
                    if status >= 400:
                        self.assertIn(b'"error"', body, what)
                if what == "pipelined":
                    self.assertIn(b'"status":"ok"', answers[0][2])
                    self.assertIn(b'"kind":"stage2"', answers[1][2])
                if what == "head then get":
                    self.assertEqual(answers[0][2], b"")
                    self.assertEqual(answers[0][1]["content-length"],
                                     str(len(answers[1][2])))
        metrics = get(server, "/metrics")[1].decode()
        for status, count in ((400, 6), (413, 1), (414, 2), (431, 1)):
            self.assertIn('korvane_http_requests_total{route="http",status="%d"} %d\n'
                          % (status, count), metrics)
        self.assertIn('korvane_http_requests_total{route="players",status="201"} 1\n', metrics)


class Compression(unittest.TestCase):
    def test_text_goes_out_gzipped_to_a_client_that_takes_it(self):
        server = start_server(self)
        plain = get(server, "/")[1]
        self.assertGreater(len(plain), 512)
        # (path, Accept-Encoding, whether the answer is gzipped)
        cases = [("/", "gzip", True), ("/", "gzip, deflate, br", True), ("/", None, False),
                 ("/", "identity", False), ("/", "gzip;q=0", False), ("/healthz", "gzip", False)]
        for path, accept, packed in cases:
            with self.subTest(path=path, accept=accept):
                conn = http.client.HTTPConnection("127.0.0.1", server.port, timeout=10)
                try:
                    conn.request("GET", path, headers={"Accept-Encoding": accept} if accept else {})
                    r = conn.getresponse()
                    body = r.read()
                finally:
                    conn.close()
                self.assertEqual(r.status, 200)
                self.assertEqual(r.getheader("Content-Encoding") == "gzip", packed)
                if packed:
                    self.assertEqual(gzip.decompress(body), plain)
                    self.assertEqual(r.getheader("Vary"), "Accept-Encoding")
                elif path == "/":
                    self.assertEqual(body, plain)


class ClientAddresses(unittest.TestCase):
    def test_x_forwarded_for_counts_only_from_a_trusted_proxy(self):
        server = start_server(self, "--trust-proxy", "127.0.0.2/32",
                              "--trust-proxy", "2001:db8::/32", "--address-rate", "1")
        # (connection from, X-Forwarded-For, the address the server takes)
        cases = [
            ("127.0.0.1", "203.0.113.9", "127.0.0.1"),
            ("127.0.0.2", None, "127.0.0.2"),
            ("127.0.0.2", "203.0.113.9", "203.0.113.9"),
            ("127.0.0.2", "198.51.100.7, 127.0.0.2", "198.51.100.7"),
            ("127.0.0.2", "198.51.100.5,2001:db8::1", "198.51.100.5"),
            ("127.0.0.2", "6.6.6.6, 198.51.100.8", "198.51.100.8"),
            ("127.0.0.2", "2001:db9::4", "2001:db9::4"),
            ("127.0.0.2", "not an address", "127.0.0.2"),
            ("127.0.0.2", "198.51.100.9, junk, 127.0.0.2", "127.0.0.2"),
        ]
        for number, (source, forwarded, seen) in enumerate(cases):
            with self.subTest(source=source, forwarded=forwarded):
                headers = {"X-Forwarded-For": forwarded} if forwarded else {}
                status, _ = get(server, "/case%d" % number, source, headers)
                self.assertEqual(status, 404)
                self.assertIn("korvane-server: %s GET /case%d -> 404\n" % (seen, number),
                              server.log_text())
        # The rate per address follows the forwarded address: one player
        # through the proxy runs out, another through it does not.
        one = [get(server, "/api/v1/boards/game", "127.0.0.2",
                   {"X-Forwarded-For": "192.0.2.1"})[0] for _ in range(3)]
        self.assertEqual(one[-1], 429)
        self.assertEqual(get(server, "/api/v1/boards/game", "127.0.0.2",
                             {"X-Forwarded-For": "192.0.2.2"})[0], 200)

    def test_a_proxy_block_it_cannot_read_is_refused(self):
        cases = [("10.0.0.0/33", '"10.0.0.0/33" has no prefix length from 0 to 32'),
                 ("::1/129", '"::1/129" has no prefix length from 0 to 128'),
                 ("10.0.0.0/", '"10.0.0.0/" has no prefix length from 0 to 32'),
                 ("proxy.example", '"proxy.example" is no IPv4 or IPv6 address or block')]
        for value, message in cases:
            with self.subTest(value=value):
                done = subprocess.run([ARGS.server, "--game", ARGS.game, "--trust-proxy", value],
                                      capture_output=True, text=True, timeout=60)
                self.assertEqual(done.returncode, 2)
                self.assertIn("korvane-server: --trust-proxy: " + message, done.stderr)


class Caps(unittest.TestCase):
    def test_connections_past_the_caps_per_address_and_in_all(self):
        server = start_server(self, "--connections", "5", "--address-connections", "3")
        first = [connect(server, "127.0.0.3") for _ in range(3)]
        # The address's fourth connection closes its oldest waiting one and
        # is answered.
        fourth = connect(server, "127.0.0.3")
        fourth.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n")
        answers, _ = read_answers(fourth, 1)
        self.assertEqual([a[0] for a in answers], [200])
        fourth.close()
        time.sleep(0.3)
        self.assertEqual(read_answers(first[0], 1, timeout=3), ([], True))
        for s in first[1:]:
            s.sendall(b"GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertEqual([a[0] for a in read_answers(s, 1)[0]], [200])
        # Other addresses fill the server to its cap in all; one more is
        # answered 503 and closed.
        others = [connect(server, "127.0.0.4"), connect(server, "127.0.0.5"),
                  connect(server, "127.0.0.6"), connect(server, "127.0.0.7")]
        time.sleep(0.3)
        answers, closed = read_answers(others[-1], 1, timeout=3)
        self.assertEqual(([a[0] for a in answers], closed), ([503], True))
        for s in first + others:
            s.close()
        metrics = get(server, "/metrics", "127.0.0.8")[1].decode()
        self.assertIn('korvane_http_requests_total{route="http",status="503"} 1\n', metrics)


class OnePerPort(unittest.TestCase):
    def test_a_second_server_on_a_port_in_use_refuses_to_start(self):
        first = start_server(self, name="first")
        db = new_db_url(tempfile.mkdtemp(dir=SCRATCH))
        done = subprocess.run([ARGS.server, "--game", ARGS.game, "--db", db, "--workers", "0",
                               "--port", str(first.port)],
                              capture_output=True, text=True, timeout=60)
        self.assertNotEqual(done.returncode, 0)
        self.assertEqual(done.stderr.splitlines()[-1],
                         "korvane-server: cannot listen on 127.0.0.1:%d: the port is in use "
                         "(another server listens there; stop it or give another --port)"
                         % first.port)
        self.assertNotIn("listening", done.stderr)
        self.assertEqual(get(first, "/healthz")[0], 200)


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--game", required=True)
    ARGS, rest = parser.parse_known_args()
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
