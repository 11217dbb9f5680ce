-- The course of every accepted run (its score over time, where its stages
-- and bosses began; server/run_timeline.h), for its page's chart. Runs
-- accepted before this table get theirs when a server re-plays them.
CREATE TABLE run_timelines (
         run_id BIGINT PRIMARY KEY REFERENCES runs(id),
         timeline TEXT NOT NULL);
