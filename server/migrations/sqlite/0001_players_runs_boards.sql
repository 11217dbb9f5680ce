-- Players, runs, and the boards' best run per player and period (period 0
-- is "all"; a week is keyed by its Monday). The indexes are in
-- ../shared/0001_players_runs_boards.sql.
--
-- Foreign keys differ from PostgreSQL's: here board_best names its player
-- and run without REFERENCES. SQLite cannot add a constraint to a table
-- that exists, and this migration has shipped; the server writes a
-- board_best row only for a run it has just verified, in that run's
-- transaction, so the rows always point at a player and a run.
CREATE TABLE players (
         id INTEGER PRIMARY KEY,
         name TEXT NOT NULL,
         token_hash TEXT NOT NULL UNIQUE,
         created_at INTEGER NOT NULL);
CREATE TABLE runs (
         id INTEGER PRIMARY KEY,
         player_id INTEGER NOT NULL REFERENCES players(id),
         kind TEXT NOT NULL,
         digest TEXT NOT NULL UNIQUE,
         replay BLOB NOT NULL,
         claimed_score INTEGER NOT NULL,
         frames INTEGER NOT NULL,
         submitted_at INTEGER NOT NULL,
         status INTEGER NOT NULL DEFAULT 0,
         reason TEXT NOT NULL DEFAULT '',
         score INTEGER NOT NULL DEFAULT 0,
         ending TEXT NOT NULL DEFAULT '',
         verified_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE board_best (
         kind TEXT NOT NULL,
         period_start INTEGER NOT NULL,
         player_id INTEGER NOT NULL,
         run_id INTEGER NOT NULL,
         score INTEGER NOT NULL,
         submitted_at INTEGER NOT NULL,
         PRIMARY KEY (kind, period_start, player_id));
