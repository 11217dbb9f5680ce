"""The boards page in real headless Chromium: a phone-sized screenshot that
shows something, and the DOM Chromium built holding a submitted player's
name and server-computed score.

  python3 page_test.py --server BIN --game DIR --replay FILE --chromium BIN
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from server_harness import ServerProcess, new_db_url  # noqa: E402
import json  # noqa: E402


def png_pixels(path):
    """(width, height, rows of RGB tuples) of an 8-bit RGB or RGBA PNG."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "no PNG"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        chunk = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, color = struct.unpack(">IIBB", chunk[:10])
        elif kind == b"IDAT":
            idat += chunk
        pos += 12 + length
    assert depth == 8 and color in (2, 6), "unexpected PNG kind %d/%d" % (depth, color)
    bpp = 3 if color == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        ftype = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if ftype == 1:
                line[i] = (line[i] + a) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + b) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif ftype == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pr = a if pa <= pb and pa <= pc else (b if pb <= pc else c)
                line[i] = (line[i] + pr) & 0xFF
        rows.append([tuple(line[x * bpp:x * bpp + 3]) for x in range(width)])
        prev = line
    return width, height, rows


def chromium(binary, profile, *args):
    cmd = [binary, "--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
           "--disable-component-update", "--disable-sync", "--no-first-run",
           "--user-data-dir=" + profile] + list(args)
    return subprocess.run(cmd, capture_output=True, timeout=120)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", required=True)
    parser.add_argument("--game", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--chromium", required=True)
    args = parser.parse_args()
    scratch = tempfile.mkdtemp(prefix="korvane-page-test-")
    server = ServerProcess(args.server, new_db_url(scratch), os.path.join(scratch, "server.log"),
                           game=args.game, args=["--workers", "1"])
    try:
        server.start()
        r = server.request("POST", "/api/v1/players", json.dumps({"name": "Chromey"}))
        token = r.json()["token"]
        with open(args.replay, "rb") as f:
            r = server.request("POST", "/api/v1/runs", f.read(), {"Authorization": "Bearer " + token})
        assert r.status == 202, r
        run_id = r.json()["runId"]
        deadline = time.monotonic() + 180
        while time.monotonic() < deadline:
            run = server.request("GET", "/api/v1/runs/%d" % run_id).json()
            if run["status"] != "pending":
                break
            time.sleep(0.1)
        assert run["status"] == "accepted", run
        url = "http://127.0.0.1:%d/" % server.port

        shot = os.path.join(scratch, "page.png")
        p = chromium(args.chromium, os.path.join(scratch, "profile1"),
                     "--window-size=412,915", "--screenshot=" + shot, url)
        assert os.path.exists(shot), "no screenshot: " + p.stderr.decode(errors="replace")[-2000:]
        width, height, rows = png_pixels(shot)
        assert (width, height) == (412, 915), (width, height)
        colours = {}
        for row in rows:
            for px in row:
                colours[px] = colours.get(px, 0) + 1
        background = max(colours, key=colours.get)
        drawn = sum(n for px, n in colours.items() if px != background)
        # Text and the board panels: many colours (anti-aliased glyphs) and
        # a good share of the page not the background.
        assert len(colours) > 20 and drawn > width * height // 20, (len(colours), drawn)
        assert background != (255, 255, 255), "the page rendered blank white"

        p = chromium(args.chromium, os.path.join(scratch, "profile2"), "--dump-dom", url)
        dom = p.stdout.decode("utf-8", "replace")
        assert "Chromey" in dom, dom[:2000]
        assert ">%d<" % run["score"] in dom, (run["score"], dom[:2000])
        assert "/api/v1/runs/%d/replay" % run_id in dom
        print("page: %dx%d screenshot, %d colours, %d pixels drawn; DOM shows Chromey with %d"
              % (width, height, len(colours), drawn, run["score"]))
    finally:
        server.stop()
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
