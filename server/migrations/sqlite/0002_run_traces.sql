-- The trace of play of every accepted run (the ship's path and the score's
-- course, server/run_trace.h), so a later run can be compared with it. Its
-- index is in ../shared/0002_run_traces.sql.
CREATE TABLE run_traces (
         run_id INTEGER PRIMARY KEY REFERENCES runs(id),
         kind TEXT NOT NULL,
         score INTEGER NOT NULL,
         trace BLOB NOT NULL);
