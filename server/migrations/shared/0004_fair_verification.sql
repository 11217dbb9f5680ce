-- Fair and fault-tolerant verification (BIGINT is a 64-bit integer in both
-- back ends).
--
-- players.last_claim_at: when a worker last took one of the player's runs;
-- the oldest goes first, so runs are taken round-robin across players.
-- players.cpu_window_start, cpu_window_ms: the verification CPU the
-- player's runs used in the hour that began at cpu_window_start; a player
-- at the cap waits until that hour has passed.
-- runs.faults, crashes, retry_at, fault: tries that failed by the server's
-- fault (crashes: of those, the verifier died on the run), when the run may
-- be tried again, and the last fault's sentence. A run with as many crashes
-- as the server allows (kMostVerifierCrashes) is set aside, still pending.
ALTER TABLE players ADD COLUMN last_claim_at BIGINT NOT NULL DEFAULT 0;
ALTER TABLE players ADD COLUMN cpu_window_start BIGINT NOT NULL DEFAULT 0;
ALTER TABLE players ADD COLUMN cpu_window_ms BIGINT NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN faults BIGINT NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN crashes BIGINT NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN retry_at BIGINT NOT NULL DEFAULT 0;
ALTER TABLE runs ADD COLUMN fault TEXT NOT NULL DEFAULT '';
