-- A new run is compared with the accepted runs of its kind whose score is
-- near its own.
CREATE INDEX run_traces_score ON run_traces(kind, score);
