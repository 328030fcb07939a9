#!/usr/bin/env bash
# The file compare (kolbran-tool compare -o) on 300,000-line files against diff, both
# pairings (the default one and --minimal): the first 300,000 lines of the benchmark text
# with 1 % of the lines changed and with every line changed, the same as UTF-8 with LF, and
# generated lines from a small set (many repeats) with 1 % changed. Time and peak memory (GNU time), and the lines
# each lists as added or deleted against diff's count of them.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
src=$DATA/japanese_1m.txt
[ -f "$src" ] || bench/gen_data.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_compare_XXXXXX")
trap 'rm -rf "$work"' EXIT
head -n 300000 "$src" > "$work/old.txt"
LC_ALL=C awk 'NR % 100 == 0 { sub(/\r$/, ""); printf "%s changed\r\n", $0; next } { print }' "$work/old.txt" > "$work/some.txt"
LC_ALL=C awk '{ sub(/\r$/, ""); printf "%s!\r\n", $0 }' "$work/old.txt" > "$work/all.txt"
# The same lines as UTF-8 with LF, 1 % and every line changed.
iconv -f CP932 -t UTF-8 "$work/old.txt" | LC_ALL=C sed 's/\r$//' > "$work/u8_old.txt"
LC_ALL=C awk 'NR % 100 == 0 { printf "%s changed\n", $0; next } { print }' "$work/u8_old.txt" > "$work/u8_some.txt"
LC_ALL=C awk '{ printf "%s!\n", $0 }' "$work/u8_old.txt" > "$work/u8_all.txt"
# 300,000 lines out of 40 different ones (blank lines among them), and a copy with every
# 100th line changed.
LC_ALL=C awk 'BEGIN { srand(7); for (n = 1; n <= 300000; n++) { k = int(rand() * 40); if (k < 4) printf "\r\n"; else printf "repeated line %d\r\n", k } }' > "$work/rep_old.txt"
LC_ALL=C awk 'NR % 100 == 0 { printf "changed %d\r\n", NR; next } { print }' "$work/rep_old.txt" > "$work/rep_new.txt"

# peak_kb CMD…: the peak resident set of one run, in KB.
peak_kb() {
  /usr/bin/time -f '%M' -o "$work/rss" "$@" >/dev/null 2>&1 || true
  tail -n 1 "$work/rss"
}

# Lines listed as added or deleted: every numbered row (a line's first row).
listed() { LC_ALL=C grep -aoE '(^ *|[|+] )[0-9]{4,6}\|' "$1" | wc -l; }

for case in some all rep u8_some u8_all; do
  old=$work/old.txt new=$work/$case.txt
  label="1 % of the lines changed"
  [ "$case" = all ] && label="every line changed"
  [ "$case" = rep ] && { old=$work/rep_old.txt; new=$work/rep_new.txt; label="repeated lines, 1 % changed"; }
  [ "$case" = u8_some ] && { old=$work/u8_old.txt; label="UTF-8 LF, 1 % of the lines changed"; }
  [ "$case" = u8_all ] && { old=$work/u8_old.txt; label="UTF-8 LF, every line changed"; }
  p=$(seconds 3 sh -c "diff '$old' '$new' > '$work/diff.txt'")
  pm=$(peak_kb sh -c "exec diff '$old' '$new' > '$work/diff.txt'")
  d=$(LC_ALL=C grep -ac '^[<>]' "$work/diff.txt" || true)
  for mode in "" --minimal; do
    name="compare 300,000 lines, $label"
    [ -n "$mode" ] && name="compare --minimal 300,000 lines, $label"
    k=$("$TOOL" compare "$old" "$new" $mode -o "$work/list.txt" --force >/dev/null 2>&1 || true
        seconds 3 "$TOOL" compare "$old" "$new" $mode -o "$work/list.txt" --force)
    row "$name (added + deleted lines listed: $(listed "$work/list.txt"), diff: $d)" "$k" "diff" "$p"
    km=$(peak_kb "$TOOL" compare "$old" "$new" $mode -o "$work/list.txt" --force)
    row "$name: peak memory (MB)" "$(echo "scale=1; $km / 1024" | bc -l)" "diff" \
      "$(echo "scale=1; $pm / 1024" | bc -l)"
  done
done

# The minimal search's worst case: two independent random 60,000-line files of 40 distinct
# lines (the search stops after 4,096 edits each way, as diff's does).
LC_ALL=C awk 'BEGIN { srand(11); for (n = 1; n <= 60000; n++) printf "line %d\r\n", int(rand() * 40) }' > "$work/r1.txt"
LC_ALL=C awk 'BEGIN { srand(12); for (n = 1; n <= 60000; n++) printf "line %d\r\n", int(rand() * 40) }' > "$work/r2.txt"
p=$(seconds 3 sh -c "diff '$work/r1.txt' '$work/r2.txt' > '$work/diff.txt'")
d=$(LC_ALL=C grep -ac '^[<>]' "$work/diff.txt" || true)
k=$(seconds 3 "$TOOL" compare "$work/r1.txt" "$work/r2.txt" --minimal -o "$work/list.txt" --force)
row "compare --minimal, two random 60,000-line files of 40 distinct lines (added + deleted lines listed: $(listed "$work/list.txt"), diff: $d)" "$k" "diff" "$p"
