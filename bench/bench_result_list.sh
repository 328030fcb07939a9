#!/usr/bin/env bash
# The search result list of the main window (offscreen) for a word on 5,000,000 of the
# 6,000,000 lines of a 233 MB UTF-8 LF log: the time to build it and the window's peak
# resident memory after opening the file and after the list. grep -c counts the same lines
# (it converts and lists nothing: the pair shows the scale, not a target).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
log=$DATA/log_5m_hits.txt
if [ ! -f "$log" ]; then
  mkdir -p "$DATA"
  awk 'BEGIN { for (i = 1; i <= 6000000; i++)
         printf "%07d %s request served in %d ms\n", i, (i % 6 == 0 ? "INFO " : "ERROR"), i % 997 }' > "$log.tmp"
  mv "$log.tmp" "$log"
fi
cmake --build build --target bench_result_list >/dev/null
out=$(build/bench/result_list/bench_result_list "$log" ERROR 2>/dev/null)
echo "$out" >&2
list=$(echo "$out" | awk '/^list / { print $2 }')
entries=$(echo "$out" | awk '/^list / { print $4 }')
opened=$(echo "$out" | awk '/^peak RSS/ { print $5 }')
after=$(echo "$out" | awk '/^peak RSS/ { print $10 }')
# Through a pipe: grep stops at the first match when its output is /dev/null.
peer=$(seconds 3 sh -c "grep -c ERROR '$log' | cat")
row "result list of 5,000,000 found lines ($entries bytes of entries; peak RSS $opened KB after the open, $after KB after the list)" \
  "$list" "grep -c" "$peer"
