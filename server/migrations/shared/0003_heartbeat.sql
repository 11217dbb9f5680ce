-- One row, rewritten by start-up and /readyz: a write that must commit, so
-- a database that can no longer be written (read-only, full) is reported
-- before a player's run finds out.
CREATE TABLE heartbeat (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  beat_at BIGINT NOT NULL);
