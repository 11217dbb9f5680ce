-- The pending queue in submission order, and each board in rank order.
CREATE INDEX runs_pending ON runs(submitted_at, id) WHERE status = 0;
CREATE INDEX board_rank ON board_best(kind, period_start, score DESC, submitted_at, run_id);
