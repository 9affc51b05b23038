#!/usr/bin/env bash
# A throw-away PostgreSQL cluster for the line database tests, in a folder
# of its own, listening only on a socket there (no TCP port).
#   pg-test-cluster.sh start DIR   initdb (once) and start; prints the URI
#   pg-test-cluster.sh stop DIR    stop it (the data stay until DIR goes)
#   pg-test-cluster.sh remove DIR  stop it and remove DIR
# As root the server runs as the postgres user. Without the server
# binaries: an error under CI (CI or MORSK_REQUIRE_POSTGRES set), else DIR/unavailable
# says why and the tests skip.
set -euo pipefail
action=$1
dir=$2
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1 || true)"
as_server=()
[ "$(id -u)" -eq 0 ] && as_server=(runuser -u postgres --)

case "$action" in
start)
  mkdir -p "$dir"
  rm -f "$dir/unavailable"
  if [ -z "$bin" ] || [ ! -x "$bin/initdb" ]; then
    why="PostgreSQL server binaries not found (apt-get install postgresql, or tools/install-deps.sh)"
    if [ -n "${CI:-}" ] || [ -n "${MORSK_REQUIRE_POSTGRES:-}" ]; then
      echo "pg-test-cluster: $why" >&2
      exit 1
    fi
    echo "$why" > "$dir/unavailable"
    echo "pg-test-cluster: $why; the line database tests will skip" >&2
    exit 0
  fi
  [ ${#as_server[@]} -gt 0 ] && chown postgres "$dir"
  if [ ! -f "$dir/data/PG_VERSION" ]; then
    "${as_server[@]}" "$bin/initdb" -D "$dir/data" -A trust -U morsk --no-sync -E UTF8 --locale=C > "$dir/initdb.log"
  fi
  # A server left over from a run that was cut short makes way.
  "$0" stop "$dir" 2> /dev/null || true
  # Durability is the test's own business: fsync off keeps it quick.
  "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/server.log" -w -t 60 \
    -o "-k $dir -c listen_addresses= -c fsync=off -c max_connections=200" start > /dev/null
  echo "postgresql:///postgres?host=$dir&user=morsk"
  ;;
stop)
  if [ -n "$bin" ] && [ -f "$dir/data/postmaster.pid" ]; then
    "${as_server[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w -t 60 stop > /dev/null
  fi
  ;;
remove)
  "$0" stop "$dir"
  rm -rf "$dir"
  ;;
*)
  echo "usage: $0 start|stop|remove DIR" >&2
  exit 2
  ;;
esac
