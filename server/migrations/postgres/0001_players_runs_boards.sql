-- Players, runs, and the boards' best run per player and period (period 0
-- is "all"; a week is keyed by its Monday). The indexes are in
-- ../shared/0001_players_runs_boards.sql.
--
-- board_best REFERENCES its player and run here, and not in SQLite's
-- migration of the same number (see there why).
CREATE TABLE players (
         id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
         name TEXT NOT NULL,
         token_hash TEXT NOT NULL UNIQUE,
         created_at BIGINT NOT NULL);
CREATE TABLE runs (
         id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
         player_id BIGINT NOT NULL REFERENCES players(id),
         kind TEXT NOT NULL,
         digest TEXT NOT NULL UNIQUE,
         replay BYTEA NOT NULL,
         claimed_score BIGINT NOT NULL,
         frames BIGINT NOT NULL,
         submitted_at BIGINT NOT NULL,
         status SMALLINT NOT NULL DEFAULT 0,
         reason TEXT NOT NULL DEFAULT '',
         score BIGINT NOT NULL DEFAULT 0,
         ending TEXT NOT NULL DEFAULT '',
         verified_at BIGINT NOT NULL DEFAULT 0);
CREATE TABLE board_best (
         kind TEXT NOT NULL,
         period_start BIGINT NOT NULL,
         player_id BIGINT NOT NULL REFERENCES players(id),
         run_id BIGINT NOT NULL REFERENCES runs(id),
         score BIGINT NOT NULL,
         submitted_at BIGINT NOT NULL,
         PRIMARY KEY (kind, period_start, player_id));
