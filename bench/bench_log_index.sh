#!/usr/bin/env bash
# A large log without the line limit: the time from the open to the final line count against
# wc -l (warm cache), and the bytes the in-memory line index takes a line.
# Scale: a 300 MB UTF-8 log of about 4,200,000 lines of 60 to 90 bytes, made under /tmp and
# removed at the end (kept modest for a shared machine; the index costs grow linearly, so a
# 3 GB log takes ten times the time and memory). The scan is the window's: kolbran-tool index
# runs the same loader, without the screen.
# The bytes a line are those the index reports it holds (index --index-bytes); peak RSS is
# printed beside it (it also counts the pages of the file the scan maps).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_log_XXXXXX")
trap 'rm -rf "$work"' EXIT
log=$work/app.log
python3 - "$log" <<'PY'
import sys
levels = ["INFO", "WARN", "DEBUG", "ERROR"]
with open(sys.argv[1], "w", encoding="utf-8") as f:
    size, n = 0, 0
    chunk = []
    while size < 300 * 1000 * 1000:
        n += 1
        line = "2026-12-13T%02d:%02d:%02d.%03d %s [worker-%d] request %d done in %d ms\n" % (
            n // 3600000 % 24, n // 60000 % 60, n // 1000 % 60, n % 1000, levels[n % 4], n % 16,
            n * 7919 % 1000003, n % 997)
        size += len(line)
        chunk.append(line)
        if len(chunk) == 10000:
            f.write("".join(chunk))
            chunk = []
    f.write("".join(chunk))
PY
settings=$work/settings
mkdir -p "$settings"
cat "$log" > /dev/null  # warm the cache

lines=$("$TOOL" --settings-dir "$settings" index "$log" --no-limit)
[ "$lines" = "$(wc -l < "$log")" ] || echo "| index log: line count $lines differs from wc -l | | | | |"
k=$(seconds 3 "$TOOL" --settings-dir "$settings" index "$log" --no-limit)
p=$(seconds 3 wc -l "$log")
row "index a 300 MB log of $lines lines, no line limit (open to final count)" "$k" "wc -l" "$p"

bytes=$("$TOOL" --settings-dir "$settings" index "$log" --no-limit --index-bytes | sed -n 2p)
per_line=$(echo "scale=2; $bytes / $lines" | bc -l)
echo "| bytes of line index a line, 300 MB log ($bytes bytes) | $per_line | | | |"
rss=$(/usr/bin/time -f %M "$TOOL" --settings-dir "$settings" index "$log" --no-limit 2>&1 >/dev/null | tail -n 1)
echo "| peak RSS index --no-limit 300 MB log (KB) | $rss | | | |"
