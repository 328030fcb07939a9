#!/usr/bin/env bash
# kolbran-tool as a command: its start-up (--version, a small index) against coreutils
# programs that start as little (and against an earlier build given as KOLBRAN_BEFORE), and
# what the progress line costs a 100 MB dump: the same run under `script` with stderr the
# terminal and with stderr not a terminal, interleaved.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
TOOL=${KOLBRAN_TOOL:-$TOOL}
SRC=$DATA/random_100m.bin
[ -s "$SRC" ] || bench/gen_data.sh
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

printf 'a\r\nb\r\nc\r\n' >"$WORK/small.txt"
version=$(seconds 20 "$TOOL" --version)
index=$(seconds 20 "$TOOL" index "$WORK/small.txt")
row "kolbran-tool --version (start-up), best of 20" "$version" "cat --version" "$(seconds 20 cat --version)"
row "index of a 3-line file (start-up), best of 20" "$index" "wc -l" "$(seconds 20 wc -l "$WORK/small.txt")"
if [ -n "${KOLBRAN_BEFORE:-}" ]; then
  row "kolbran-tool --version (start-up), best of 20" "$version" "the build before" "$(seconds 20 "$KOLBRAN_BEFORE" --version)"
  row "index of a 3-line file (start-up), best of 20" "$index" "the build before" "$(seconds 20 "$KOLBRAN_BEFORE" index "$WORK/small.txt")"
fi

cat "$SRC" >/dev/null
tty_dump() { script -qec "'$TOOL' dump '$SRC' -o '$WORK/t.DMP' --force" /dev/null >/dev/null; }
pipe_dump() { script -qec "'$TOOL' dump '$SRC' -o '$WORK/p.DMP' --force 2>/dev/null" /dev/null >/dev/null; }
tty=""; pipe=""
for _ in 1 2 3 4 5; do
  t=$(seconds 1 tty_dump); p=$(seconds 1 pipe_dump)
  if [ -z "$tty" ] || [ "$(echo "$t < $tty" | bc -l)" = 1 ]; then tty=$t; fi
  if [ -z "$pipe" ] || [ "$(echo "$p < $pipe" | bc -l)" = 1 ]; then pipe=$p; fi
done
row "dump 100 MB, progress line on a terminal (best of 5, interleaved)" "$tty" \
  "the same, stderr not a terminal" "$pipe"
