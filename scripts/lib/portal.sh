# Sourced by the scripts that drive the demo client from outside.
# start_portal <request log> <output file> [server options...]: starts the demo
# portal on its fixed port, waiting for the port to come free if another run
# still holds it; sets $portal to its pid. Returns non-zero when it never started.
start_portal() {
  local log=$1 out=$2; shift 2
  local here; here=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
  for _ in $(seq 1 60); do
    /usr/bin/python3 "$here/tests/fixtures/server.py" --root "$here/demo/site" --port 47615 --log "$log" "$@" >"$out" 2>&1 &
    portal=$!
    for _ in $(seq 1 50); do
      grep -q '^port' "$out" && return 0
      kill -0 "$portal" 2>/dev/null || break
      sleep 0.1
    done
    kill "$portal" 2>/dev/null
    sleep 1
  done
  return 1
}
