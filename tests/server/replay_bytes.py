"""Reading and re-writing .kvr files for the server tests (the layout is in
src/data/replay_file.h): enough to learn a replay's claimed score and frame
count, and to forge a copy with another score or fingerprint whose checksum
still holds, as a cheater would."""

import struct
import zlib


def _varint(data, pos):
    value = shift = 0
    while True:
        b = data[pos]
        pos += 1
        value |= (b & 0x7F) << shift
        shift += 7
        if not b & 0x80:
            return value, pos


def _zigzag(data, pos):
    v, pos = _varint(data, pos)
    return (v >> 1) ^ -(v & 1), pos


def _put_varint(value):
    out = bytearray()
    while True:
        b = value & 0x7F
        value >>= 7
        if value:
            out.append(b | 0x80)
        else:
            out.append(b)
            return bytes(out)


def _put_zigzag(value):
    return _put_varint((value << 1) ^ (value >> 63) if value < 0 else value << 1)


def parse(data):
    """The header fields the tests use, with the byte spans of the score and
    the fingerprint."""
    assert data[:4] == b"KVRP", "no replay"
    pos = 9
    n = data[pos]
    version = data[pos + 1:pos + 1 + n].decode("ascii")
    pos += 1 + n
    fp_at = pos
    fingerprint = struct.unpack_from("<Q", data, pos)[0]
    pos += 8 + 4
    practice, stage, pad, ending = data[pos], data[pos + 1], data[pos + 2], data[pos + 3]
    pos += 4
    score_at = pos
    score, pos = _zigzag(data, pos)
    score_end = pos
    for _ in range(7):
        _, pos = _varint(data, pos)
    for _ in range(3):
        _, pos = _zigzag(data, pos)
    layers, pos = _varint(data, pos)
    for _ in range(layers):
        _, pos = _zigzag(data, pos)
    frames_at = pos
    frames, pos = _varint(data, pos)
    return {
        "version": version, "fingerprint": fingerprint, "practice": practice, "stage": stage,
        "ending": ending, "score": score, "frames": frames,
        "kind": ("stage%d" % stage) if practice else "game",
        "_score_span": (score_at, score_end), "_fp_at": fp_at, "_frames_at": frames_at,
    }


def _seal(body):
    """Fixes the total length and the CRC-32 of `body` (without its old CRC)."""
    body = bytearray(body)
    struct.pack_into("<I", body, 5, len(body) + 4)
    return bytes(body) + struct.pack("<I", zlib.crc32(bytes(body)) & 0xFFFFFFFF)


def with_score(data, score):
    h = parse(data)
    a, b = h["_score_span"]
    return _seal(data[:a] + _put_zigzag(score) + data[b:-4])


def with_fingerprint(data, fingerprint):
    h = parse(data)
    body = bytearray(data[:-4])
    struct.pack_into("<Q", body, h["_fp_at"], fingerprint)
    return _seal(body)


def with_version(data, version):
    h = parse(data)
    old = 1 + len(h["version"])
    v = version.encode("ascii")
    return _seal(data[:9] + bytes([len(v)]) + v + data[9 + old:-4])


def with_branch(data, frame, source):
    """The replay as a practice taken over from the replay whose checksum is
    `source` at `frame`: format 3, the branch fields after the frames."""
    body = bytearray(data[:-4])
    body[4] = 3
    return _seal(bytes(body) + struct.pack("<I", source) + _put_varint(frame))


def with_inherited(data, sword_lockout=None, backdrop_stage=None, sky_offset=None):
    """A copy whose fields inherited from the run before (which change
    nothing in play) are replaced where given."""
    h = parse(data)
    pos = h["_score_span"][1]
    for _ in range(7):
        _, pos = _varint(data, pos)
    start = pos
    values = []
    for _ in range(3):
        v, pos = _zigzag(data, pos)
        values.append(v)
    for i, new in enumerate((sword_lockout, backdrop_stage, sky_offset)):
        if new is not None:
            values[i] = new
    middle = b"".join(_put_zigzag(v) for v in values)
    return _seal(data[:start] + middle + data[pos:-4])


def with_key_runs(data, runs):
    """A copy of `data` whose input is `runs`, (keys, frames) pairs, in place
    of its own; the header (score, ending) is kept as it was."""
    h = parse(data)
    at = h["_frames_at"]
    body = bytearray(data[:at])
    body += _put_varint(sum(n for _, n in runs)) + _put_varint(len(runs))
    for keys, n in runs:
        body += _put_varint(keys) + _put_varint(n)
    return _seal(body)


def most_key_changes(data, keys_a, keys_b, most_bytes=256 * 1024):
    """The costliest replay to verify of at most `most_bytes` made from
    `data`'s header: a key change every frame (keys_a, keys_b, ...), as many
    frames as fit."""
    size = len(data)
    per_run = len(_put_varint(keys_a)) + 1
    count = (most_bytes - size - 16) // per_run
    runs = [(keys_a if i % 2 == 0 else keys_b, 1) for i in range(count)]
    out = with_key_runs(data, runs)
    assert len(out) <= most_bytes, len(out)
    return out
