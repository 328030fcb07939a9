#!/usr/bin/env bash
# Indexing a 1,000,000-line Shift_JIS file (about 100 MB) against wc -l, warm cache.
# bench/bench_index.sh --big adds a 3 GB file of 30,000,000 lines (the
# benchmark text 30 times), made in a folder of its own under /tmp and removed at the end;
# it takes a few minutes and about 3.5 GB of disk. --no-limit keeps the index in memory (the
# compact form, a little over 2 bytes a line).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
src=$DATA/japanese_1m.txt
[ -f "$src" ] || bench/gen_data.sh
cat "$src" > /dev/null  # warm the cache

lines=$("$TOOL" index "$src")
[ "$lines" = "$(wc -l < "$src")" ] || echo "| index: line count $lines differs from wc -l | | | | |"
k=$(seconds 5 "$TOOL" index "$src")
p=$(seconds 5 wc -l "$src")
row "index 1,000,000 lines (100 MB)" "$k" "wc -l" "$p"

# The same text in UTF-8 with LF line ends, as most text is today.
utf8=$DATA/japanese_1m_utf8_lf.txt
[ -f "$utf8" ] || iconv -f CP932 -t UTF-8 "$src" | tr -d '\r' > "$utf8"
cat "$utf8" > /dev/null
lines=$("$TOOL" index "$utf8")
[ "$lines" = "$(wc -l < "$utf8")" ] || echo "| index UTF-8 LF: line count $lines differs from wc -l | | | | |"
k_utf8=$(seconds 5 "$TOOL" index "$utf8")
p_utf8=$(seconds 5 wc -l "$utf8")
row "index 1,000,000 lines, UTF-8 with LF" "$k_utf8" "wc -l" "$p_utf8"

# The same scan without the line limit (the compact memory form of the index).
settings=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_index_XXXXXX")
trap 'rm -rf "$settings"' EXIT
k_disk=$(seconds 3 "$TOOL" --settings-dir "$settings" index "$src" --no-limit)
row "index --no-limit (compact memory form)" "$k_disk" "wc -l" "$p"


# A binary file: lines are cut at chunk ends, the fast line-end search gives way.
bin=$DATA/random_100m.bin
k_bin=$(seconds 5 "$TOOL" index "$bin")
p_bin=$(seconds 5 wc -l "$bin")
row "index a 100 MB binary file" "$k_bin" "wc -l" "$p_bin"

[ "${1:-}" = "--big" ] || exit 0
big=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_big_XXXXXX")
trap 'rm -rf "$settings" "$big"' EXIT
for _ in $(seq 30); do cat "$src"; done > "$big/big.txt"
big_lines=$("$TOOL" --settings-dir "$settings" index "$big/big.txt" --no-limit)
[ "$big_lines" = "$(wc -l < "$big/big.txt")" ] || echo "| index --no-limit: line count $big_lines differs from wc -l | | | | |"
k_big=$(seconds 3 "$TOOL" --settings-dir "$settings" index "$big/big.txt" --no-limit)
p_big=$(seconds 3 wc -l "$big/big.txt")
row "index --no-limit 30,000,000 lines (3 GB), warm" "$k_big" "wc -l" "$p_big"
# Peak memory: the compact index grows by a little over 2 bytes a line.
rss=$(/usr/bin/time -f %M "$TOOL" --settings-dir "$settings" index "$big/big.txt" --no-limit 2>&1 >/dev/null | tail -n 1)
echo "| peak RSS index --no-limit 3 GB (KB) | $rss | | | |"
# Cold: the file's pages are dropped from the cache (this file only) before each run.
drop() { python3 -c 'import os,sys; fd=os.open(sys.argv[1], os.O_RDONLY); os.fsync(fd); os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)' "$big/big.txt"; }
drop; k_cold=$(seconds 1 "$TOOL" --settings-dir "$settings" index "$big/big.txt" --no-limit)
drop; p_cold=$(seconds 1 wc -l "$big/big.txt")
row "index --no-limit 30,000,000 lines (3 GB), cold (file not in the cache)" "$k_cold" "wc -l" "$p_cold"
