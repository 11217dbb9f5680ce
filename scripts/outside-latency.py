#!/usr/bin/env python3
"""Key-to-screen latency measured from outside the game.

Presses Up and Down in turn, at random moments within frames, with XTest
(the X extension xdotool drives; called in this process, so no process
start or pipe sits between the moment taken and the key reaching the X
server; xdotool itself points and focuses the window), in the window of a running Korvane stage, and
reads the window's pixels back from the X server every fraction of a
millisecond until the ship has moved. The ship is found as the rows of
bright pixels in a box around where it idles, on stage 3's night sky with
no enemies (latency.sh plays a copy of the stage without its events).

Usage: outside-latency.py --window ID --ship X,Y [--presses N] [--out FILE]
Prints: median, p99 and max in ms over N presses, and the spread between the
moment the key was sent and the X server's answer to a sync after it.
"""
import argparse
import ctypes
import random
import statistics
import subprocess
import sys
import time

BOX = 48  # half the side of the box the ship is looked for in
MOVED = 1.5  # pixels the bright centroid must shift by
SHIP_ROW = 8  # bright pixels a row of the ship has at least
BRIGHT = bytes(1 if v >= 200 else 0 for v in range(256))


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)),
        ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--window", required=True, type=lambda s: int(s, 0))
    parser.add_argument("--ship", required=True)
    parser.add_argument("--presses", type=int, default=60)
    parser.add_argument("--out")
    args = parser.parse_args()
    ship_x, ship_y = (int(v) for v in args.ship.split(","))

    x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetImage.restype = ctypes.POINTER(XImage)
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                              ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetSubImage.restype = ctypes.POINTER(XImage)
    x11.XGetSubImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                                 ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int,
                                 ctypes.POINTER(XImage), ctypes.c_int, ctypes.c_int]
    xtst = ctypes.cdll.LoadLibrary("libXtst.so.6")
    xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                       ctypes.c_ulong]
    x11.XStringToKeysym.restype = ctypes.c_ulong
    x11.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x11.XKeysymToKeycode.restype = ctypes.c_ubyte
    x11.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("outside-latency.py: cannot open the X display")
    z_pixmap = 2
    left, top = max(ship_x - BOX, 0), max(ship_y - BOX, 0)
    size = 2 * BOX
    image = x11.XGetImage(display, args.window, left, top, size, size, 0xFFFFFFFF, z_pixmap)
    if not image or image.contents.bits_per_pixel != 32:
        sys.exit("outside-latency.py: cannot read the window's pixels (32-bit visual needed)")
    stride = image.contents.bytes_per_line
    total = stride * size

    def centroid():
        """The bright pixels' mean row, and when they were read."""
        before = time.perf_counter()
        x11.XGetSubImage(display, args.window, left, top, size, size, 0xFFFFFFFF, z_pixmap,
                         image, 0, 0)
        after = time.perf_counter()
        data = ctypes.string_at(image.contents.data, total)
        count = weighted = 0
        for row in range(size):
            # BGRX: the ship is white and azure, bright in green; the night
            # sky is dark. Counting bytes through a table keeps it in C.
            greens = data[row * stride + 1:row * stride + size * 4:4].translate(BRIGHT)
            n = greens.count(1)
            if n < SHIP_ROW:
                continue  # a star or two, not the ship
            count += n
            weighted += n * row
        if count == 0:
            return None, (before + after) / 2
        return weighted / count, (before + after) / 2

    xdo = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                           text=True, bufsize=1)

    def send(line):
        xdo.stdin.write(line + "\n")
        xdo.stdin.flush()

    def ack():
        # A command that answers: everything before it has been sent.
        send("getmouselocation")
        xdo.stdout.readline()

    send(f"mousemove --window {args.window} 320 240")
    send(f"windowfocus --sync {args.window}")
    ack()
    xdo.stdin.close()
    xdo.wait()
    codes = {name: x11.XKeysymToKeycode(display, x11.XStringToKeysym(name.encode()))
             for name in ("Up", "Down")}

    def key(name, down):
        xtst.XTestFakeKeyEvent(display, codes[name], 1 if down else 0, 0)
        x11.XSync(display, 0)

    latencies = []
    acks = []
    out = open(args.out, "w") if args.out else None
    if out:
        out.write("# press key latency_ms sync_ms polls\n")
    keys = ["Up", "Down"]
    misses = 0
    for press in range(args.presses):
        name = keys[press % 2]
        # A random moment within a frame, a few frames after the last move.
        time.sleep(0.05 + random.uniform(0.0, 1.0 / 60.0))
        base, _ = centroid()
        if base is None:
            misses += 1
            continue
        t0 = time.perf_counter()
        key(name, True)
        t1 = time.perf_counter()
        seen = None
        polls = 0
        while time.perf_counter() - t0 < 0.2:
            now, at = centroid()
            polls += 1
            if now is not None and abs(now - base) >= MOVED:
                seen = at
                break
        key(name, False)
        if seen is None:
            misses += 1
            continue
        latencies.append((seen - t0) * 1000.0)
        acks.append((t1 - t0) * 1000.0)
        if out:
            out.write(f"{press} {name} {latencies[-1]:.3f} {acks[-1]:.3f} {polls}\n")
    if out:
        out.close()
    if not latencies:
        sys.exit("outside-latency.py: the ship never moved on screen")
    latencies.sort()
    p99 = latencies[min(len(latencies) - 1, max(0, int(len(latencies) * 0.99 + 0.999) - 1))]
    print(f"outside: key-to-screen median {statistics.median(latencies):.2f} ms, "
          f"p99 {p99:.2f} ms, max {latencies[-1]:.2f} ms over {len(latencies)} presses "
          f"({misses} not seen); the X server took each key within {statistics.median(acks):.2f} ms "
          f"(median)")


if __name__ == "__main__":
    main()
