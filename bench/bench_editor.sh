#!/usr/bin/env bash
# The editor's write-back (kolbran-tool splice: index on disk, then one line replaced at line 900,000)
# against sed -i on the same line, and the whole-file replacement (kolbran-tool replace) of a
# word on 1 % of the lines and of one on every line against LC_ALL=C sed -i, on the Shift_JIS CR LF
# file and on its UTF-8 LF copy. Each run rewrites
# its file in place (the replacement keeps the word, so every run finds it again). Then the
# editor's range load (bench_editor_range: the indexed document, the lines around line 1, line 121
# and line 900,000; read alone, shown in the open editor, and the editor opened on it) against sed
# -n printing the same lines, and the peak memory of the writers on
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
# The same document as UTF-8 with LF line ends: the replacement and the splice keep its form.
iconv -f CP932 -t UTF-8 "$text" | LC_ALL=C sed 's/\r$//' > "$work/utf8.txt"
cp "$work/utf8.txt" "$work/utf8peer.txt"
k=$(seconds 3 "$TOOL" replace Needle Needle "$work/utf8.txt")
p=$(seconds 3 env LC_ALL=C sed -i 's/Needle/Needle/g' "$work/utf8peer.txt")
row "replace a word on 1 % of 1,000,000 lines, UTF-8 LF ($(( $(stat -c %s "$work/utf8.txt") / 1000000 )) MB)" "$k" "sed -i s///g" "$p"
printf 'x\n' > "$work/line_lf.txt"
k=$(seconds 3 "$TOOL" splice "$work/utf8.txt" 900000 900000 --text-file "$work/line_lf.txt")
p=$(seconds 3 sed -i '900000s/^/x/' "$work/utf8peer.txt")
row "save one line at line 900,000 of 1,000,000 (splice), UTF-8 LF" "$k" "sed -i" "$p"

cmake --build build --target bench_editor_range >/dev/null
out=$(QT_QPA_PLATFORM=offscreen build/bench/editor_range/bench_editor_range "$text" 900000 200 2>/dev/null)
# ms KIND LINE: the best time of a measure (load, show, open) at a line, in seconds.
sec() { echo "$out" | awk -v k="$1" -v l="$2:" '$1 == k && $3 == l { printf "%.6f", $5 / 1000 }'; }
chars() { echo "$out" | awk -v k="$1" -v l="$2:" '$1 == k && $3 == l { print $(NF - 1) }'; }
p=$(seconds 3 sed -n '899880,900240p' "$text")
for kind in load show open; do
  case $kind in
    load) what="editor range load (read and decoded)" ;;
    show) what="editor goes to the range (F5/F6: loaded, put in the box, scrolled, painted)" ;;
    open) what="editor window opened on the range (built and painted)" ;;
  esac
  row "$what at line 900,000 (lines 899,880-900,240; best of 200)" "$(sec $kind 900000)" "at line 1 (lines 1-241)" "$(sec $kind 1)"
  row "$what at line 900,000 (lines 899,880-900,240; best of 200)" "$(sec $kind 900000)" "at line 121 (lines 1-361)" "$(sec $kind 121)"
  per9=$(echo "$(sec $kind 900000) / $(chars $kind 900000)" | bc -l)
  per1=$(echo "$(sec $kind 1) / $(chars $kind 1)" | bc -l)
  echo "| $what at line 900,000, per character of the range: ns | $(printf '%.2f' "$(echo "$per9 * 1000000000" | bc -l)") | at line 1 | $(printf '%.2f' "$(echo "$per1 * 1000000000" | bc -l)") | $(printf '%.2f' "$(echo "$per9 / $per1" | bc -l)") |"
  echo "| $what at line 900,000 (best of 200) | $(sec $kind 900000) | sed -n '899880,900240p' | $p | $(printf '%.4f' "$(echo "$(sec $kind 900000) / $p" | bc -l)") |"
done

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
