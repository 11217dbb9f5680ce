#!/usr/bin/env bash
# Creates an empty database on the PostgreSQL that scripts/pg-scratch.sh
# started (KORVANE_PG_URL, PGPASSFILE) and prints its URL: the command the
# server tests take in KORVANE_SERVER_TEST_NEWDB, so each test gets a fresh
# database on the one private server.
set -euo pipefail
if [ -z "${KORVANE_PG_URL:-}" ]; then
  echo "pg-newdb.sh: KORVANE_PG_URL is not set (run under scripts/pg-scratch.sh)" >&2
  exit 2
fi
# Digits and underscores only: the name is safe to write into the statement.
name="korvane_test_$(date +%s%N)_$$_${RANDOM}"
psql "$KORVANE_PG_URL" -v ON_ERROR_STOP=1 -qAt -c "CREATE DATABASE $name" >&2
printf '%s/%s\n' "${KORVANE_PG_URL%/*}" "$name"
