#!/usr/bin/env bash
# The main window on a large log, as a user opens it: a Shift_JIS CR LF log and the same log
# as UTF-8 LF, each of LINES lines (default 30,000,000: about 3 GB), made under /tmp and
# removed at the end. For each: the time from the open to the final line count against
# wc -l (warm cache), the first screen after the open, 行へ移動 to the line before the last,
# and the window's peak RSS beside the bytes the line index holds a line.
# Usage: bench/bench_window_log.sh [LINES]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
lines=${1:-30000000}
work=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_wlog_XXXXXX")
trap 'rm -rf "$work"' EXIT
cmake --build build --target bench_window_log kolbran-tool >/dev/null

# Log lines of about 100 bytes with a little Japanese, written in both forms at once.
python3 - "$work/sjis.log" "$work/utf8.log" "$lines" <<'PY'
import sys
sjis_path, utf8_path, total = sys.argv[1], sys.argv[2], int(sys.argv[3])
levels = ["INFO", "WARN", "DEBUG", "ERROR"]
words = ["受付", "完了", "再試行", "接続"]
with open(sjis_path, "wb") as s, open(utf8_path, "wb") as u:
    n = 0
    while n < total:
        chunk = []
        for n in range(n + 1, min(total, n + 100000) + 1):
            chunk.append("2026-12-14T%02d:%02d:%02d.%03d %s [worker-%d] %s request %d done in %d ms path=/srv/app/v%d" % (
                n // 3600000 % 24, n // 60000 % 60, n // 1000 % 60, n % 1000, levels[n % 4], n % 16,
                words[n % 4], n * 7919 % 1000003, n % 997, n % 9))
        s.write(("\r\n".join(chunk) + "\r\n").encode("cp932"))
        u.write(("\n".join(chunk) + "\n").encode("utf-8"))
PY

settings=$work/settings
mkdir -p "$settings"
for form in sjis utf8; do
  log=$work/$form.log
  cat "$log" > /dev/null  # warm the cache
  size=$(stat -c %s "$log")
  out=$(build/bench/screen/bench_window_log "$log" 2>/dev/null)
  echo "$out" >&2
  count=$(echo "$out" | awk '/^lines/ { print $2 }')
  [ "$count" = "$(wc -l < "$log")" ] || echo "| $form: window line count $count differs from wc -l |"
  # Best of three opens for the times; the memory of the last.
  best_index="" best_first="" best_go=""
  for _ in 1 2 3; do
    out=$(build/bench/screen/bench_window_log "$log" 2>/dev/null)
    i=$(echo "$out" | awk '/^full index/ { print $3 }')
    f=$(echo "$out" | awk '/^first screen/ { print $3 }')
    g=$(echo "$out" | awk '/^go to line/ { print $5 }')
    if [ -z "$best_index" ] || [ "$(echo "$i < $best_index" | bc -l)" = 1 ]; then best_index=$i; fi
    if [ -z "$best_first" ] || [ "$(echo "$f < $best_first" | bc -l)" = 1 ]; then best_first=$f; fi
    if [ -z "$best_go" ] || [ "$(echo "$g < $best_go" | bc -l)" = 1 ]; then best_go=$g; fi
  done
  rss=$(echo "$out" | awk '/^peak RSS/ { print $3 }')
  bytes=$("$TOOL" --settings-dir "$settings" index "$log" --no-limit --index-bytes | sed -n 2p)
  p=$(seconds 3 wc -l "$log")
  name="$form ($((size / 1000000)) MB, $count lines)"
  row "window: open to final count, $name" "$best_index" "wc -l" "$p"
  echo "| window: first screen after the open, $name | $best_first | | | |"
  echo "| window: 行へ移動 to line $((count - 1)), $name | $best_go | | | |"
  per_line=$(echo "scale=2; $bytes / $count" | bc -l)
  allowed=$(( (count * 4) / 1024 + 80 * 1024 ))
  echo "| window: peak RSS (KB; allowed 4 bytes a line + 80 MB = $allowed), index $per_line bytes a line, $name | $rss | | | |"
done
