# shellcheck shell=bash
# Sourced, after common.sh, by the package tests.
# check_sandbox <user> <client pid>: fails unless the engine's sandbox is on for the user's client:
# nothing of the user's processes asks for it to be off, and each page process is started inside
# bubblewrap, with user, process and network namespaces other than the client's, at least one of
# them under the system call filter. Sets $sandboxed (the page processes) and $filtered (how many
# run under the filter).
check_sandbox() {
  local user=$1 client=$2 p r parent kind
  for p in $(pgrep -u "$user"); do
    as_root cat "/proc/$p/environ" 2>/dev/null | tr '\0' '\n' \
      | grep -E -x -- 'WEBKIT_DISABLE_SANDBOX_THIS_IS_DANGEROUS=.*|WEBKIT_FORCE_SANDBOX=0' \
      && fail "process $p asks for the sandbox to be off"
  done
  sandboxed=$(pgrep -u "$user" -f '^/usr/lib/[^ ]*/webkit2gtk-4\.1/WebKitWebProcess ' || true)
  [ "$(wc -w <<<"$sandboxed")" -ge 1 ] || { ps -u "$user" -o pid,args >&2; fail "no page process"; }
  for r in $sandboxed; do
    parent=$(as_root ps -o ppid= -p "$r" | tr -d ' ')
    as_root tr '\0' ' ' <"/proc/$parent/cmdline" | grep -q '^/usr/bin/bwrap ' \
      || fail "page process $r was not started by bubblewrap"
  done
  filtered=0
  for r in $sandboxed; do
    for kind in user pid net; do
      [ "$(as_root readlink "/proc/$r/ns/$kind")" != "$(as_root readlink "/proc/$client/ns/$kind")" ] \
        || fail "engine process $r shares the client's $kind namespace: not sandboxed"
    done
    # The page processes also run under the engine's system call filter.
    if as_root grep -q '^Seccomp:[[:space:]]*2' "/proc/$r/status" 2>/dev/null; then
      filtered=$((filtered + 1))
    fi
  done
  [ "$filtered" -ge 1 ] || fail "no engine process runs under a system call filter"
}
