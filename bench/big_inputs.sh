#!/usr/bin/env bash
# kolbran-tool on a text file of more than 4 GiB (47 copies of bench/data/japanese_1m.txt:
# 5,065,226,660 bytes, 47,000,000 lines): index --no-limit, find, dump, bin with its restore,
# base64-encode with its decode, split with its join. Each result is checked against a peer
# tool or against itself; each run's wall time, CPU time and peak memory are printed beside
# the same run on the 100 MB file. Prints table rows, and a FAILED row for any mismatch.
#
# Long (half an hour or more) and needs about 30 GB free in BIG_DIR (default /tmp), so it is
# not one of the bench/bench_*.sh scripts that bench/run.sh runs. Everything runs under
# `nice -n 19 ionice -c3` so that it stays out of the way of other work; every output is
# removed as soon as it is checked.
# Usage: bench/big_inputs.sh [COPIES [STEP…]]   (steps: index find dump bin base64 split; all
# by default)
set -euo pipefail
# The whole run, checks and peers included, at the lowest CPU and disk priority.
if [ -z "${KOLBRAN_BIG_NICED:-}" ]; then
  KOLBRAN_BIG_NICED=1 exec nice -n 19 ionice -c3 "$0" "$@"
fi
cd "$(dirname "$0")/.."
source bench/common.sh
TOOL=$(realpath "${KOLBRAN_TOOL:-$TOOL}")
copies=${1:-47}
shift || true
steps=" ${*:-index find dump bin base64 split} "
want() { [[ $steps == *" $1 "* ]]; }
small=$DATA/japanese_1m.txt
[ -f "$small" ] || bench/gen_data.sh
small=$(realpath "$small")
work=$(mktemp -d "${BIG_DIR:-/tmp}/kolbran_big_XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C
# Settings of its own (defaults); the disk form of the line index is made there too.
mkdir -p "$work/settings"
K=("$TOOL" --settings-dir "$work/settings")

big=$work/big.txt
bash -c 'for _ in $(seq "$1"); do cat "$2"; done > "$3"' _ "$copies" "$small" "$big"
size=$(stat -c %s "$big")
mb() { echo $(( ($1 + 512) / 1024 )); }
fmt() { echo "$1" | sed ':a;s/\B[0-9]\{3\}\>/,&/;ta'; }
label="$(fmt "$size")-byte file ($copies × japanese_1m.txt)"

# measure NAME CMD…: runs CMD with GNU time; sets WALL, CPU, USER, SYS, RSS (KB). The output
# of CMD goes to $work/NAME.out, its errors to $work/NAME.err; a failure stops the script.
measure() {
  local name=$1; shift
  if ! /usr/bin/time -f '%e %U %S %M' -o "$work/$name.time" "$@" >"$work/$name.out" 2>"$work/$name.err"; then
    echo "| $name: FAILED ($(head -c 300 "$work/$name.err" | tr '\n' ' ')) | | | | |"
    exit 1
  fi
  read -r WALL USER SYS RSS <"$work/$name.time"
  CPU=$(echo "$USER + $SYS" | bc)
}
# Peak memory of the big run against the 100 MB run: "flat" within 32 MB.
memory() {
  local verdict="flat"
  [ $(( $1 - $2 )) -le 32768 ] || verdict="GROWS by $(mb $(( $1 - $2 ))) MB"
  echo "peak RSS $(mb "$1") MB (100 MB run: $(mb "$2") MB, $verdict)"
}
fail() { echo "| $1: FAILED | | | | |"; }
ratio() { echo "scale=2; $1 / $2" | bc -l; }

# --- index --no-limit against wc -l
if want index; then
measure index_small "${K[@]}" index "$small" --no-limit
small_rss=$RSS
measure index "${K[@]}" index "$big" --no-limit
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
lines=$(tail -n 1 "$work/index.out")
measure wc wc -l "$big"
expected=$(cut -d' ' -f1 "$work/wc.out")
[ "$lines" = "$expected" ] || fail "index --no-limit: $lines lines, wc -l counts $expected"
echo "| $label: index --no-limit prints $(fmt "$lines") lines = wc -l; CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$small_rss") | $k | wc -l | $WALL | $(ratio "$k" "$WALL") |"
fi

# --- find: the found lines' numbers against grep -n, the heading's count against them. find
# indexes as the viewer does: past 1,000,000 lines it warns and searches those lines only.
# With debug flag 3 (here a KOLBRAN.DAT of the default settings with that flag, as the program
# writes it) the index takes its disk form, without the limit, and every line is searched.
if want find; then
word=5555
disk_settings=$work/settings_disk
mkdir -p "$disk_settings"
xxd -r -p >"$disk_settings/KOLBRAN.DAT" <<'HEX'
f10000009dffffff20000000000028410000000031322d31332d323032360000826c82722096be92a9202020202020202020202020202020202031302e3520202020
00000000000000000000ffff0100ffff50007800f0000000040001000100010001000000000000000000000000000000000000000000ffffff000000000007000000
ffff0a000400000000002020000005000200000000000000000000000000000020202020202020202020202020202020202020202020202020202020202020202020
20202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020202020200000040000004b4f4c42
52414e2052554c4553403531320000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000
HEX
for form in limit disk; do
  if [ $form = limit ]; then S=("${K[@]}"); else S=("$TOOL" --settings-dir "$disk_settings"); fi
  measure find_small "${S[@]}" find "$word" "$small"
  small_rss=$RSS
  measure find "${S[@]}" find "$word" "$big"
  k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
  if grep -q "1,000,001行以降は読み込めません" "$work/find.err"; then
    scope="the first 1,000,000 lines (the viewer's limit, warned on stderr)"
    measure grep sh -c 'head -n 1000000 "$1" | grep -a -n "$2"' _ "$big" "$word"
  else
    scope="every line (debug flag 3: the disk form of the index)"
    measure grep grep -a -n "$word" "$big"
  fi
  head -n -1 "$work/find.out" | cut -f1 >"$work/find.lines"
  cut -d: -f1 "$work/grep.out" >"$work/grep.lines"
  found=$(tail -n 1 "$work/find.out" | sed 's/.*は \([0-9,]*\)行.*/\1/; s/,//g')
  cmp -s "$work/find.lines" "$work/grep.lines" || fail "find: the listed line numbers differ from grep -n's"
  [ "$found" = "$(wc -l <"$work/grep.lines")" ] || fail "find: heading says $found lines, grep finds $(wc -l <"$work/grep.lines")"
  last=$(tail -n 1 "$work/find.lines")
  echo "| $label: find $word searches $scope: lists $(fmt "$found") lines, numbers = grep -n's (last $(fmt "$last")); CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$small_rss") | $k | grep -n | $WALL | $(ratio "$k" "$WALL") |"
done
fi

# --- dump: every line's offset and hexadecimal groups against xxd -g4 (the character
# columns differ: Kolbran shows Shift_JIS characters); the last, padded line is left out.
if want dump; then
measure dump_small "${K[@]}" dump "$small" -o "$work/small.DMP"
small_rss=$RSS
rm -f "$work/small.DMP"
measure dump "${K[@]}" dump "$big" -o "$work/big.DMP"
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
dump_size=$(stat -c %s "$work/big.DMP")
dump_lines=$(( (size + 15) / 16 ))
[ "$(( $(wc -l <"$work/big.DMP") + 1 ))" = "$dump_lines" ] || fail "dump: $(wc -l <"$work/big.DMP") line ends for $dump_lines lines"
if ! cmp -s <(tr -d '\r' <"$work/big.DMP" | cut -d' ' -f1-5 | head -n $((dump_lines - 1))) \
               <(/usr/bin/time -f '%e' -o "$work/xxd.time" xxd -u -g4 -c16 "$big" | cut -d' ' -f1-5 | tr -d ':' | tr a-f A-F | head -n $((dump_lines - 1))); then
  fail "dump: offsets or bytes differ from xxd's"
fi
rm -f "$work/big.DMP"
echo "| $label: dump writes $(fmt "$dump_size") bytes, $(fmt "$dump_lines") lines, offsets and bytes = xxd -g4 (to a pipe); CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$small_rss") | $k | xxd -u -g4 | $(cat "$work/xxd.time") | $(ratio "$k" "$(cat "$work/xxd.time")") |"
fi

# --- bin, then restore: restore(bin(x)) = x
if want bin; then
measure bin_small "${K[@]}" bin "$small" -o "$work/small.B"
bin_small_rss=$RSS
measure restore_small "${K[@]}" restore "$work/small.B" -o "$work/small.XXX"
restore_small_rss=$RSS
rm -f "$work/small.B" "$work/small.XXX"
measure bin "${K[@]}" bin "$big" -o "$work/big.B"
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
bin_size=$(stat -c %s "$work/big.B")
echo "| $label: bin writes $(fmt "$bin_size") bytes; CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$bin_small_rss") | $k | | | |"
measure restore "${K[@]}" restore "$work/big.B" -o "$work/big.XXX"
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
rm -f "$work/big.B"
cmp -s "$big" "$work/big.XXX" || fail "restore(bin(x)) differs from x"
rm -f "$work/big.XXX"
echo "| $label: restore of its binary display file = the file (cmp); CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$restore_small_rss") | $k | | | |"
fi

# --- base64-encode against base64 -w 76 (LF line ends there, CR LF here), then decode
if want base64; then
measure b64_small "${K[@]}" base64-encode "$small" -o "$work/small.b64"
enc_small_rss=$RSS
measure b64d_small "${K[@]}" base64-decode "$work/small.b64" -o "$work/small.XXX"
dec_small_rss=$RSS
rm -f "$work/small.b64" "$work/small.XXX"
measure b64 "${K[@]}" base64-encode "$big" -o "$work/big.b64"
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
b64_size=$(stat -c %s "$work/big.b64")
ours=$(tr -d '\r' <"$work/big.b64" | sha256sum | cut -d' ' -f1)
measure base64 base64 -w 76 "$big"
theirs=$(sha256sum <"$work/base64.out" | cut -d' ' -f1)
peer_size=$(stat -c %s "$work/base64.out")
peer_lines=$(wc -l <"$work/base64.out")
rm -f "$work/base64.out"
[ "$ours" = "$theirs" ] || fail "base64-encode: text differs from base64 -w 76's"
[ "$b64_size" = "$(( peer_size + peer_lines ))" ] || fail "base64-encode: $b64_size bytes, base64 -w 76 has $peer_size in $peer_lines lines"
echo "| $label: base64-encode writes $(fmt "$b64_size") bytes, the text of base64 -w 76 (sha256, CR LF); CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$enc_small_rss") | $k | base64 -w 76 | $WALL | $(ratio "$k" "$WALL") |"
measure b64d "${K[@]}" base64-decode "$work/big.b64" -o "$work/big.XXX"
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
rm -f "$work/big.b64"
cmp -s "$big" "$work/big.XXX" || fail "base64-decode(base64-encode(x)) differs from x"
rm -f "$work/big.XXX"
echo "| $label: base64-decode of its BASE64 text = the file (cmp); CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$dec_small_rss") | $k | | | |"
fi

# --- split: the default 1,440 KB would give more than 999 pieces (refused, with the
# smallest size that fits); at 204,800 KB each piece = split -b's (sha256), and join = x.
if want split; then
fits=$(( ((size + 998) / 999 + 10239) / 10240 * 10 ))
refusal=""
if [ $(( (size + 1474559) / 1474560 )) -gt 999 ]; then
  refusal="; 1,440 KB refused, asks for $(fmt "$fits") KB"
  if "${K[@]}" split "$big" >/dev/null 2>"$work/refused.err"; then
    fail "split at 1,440 KB: not refused"
  fi
  grep -q "$(fmt "$fits") KB" "$work/refused.err" || fail "split refusal: $(cat "$work/refused.err") (expected $(fmt "$fits") KB)"
fi
# The 100 MB file through a link of its own, so that its piece goes into the work folder.
ln -s "$small" "$work/small.txt"
measure split_small "${K[@]}" split "$work/small.txt" --size-kb 204800
small_rss=$RSS
rm -f "$work"/small.[0-9][0-9][0-9] "$work/small.txt"
measure split "${K[@]}" split "$big" --size-kb 204800
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
pieces=$(ls "$work"/big.[0-9][0-9][0-9] | wc -l)
sha256sum "$work"/big.[0-9][0-9][0-9] | cut -d' ' -f1 >"$work/ours.sha"
measure peer_split split -b 209715200 -a 3 -d "$big" "$work/peer."
peer_wall=$WALL
sha256sum "$work"/peer.[0-9][0-9][0-9] | cut -d' ' -f1 >"$work/theirs.sha"
rm -f "$work"/peer.[0-9][0-9][0-9]
cmp -s "$work/ours.sha" "$work/theirs.sha" || fail "split: pieces differ from split -b's"
echo "| $label: split --size-kb 204800 writes $pieces pieces = split -b's (sha256)$refusal; CPU $kc s (user $ku, sys $ks); $(memory "$krss" "$small_rss") | $k | split -b | $peer_wall | $(ratio "$k" "$peer_wall") |"
measure join "${K[@]}" join "$work/big.001" -o "$work/joined"
k=$WALL; kc=$CPU; ku=$USER; ks=$SYS; krss=$RSS
rm -f "$work"/big.[0-9][0-9][0-9]
cmp -s "$big" "$work/joined" || fail "join of the pieces differs from the file"
rm -f "$work/joined"
echo "| $label: join of the $pieces pieces = the file (cmp); CPU $kc s (user $ku, sys $ks); peak RSS $(mb "$krss") MB | $k | | | |"
fi
