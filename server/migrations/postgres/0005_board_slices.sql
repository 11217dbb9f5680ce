-- How many entries each board holds in each slice of 1,024 points
-- (score >> 10) and in each band of 65,536 (score >> 16, 64 slices), kept
-- by a trigger in the transaction that changes board_best. A page centred
-- on a player needs the count of entries ranked above theirs: with these it
-- sums the bands above their band, the slices above theirs within it, and
-- counts single entries only within their own slice, a few hundred rows at
-- most however far down the board they are, instead of every entry ahead
-- in the ranking index.
--
-- PostgreSQL only: SQLite counts through its ranking index in-process,
-- fast enough for the one machine it serves (see docs/performance.md). The
-- tables have no foreign keys; they are sums of board_best's rows.
--
-- Locks: a player's best only ever moves up, and the trigger takes the old
-- band, the old slice, then the new band and the new slice, so every
-- transaction takes a band before a slice in it and bands in ascending
-- order (all-time before the week): two verdicts never wait on each other
-- in a cycle.
CREATE TABLE board_bands (
  kind TEXT NOT NULL,
  period_start BIGINT NOT NULL,
  band BIGINT NOT NULL,
  entries BIGINT NOT NULL,
  -- The counts ride in the index, so a sum reads the index alone wherever
  -- the table's pages are all visible.
  PRIMARY KEY (kind, period_start, band) INCLUDE (entries));

CREATE TABLE board_slices (
  kind TEXT NOT NULL,
  period_start BIGINT NOT NULL,
  slice BIGINT NOT NULL,
  entries BIGINT NOT NULL,
  PRIMARY KEY (kind, period_start, slice) INCLUDE (entries));

CREATE FUNCTION board_counts_keep() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
  IF TG_OP = 'UPDATE' AND OLD.kind = NEW.kind AND OLD.period_start = NEW.period_start
     AND OLD.score >> 10 = NEW.score >> 10 THEN
    RETURN NULL;
  END IF;
  IF TG_OP IN ('UPDATE', 'DELETE') THEN
    UPDATE board_bands SET entries = entries - 1
      WHERE kind = OLD.kind AND period_start = OLD.period_start AND band = OLD.score >> 16;
    UPDATE board_slices SET entries = entries - 1
      WHERE kind = OLD.kind AND period_start = OLD.period_start AND slice = OLD.score >> 10;
  END IF;
  IF TG_OP IN ('UPDATE', 'INSERT') THEN
    INSERT INTO board_bands(kind, period_start, band, entries)
      VALUES (NEW.kind, NEW.period_start, NEW.score >> 16, 1)
      ON CONFLICT (kind, period_start, band) DO UPDATE SET entries = board_bands.entries + 1;
    INSERT INTO board_slices(kind, period_start, slice, entries)
      VALUES (NEW.kind, NEW.period_start, NEW.score >> 10, 1)
      ON CONFLICT (kind, period_start, slice) DO UPDATE SET entries = board_slices.entries + 1;
  END IF;
  RETURN NULL;
END
$$;

CREATE TRIGGER board_counts_keep AFTER INSERT OR UPDATE OR DELETE ON board_best
  FOR EACH ROW EXECUTE FUNCTION board_counts_keep();

INSERT INTO board_bands(kind, period_start, band, entries)
  SELECT kind, period_start, score >> 16, COUNT(*) FROM board_best GROUP BY 1, 2, 3;
INSERT INTO board_slices(kind, period_start, slice, entries)
  SELECT kind, period_start, score >> 10, COUNT(*) FROM board_best GROUP BY 1, 2, 3;
