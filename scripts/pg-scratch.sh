#!/usr/bin/env bash
# Runs a private PostgreSQL for the length of one command:
#
#   scripts/pg-scratch.sh [--no-fsync] [--keep-log] [--replica] -- COMMAND [ARGS...]
#
# A fresh cluster is made in a scratch folder, listens on 127.0.0.1 only, on a
# free port, and is stopped and removed when COMMAND ends, fails or the script
# is interrupted. COMMAND sees
#   KORVANE_PG_URL  postgresql://korvane@127.0.0.1:PORT/korvane
#   PGPASSFILE      a file only this user can read, holding the password
# so the password never shows on a command line, in the URL or in a log.
# The user korvane owns the cluster, so tests may create databases of their own.
#
# Debian's own cluster (`main`, port 5432) is never touched: the scratch cluster
# has its own data folder, socket folder and port.
#
# As root, initdb and pg_ctl refuse to run, so they run as the postgres user
# (Debian's postgresql package creates it) on a scratch folder it owns.
#
# --no-fsync  the tests kill servers, never the database, so they need not wait
#             for the disk; figures are measured with the default.
# --keep-log  print the database's log on stderr at the end.
# --replica   also a streaming replica of it (pg_basebackup -R, hot standby) on
#             another port of 127.0.0.1, for the same command as
#               KORVANE_PG_REPLICA_URL  postgresql://korvane@127.0.0.1:PORT2/korvane
#             (the same user and password; a database made on the primary
#             appears there too).
set -euo pipefail

fsync=on
initdb_sync=()
keep_log=0
replica=0
while [ $# -gt 0 ]; do
  case "$1" in
    --no-fsync) fsync=off; initdb_sync=(--no-sync); shift ;;
    --keep-log) keep_log=1; shift ;;
    --replica) replica=1; shift ;;
    --) shift; break ;;
    *) echo "pg-scratch.sh: unknown option $1 (usage: pg-scratch.sh [--no-fsync] [--keep-log] [--replica] -- COMMAND...)" >&2; exit 2 ;;
  esac
done
if [ $# -eq 0 ]; then
  echo "pg-scratch.sh: no command to run (usage: pg-scratch.sh [--no-fsync] [--keep-log] -- COMMAND...)" >&2
  exit 2
fi

bindir="${KORVANE_PG_BINDIR:-}"
if [ -z "$bindir" ]; then
  for d in /usr/lib/postgresql/*/bin; do
    [ -x "$d/initdb" ] && bindir="$d"
  done
fi
if [ -z "$bindir" ] || [ ! -x "$bindir/initdb" ] || [ ! -x "$bindir/pg_ctl" ]; then
  echo "pg-scratch.sh: no initdb/pg_ctl under /usr/lib/postgresql/*/bin (install Debian's postgresql, or set KORVANE_PG_BINDIR)" >&2
  exit 2
fi

# Commands that touch the cluster run as its owner: postgres when we are root.
as_owner=()
owner="$(id -un)"
if [ "$(id -u)" -eq 0 ]; then
  if ! id postgres >/dev/null 2>&1; then
    echo "pg-scratch.sh: running as root but there is no postgres user to own the cluster (install Debian's postgresql)" >&2
    exit 2
  fi
  owner=postgres
  as_owner=(runuser -u postgres --)
fi

# The cluster's folder is under /tmp (or KORVANE_PG_SCRATCH), not TMPDIR: the
# postgres user must be able to reach it, and a TMPDIR may be root's own.
scratch="$(mktemp -d "${KORVANE_PG_SCRATCH:-/tmp}/korvane-pg.XXXXXX")"
client="$(mktemp -d "${TMPDIR:-/tmp}/korvane-pg-client.XXXXXX")"
chmod 700 "$scratch" "$client"
[ "$owner" != "$(id -un)" ] && chown "$owner": "$scratch"
data="$scratch/data"
sock="$scratch/sock"
log="$scratch/log"
rdata="$scratch/replica"
rlog="$scratch/replica.log"
started=0
rstarted=0
child=""
watchdog=""

stop_cluster() {
  local rc=$?
  trap - EXIT INT TERM HUP
  if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
    kill -TERM "$child" 2>/dev/null || true
    wait "$child" 2>/dev/null || true
  fi
  [ -n "$watchdog" ] && kill -KILL "$watchdog" 2>/dev/null || true
  if [ "$rstarted" -eq 1 ]; then
    if ! "${as_owner[@]}" "$bindir/pg_ctl" -D "$rdata" -m fast -w -t 30 stop >/dev/null 2>&1; then
      if [ -r "$rdata/postmaster.pid" ]; then
        pid="$(head -n1 "$rdata/postmaster.pid")"
        [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
      fi
      echo "pg-scratch.sh: the replica did not stop in 30 s; killed it" >&2
    fi
  fi
  if [ "$started" -eq 1 ]; then
    if ! "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -m fast -w -t 30 stop >/dev/null 2>&1; then
      # Only the postmaster this script started, by the id it wrote.
      if [ -r "$data/postmaster.pid" ]; then
        pid="$(head -n1 "$data/postmaster.pid")"
        [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null || true
      fi
      echo "pg-scratch.sh: PostgreSQL did not stop in 30 s; killed it" >&2
    fi
  fi
  if [ "$keep_log" -eq 1 ] && [ -r "$log" ]; then
    echo "== PostgreSQL log" >&2
    cat "$log" >&2
    if [ -r "$rlog" ]; then
      echo "== PostgreSQL replica log" >&2
      cat "$rlog" >&2
    fi
  fi
  rm -rf "$scratch" "$client"
  exit "$rc"
}
trap stop_cluster EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

password="$(head -c 24 /dev/urandom | base64 | tr -d '/+=\n')"
pwfile="$scratch/pw"
(umask 077 && printf '%s\n' "$password" >"$pwfile")
[ "$owner" != "$(id -un)" ] && chown "$owner": "$pwfile"

# Socket connections stay inside the scratch folder only the owner can enter,
# so they may be trusted; TCP connections need the password.
if ! "${as_owner[@]}" "$bindir/initdb" -D "$data" -U korvane --pwfile="$pwfile" \
  --auth-local=trust --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 "${initdb_sync[@]}" >"$scratch/initdb.log" 2>&1; then
  echo "pg-scratch.sh: initdb failed:" >&2
  cat "$scratch/initdb.log" >&2
  exit 1
fi
rm -f "$pwfile"
"${as_owner[@]}" mkdir -m 700 "$sock"

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

# A port nobody listens on may still be taken before the postmaster binds it,
# so a failed start tries another port, a bounded number of times.
port=""
for attempt in $(seq 1 20); do
  candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 30000))
  port_in_use "$candidate" && continue
  if "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -l "$log" -w -t 60 \
    -o "-c listen_addresses=127.0.0.1 -p $candidate -c unix_socket_directories=$sock -c fsync=$fsync -c max_connections=200" \
    start >/dev/null 2>&1; then
    port="$candidate"
    started=1
    break
  fi
  # A start that timed out may still leave a postmaster behind.
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -m immediate -w -t 10 stop >/dev/null 2>&1 || true
done
if [ -z "$port" ]; then
  echo "pg-scratch.sh: PostgreSQL would not start on any of 20 ports; its log:" >&2
  cat "$log" >&2 || true
  exit 1
fi

if ! "${as_owner[@]}" "$bindir/createdb" -h "$sock" -p "$port" -U korvane korvane 2>"$scratch/createdb.log"; then
  echo "pg-scratch.sh: createdb failed:" >&2
  cat "$scratch/createdb.log" >&2
  exit 1
fi

# The replica is a copy of the cluster taken over its socket (trusted, as
# above), so it has the same user and password; -R makes it a standby that
# streams from the primary, and it answers reads while it replays.
rport=""
if [ "$replica" -eq 1 ]; then
  if ! "${as_owner[@]}" "$bindir/pg_basebackup" -h "$sock" -p "$port" -U korvane -D "$rdata" \
    -R -X stream -c fast >"$scratch/basebackup.log" 2>&1; then
    echo "pg-scratch.sh: pg_basebackup failed:" >&2
    cat "$scratch/basebackup.log" >&2
    exit 1
  fi
  for attempt in $(seq 1 20); do
    candidate=$((20000 + (RANDOM * 32768 + RANDOM) % 30000))
    [ "$candidate" = "$port" ] && continue
    port_in_use "$candidate" && continue
    if "${as_owner[@]}" "$bindir/pg_ctl" -D "$rdata" -l "$rlog" -w -t 60 \
      -o "-c listen_addresses=127.0.0.1 -p $candidate -c unix_socket_directories=$sock -c fsync=$fsync -c max_connections=200 -c hot_standby=on" \
      start >/dev/null 2>&1; then
      rport="$candidate"
      rstarted=1
      break
    fi
    "${as_owner[@]}" "$bindir/pg_ctl" -D "$rdata" -m immediate -w -t 10 stop >/dev/null 2>&1 || true
  done
  if [ -z "$rport" ]; then
    echo "pg-scratch.sh: the replica would not start on any of 20 ports; its log:" >&2
    cat "$rlog" >&2 || true
    exit 1
  fi
fi

(umask 077 && printf '127.0.0.1:%s:*:korvane:%s\n' "$port" "$password" >"$client/pgpass")
if [ -n "$rport" ]; then
  printf '127.0.0.1:%s:*:korvane:%s\n' "$rport" "$password" >>"$client/pgpass"
  export KORVANE_PG_REPLICA_URL="postgresql://korvane@127.0.0.1:$rport/korvane"
fi
unset password
export PGPASSFILE="$client/pgpass"
export KORVANE_PG_URL="postgresql://korvane@127.0.0.1:$port/korvane"
echo "pg-scratch.sh: PostgreSQL $("$bindir/postgres" --version | awk '{print $3}') on 127.0.0.1:$port${rport:+, its replica on 127.0.0.1:$rport} (scratch $scratch)" >&2

# The command runs in the background so that a signal reaches the trap at once
# instead of after the command ends; it keeps this script's standard input.
"$@" <&0 &
child=$!
# Should this script be killed outright, the watchdog still stops the command
# and the cluster, so no test run leaves a PostgreSQL behind.
(
  trap '' INT TERM HUP
  while kill -0 "$$" 2>/dev/null; do sleep 1; done
  kill -TERM "$child" 2>/dev/null
  [ -d "$rdata" ] && "${as_owner[@]}" "$bindir/pg_ctl" -D "$rdata" -m immediate -w -t 30 stop
  "${as_owner[@]}" "$bindir/pg_ctl" -D "$data" -m immediate -w -t 30 stop
  rm -rf "$scratch" "$client"
) >/dev/null 2>&1 </dev/null &
watchdog=$!
disown "$watchdog"
set +e
wait "$child"
status=$?
set -e
exit "$status"
