#!/usr/bin/env bash
# ./run's check whether a program is part of the build, run 100 times in a
# row on the build folder given, the programs in turn: each check must find
# its program. A name that is no target must be refused, and a folder that
# holds no build told apart.
# Usage: run_check_test.sh RUN BUILD PROGRAM...
set -uo pipefail
run="$1" build="$2"
shift 2
programs=("$@")
for ((i = 0; i < 100; i++)); do
  prog="${programs[i % ${#programs[@]}]}"
  "$run" --check "$prog" "$build"
  status=$?
  if [ "$status" -ne 0 ]; then
    echo "check $((i + 1)) of 100: $prog not found in $build (exit code $status)" >&2
    exit 1
  fi
done
"$run" --check no-such-program "$build"
status=$?
[ "$status" -eq 1 ] || { echo "a name that is no target: exit code $status, not 1" >&2; exit 1; }
empty=$(mktemp -d)
"$run" --check "${programs[0]}" "$empty" 2>/dev/null
status=$?
rmdir "$empty"
[ "$status" -eq 2 ] || { echo "a folder without a build: exit code $status, not 2" >&2; exit 1; }
echo "100 checks found their programs"
