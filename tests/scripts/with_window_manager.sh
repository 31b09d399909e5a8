#!/usr/bin/env bash
# Runs a program on the X server of DISPLAY under a window manager (openbox),
# as on a desktop: starts the manager, waits until it manages the screen,
# runs the program and ends the manager; the program's exit code is its own.
set -u
openbox --sm-disable >/dev/null 2>&1 &
manager=$!
for _ in $(seq 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done
"$@"
status=$?
kill "$manager" 2>/dev/null
wait "$manager" 2>/dev/null
exit $status
