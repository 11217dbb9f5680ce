"""Many distinct runs from one recording, for tests and load runs that need
more uploads than there is time to record.

A run in which no key is pressed scores nothing whatever the seed, so the
recording's seed can be changed freely: each seed is other bytes (another
run to the server) that still plays back as recorded. A forged copy claims a
score it never made, and is rejected."""

import struct

import replay_bytes


def with_seed(data, seed):
    h = replay_bytes.parse(data)
    body = bytearray(data[:-4])
    # The seed follows the 8-byte fingerprint.
    struct.pack_into("<I", body, h["_fp_at"] + 8, seed & 0xFFFFFFFF)
    return replay_bytes._seal(body)


def idle_runs(idle, count, forged_every=0, first_seed=1000):
    """`count` distinct (bytes, valid) pairs from a no-input recording; every
    `forged_every`-th one (when not 0) claims a score and is not valid."""
    assert replay_bytes.parse(idle)["score"] == 0, "the recording must be one without input"
    out = []
    for i in range(count):
        data = with_seed(idle, first_seed + i)
        forged = forged_every and i % forged_every == forged_every - 1
        if forged:
            data = replay_bytes.with_score(data, 1000 + i)
        out.append((data, not forged))
    return out
