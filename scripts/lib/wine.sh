# shellcheck shell=bash
# What the scripts that run Torvix under Wine and Xvfb share: their
# messages, the Wine and the X server they run in, waiting for something to
# show, and the clean-up at their end. Sourced; the Wine's functions need
# $work, the script's folder of its own.

# The messages carry the name of the script that sources this.
say() { echo "== ${0##*/}: $*"; }
fail() { echo "== ${0##*/}: FEL: $*" >&2; exit 1; }

# wait_for [--every STEP] SECONDS COMMAND...: runs COMMAND every STEP seconds
# (0.2) until it succeeds; returns 1 once SECONDS have passed without. The
# caller fails with its own message, which may tell what it saw by then.
wait_for() {
  local step=0.2
  if [ "$1" = --every ]; then
    step=$2
    shift 2
  fi
  # Microseconds, whatever the locale's decimal sign.
  local deadline=$((${EPOCHREALTIME//[!0-9]/} + $1 * 1000000))
  shift
  until "$@"; do
    [ "${EPOCHREALTIME//[!0-9]/}" -lt "$deadline" ] || return 1
    sleep "$step"
  done
}

# use_wine PREFIX: the Wine that wine, wineboot and wineserver use from here
# on. No Mono or Gecko: nothing here needs them, and asking for them would
# stop the run; no menu entries on the user's own desktop for what an
# installer puts in the Start menu. Wine's own desktop files go to $work,
# not to the user's home.
use_wine() {
  export WINEPREFIX=$1 WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  export XDG_DATA_HOME=${work:?}/xdg/data XDG_CONFIG_HOME=$work/xdg/config
}

# boot_wine LOG [RUNNER...]: makes the Wine (RUNNER's, for another one than
# WINEPREFIX); its output goes to LOG, shown when it fails.
boot_wine() {
  local log=$1
  shift
  "$@" wineboot -i >"$log" 2>&1 || { cat "$log"; fail "wineboot"; }
}

# What runs in the background, for the clean-up to stop.
pids=()
exit_command=()
# at_exit [COMMAND...]: from here on, however the script ends, stops what it
# started ($pids) and its Wine's server, then runs COMMAND. Quietly: what it
# stops may have stopped already.
at_exit() {
  exit_command=("$@")
  trap clean_up EXIT
}
clean_up() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wineserver -k 2>/dev/null || true
  if [ ${#exit_command[@]} -gt 0 ]; then "${exit_command[@]}" 2>/dev/null || true; fi
}

# start_xvfb WIDTHxHEIGHT LOG [NAME]: an X server of that size for what
# starts from here on (DISPLAY), its process in $xvfb. NAME tells it apart in
# the message when it does not start.
xvfb=""
start_xvfb() {
  local fd display
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 "$1x24" -nolisten tcp >"$2" 2>&1 &
  xvfb=$!
  pids+=("$xvfb")
  read -r -t 30 -u "$fd" display || fail "${3:-Xvfb} startade inte"
  export DISPLAY=:$display
}

# find_window TITLE: the id of the X window titled exactly so, once it shows.
find_window() {
  wait_for 60 window_shown "$1" || fail "fönstret \"$1\" kom inte fram"
  echo "$found"
}
# Whether a window titled exactly TITLE shows; its id goes to $found.
window_shown() {
  found=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1) && [ -n "$found" ]
}
