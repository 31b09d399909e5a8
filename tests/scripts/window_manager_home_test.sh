#!/usr/bin/env bash
# The tests' window manager, and the program it runs, leave the user's home
# as it was: with_window_manager.sh run on a fresh X server with HOME (and
# the XDG folders) pointing at an empty folder that stands for the user's;
# the program it runs also writes into its HOME and XDG cache folder. The
# folder must still be empty afterwards, and the script must remove the
# home it made.
# Usage: window_manager_home_test.sh XVFB_RUN SCRIPT
set -uo pipefail
xvfb_run="$1" script="$2"
user_home=$(mktemp -d) || exit 1
temporary=$(mktemp -d) || exit 1
trap 'rm -rf "$user_home" "$temporary"' EXIT
HOME=$user_home XDG_CONFIG_HOME=$user_home/.config XDG_CACHE_HOME=$user_home/.cache \
  XDG_DATA_HOME=$user_home/.local/share XDG_STATE_HOME=$user_home/.local/state TMPDIR=$temporary \
  "$xvfb_run" -a -s "-screen 0 1024x768x24" "$script" \
  sh -c 'mkdir -p "$XDG_CACHE_HOME" && touch "$HOME/written" "$XDG_CACHE_HOME/written"'
status=$?
[ "$status" -eq 0 ] || { echo "the run ended with exit code $status" >&2; exit 1; }
left=$(find "$user_home" -mindepth 1)
[ -z "$left" ] || { echo "written into the user's home:" >&2; echo "$left" >&2; exit 1; }
stale=$(find "$temporary" -mindepth 1 -maxdepth 1 -name 'wm-home-*')
[ -z "$stale" ] || { echo "the manager's home was left: $stale" >&2; exit 1; }
echo "the user's home is as it was"
