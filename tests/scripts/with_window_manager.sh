#!/usr/bin/env bash
# Runs a program on the X server of DISPLAY under a window manager (openbox),
# as on a desktop: starts the manager, waits until it manages the screen,
# runs the program and ends the manager; the program's exit code is its own.
# A manager that ends, or has not taken the screen after WM_WAIT_SECONDS
# (120 unless set: a loaded machine starts it slowly), fails the run with
# exit code 125 and says so; the program is not run without one.
#
# The manager and the program run with a home of their own, a temporary
# folder removed at the end (the XDG folders inside it): what they write
# there (openbox's log and cache) never reaches the user's home.
set -u
limit=${WM_WAIT_SECONDS:-120}
home=$(mktemp -d "${TMPDIR:-/tmp}/wm-home-XXXXXX") || {
  echo "with_window_manager.sh: no temporary home could be made" >&2
  exit 125
}
trap 'rm -rf "$home"' EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_CACHE_HOME=$home/.cache XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state
# A manager that ends before it takes the screen is started again (twice at
# most: a loaded machine has been seen to lose one); what it said is shown
# when it still does not come up.
log=$home/openbox.log
manager=
end() {
  [ -n "$manager" ] || return
  kill "$manager" 2>/dev/null
  wait "$manager" 2>/dev/null
}
start=$SECONDS
starts=0
# The manager has taken the screen once the root window names its check
# window and that window names the manager.
until [ -n "$manager" ] && check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -o '0x[0-9a-f]*') &&
  xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q '"'; do
  if [ -z "$manager" ] || ! kill -0 "$manager" 2>/dev/null; then
    if [ -n "$manager" ]; then
      wait "$manager" 2>/dev/null
      manager=
    fi
    if ((starts == 3)); then
      echo "with_window_manager.sh: openbox ended before it managed the screen of DISPLAY=${DISPLAY:-} ($starts starts); it said:" >&2
      cat "$log" >&2
      exit 125
    fi
    starts=$((starts + 1))
    openbox --sm-disable >>"$log" 2>&1 &
    manager=$!
  fi
  if ((SECONDS - start >= limit)); then
    echo "with_window_manager.sh: no window manager on DISPLAY=${DISPLAY:-} after ${limit} s (openbox did not take the screen)" >&2
    end
    exit 125
  fi
  sleep 0.1
done
"$@"
status=$?
end
exit $status
