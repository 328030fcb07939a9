#!/usr/bin/env bash
# The editor's write-back (kolbran-tool splice: index, then one line replaced at line 900,000)
# against sed -i on the same line, and the whole-file replacement (kolbran-tool replace) of a
# word on 1 % of the lines and of one on every line against LC_ALL=C sed -i. Each run rewrites
# its file in place (the replacement keeps the word, so every run finds it again). Then the
# editor's range load (bench_editor_range: the indexed document, the lines around line 1 and
# line 900,000) against sed -n printing the same lines, and the peak memory of the writers on
# the 100 MB file and on its first 10 MB.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
src=$DATA/japanese_1m.txt
[ -f "$src" ] || bench/gen_data.sh
work=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_editor_XXXXXX")
trap 'rm -rf "$work"' EXIT
LC_ALL=C awk '{ sub(/\r$/, ""); printf "%s%s Mark\r\n", $0, (NR % 100 == 0 ? " Needle" : "") }' "$src" > "$work/text.txt"
cp "$work/text.txt" "$work/peer.txt"
text=$work/text.txt
peer=$work/peer.txt
printf 'x\r\n' > "$work/line.txt"

k=$(seconds 3 "$TOOL" splice "$text" 900000 900000 --text-file "$work/line.txt")
p=$(seconds 3 sed -i '900000s/^/x/' "$peer")
row "save one line at line 900,000 of 1,000,000 (splice)" "$k" "sed -i" "$p"
k=$(seconds 3 "$TOOL" replace Needle Needle "$text")
p=$(seconds 3 env LC_ALL=C sed -i 's/Needle/Needle/g' "$peer")
row "replace a word on 1 % of 1,000,000 lines" "$k" "sed -i s///g" "$p"
k=$(seconds 3 "$TOOL" replace Mark Mark "$text")
p=$(seconds 3 env LC_ALL=C sed -i 's/Mark/Mark/g' "$peer")
row "replace a word on every line of 1,000,000" "$k" "sed -i s///g" "$p"

cmake --build build --target bench_editor_range >/dev/null
out=$(build/bench/editor_range/bench_editor_range "$text" 900000 200)
ms_at() { echo "$out" | awk -v l="line $1:" '$1 " " $2 == l { print $4 }'; }
s1=$(echo "scale=6; $(ms_at 1) / 1000" | bc -l)
s121=$(echo "scale=6; $(ms_at 121) / 1000" | bc -l)
s9=$(echo "scale=6; $(ms_at 900000) / 1000" | bc -l)
p=$(seconds 3 sed -n '899880,900240p' "$text")
row "editor range load at line 900,000 (lines 899,880-900,240; best of 200)" "$(printf '%.6f' "$s9")" "at line 1 (lines 1-241)" "$(printf '%.6f' "$s1")"
row "editor range load at line 900,000 (lines 899,880-900,240; best of 200)" "$(printf '%.6f' "$s9")" "at line 121 (lines 1-361)" "$(printf '%.6f' "$s121")"
echo "| editor range load at line 900,000 (lines 899,880-900,240; best of 200) | $(printf '%.6f' "$s9") | sed -n '899880,900240p' | $p | $(printf '%.4f' "$(echo "$s9 / $p" | bc -l)") |"

if [ -x /usr/bin/time ]; then
  head -n 100000 "$text" > "$work/text10.txt"
  peak() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }
  m100=$(peak "$TOOL" replace Needle Needle "$text")
  m10=$(peak "$TOOL" replace Needle Needle "$work/text10.txt")
  row "peak RSS replace, 100 MB file (KB)" "$m100" "its first 10 MB (KB)" "$m10"
  m100=$(peak "$TOOL" splice "$text" 900000 900000 --text-file "$work/line.txt")
  m10=$(peak "$TOOL" splice "$work/text10.txt" 90000 90000 --text-file "$work/line.txt")
  row "peak RSS splice, 100 MB file (KB)" "$m100" "its first 10 MB (KB)" "$m10"
fi
