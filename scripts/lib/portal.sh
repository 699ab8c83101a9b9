# shellcheck shell=bash
# Sourced, after common.sh, by the scripts that start the demo portal.
# start_portal <request log> <output file> [server options...]: starts the demo
# portal on its fixed port, waiting for the port to come free if another run
# still holds it; sets $portal to its pid. Returns non-zero when it never started.
start_portal() {
  local log=$1 out=$2
  shift 2
  for _ in $(seq 1 60); do
    /usr/bin/python3 "$VELMORA_ROOT/tests/fixtures/server.py" --root "$VELMORA_ROOT/demo/site" --port 47615 \
      --log "$log" "$@" >"$out" 2>&1 &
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
