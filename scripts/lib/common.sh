# shellcheck shell=bash
# Sourced by the project's scripts; bench/run, in Python, asks it through bash. Where the tree and
# its build live, how a build is configured, and the headless X desktop the windows run on and what
# they need there: each rule is written here once.

VELMORA_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
# The test desktop's screen: the launcher and the game window fit side by side.
VELMORA_SCREEN="-screen 0 1600x1000x24"

velmora_root() { printf '%s\n' "$VELMORA_ROOT"; }

# VELMORA_BUILD_DIR lets several build folders live side by side.
velmora_build_dir() { printf '%s\n' "${VELMORA_BUILD_DIR:-$VELMORA_ROOT/build}"; }

velmora_jobs() { nproc 2>/dev/null || echo 2; }

# velmora_configure <build folder> [cmake arguments...]: the arguments given win over these.
# CMake's own Python search can land on a virtual environment's; the build's helpers need Debian's.
velmora_configure() {
  local dir=$1
  shift
  cmake -S "$VELMORA_ROOT" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPython3_EXECUTABLE=/usr/bin/python3 \
    "$@" >/dev/null
}

# What the windows need on the scripts' private X display (Xvfb): the page is a GTK plug embedded
# through XEmbed, which exists on X11 only, so Qt speaks xcb and GTK finds no Wayland to prefer.
# The engine's sandbox stays on here as everywhere, root included.
velmora_engine_env() {
  export QT_QPA_PLATFORM=xcb
  unset WAYLAND_DISPLAY
}

# velmora_desktop <command...>: runs the command on a private X display of its own, with a window
# manager and a tray host as on a player's desktop, whether or not there is a display already.
velmora_desktop() {
  xvfb-run -a -s "$VELMORA_SCREEN" "$VELMORA_ROOT/scripts/lib/with-desktop" "$@"
}

# velmora_on_desktop <command...>: on the current X display when there is one, else as above.
velmora_on_desktop() {
  if [ -n "${DISPLAY:-}" ]; then
    "$@"
  else
    velmora_desktop "$@"
  fi
}

# A window manager names its check window on the root; without one, xprop's complaint also says
# "window", hence the id.
window_manager_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id #'; }

# wait_for <seconds> <command...>: true as soon as the command is, false when the time is up.
wait_for() {
  local limit=$1
  shift
  for _ in $(seq 1 $((limit * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}

# True once the process has ended (or was never there).
ended() { ! kill -0 "$1" 2>/dev/null; }

# fail <message...>: says what went wrong under the script's name ($velmora_name, or the file's)
# and exits with 1. A script with something to stop first defines on_fail, which gets the message.
fail() {
  echo "${velmora_name:-$(basename "$0")}: $*" >&2
  if declare -F on_fail >/dev/null; then on_fail "$@"; fi
  exit 1
}

# as_root <command...>: as root, through sudo when not root already.
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# fresh_home <folder>: empties the folder and makes it the home of everything this shell starts
# from now on, with the folders a desktop session has, so that a program finds no profile, cache
# or settings left by an earlier run and leaves none elsewhere. Call it in a subshell to keep the
# caller's own home.
fresh_home() {
  local home=$1
  rm -rf "$home"
  mkdir -p "$home/.config" "$home/.cache" "$home/.local/share" "$home/.tmp"
  mkdir -m 700 "$home/.run"
  home=$(cd "$home" && pwd)
  export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache \
    XDG_DATA_HOME=$home/.local/share XDG_RUNTIME_DIR=$home/.run TMPDIR=$home/.tmp
}
