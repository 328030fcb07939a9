#!/usr/bin/env bash
# split and join of a 100 MB file at the default 1,440 KB against split -b and cat.
# ROUNDS=N (and BEFORE=another kolbran-tool) adds N interleaved rounds of split + join with
# the best and median wall time and the CPU time of each (see the end).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
# 100 MB of random bytes, made once and kept in bench/data.
src=$DATA/random_100m.bin
if [ ! -f "$src" ]; then
  mkdir -p "$DATA"
  head -c 100000000 /dev/urandom > "$src"
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_splitjoin_XXXXXX")
trap 'rm -rf "$work"' EXIT
cp "$src" "$work/src"
ln -s "$work/src" "$work/peer"

k_split=$(seconds 3 "$TOOL" split "$work/src" --size-kb 1440 --force)
p_split=$(seconds 3 split -b 1474560 -a 3 -d "$work/peer" "$work/peer.")
row "split 100 MB at 1,440 KB" "$k_split" "split -b" "$p_split"

k_join=$(seconds 3 "$TOOL" join "$work/src.001" -o "$work/joined" --force)
p_join=$(seconds 3 sh -c "cat '$work'/peer.* > '$work/catted'")
row "join 100 MB from 1,440 KB pieces" "$k_join" "cat" "$p_join"
cmp -s "$work/src" "$work/joined" || echo "| join: output differs from the source | | | | |"

# Both together, as the speed target puts them: split + join against split -b + cat (which
# do not sync), and against split -b + cat + sync.
k_both=$(seconds 3 sh -c "'$TOOL' split '$work/src' --size-kb 1440 --force && '$TOOL' join '$work/src.001' -o '$work/joined' --force")
p_both=$(seconds 3 sh -c "split -b 1474560 -a 3 -d '$work/peer' '$work/peer.' && cat '$work'/peer.* > '$work/catted'")
p_sync=$(seconds 3 sh -c "split -b 1474560 -a 3 -d '$work/peer' '$work/peer.' && cat '$work'/peer.* > '$work/catted' && sync")
row "split + join 100 MB at 1,440 KB" "$k_both" "split -b + cat" "$p_both"
row "split + join 100 MB at 1,440 KB" "$k_both" "split -b + cat + sync" "$p_sync"

# Interleaved rounds (ROUNDS=N, optionally BEFORE=another kolbran-tool to compare with): each
# round runs every contender once in turn, so that the load of a shared machine falls on all
# alike. Prints the best and the median wall time and the median user + system time.
if [ "${ROUNDS:-0}" -gt 0 ]; then
  declare -A wall cpu
  kolbran_both() { "$1" split "$work/src" --size-kb 1440 --force && "$1" join "$work/src.001" -o "$work/joined" --force; }
  peer_both() { split -b 1474560 -a 3 -d "$work/peer" "$work/peer." && cat "$work"/peer.* > "$work/catted"; }
  contenders=(kolbran peer peer_sync)
  [ -n "${BEFORE:-}" ] && contenders+=(before)
  measure() {
    local name=$1 s e
    s=$(date +%s.%N)
    /usr/bin/time -o "$work/times" -f '%U %S' bash -c "$(declare -f kolbran_both peer_both); work='$work'; case $name in
      kolbran) kolbran_both '$TOOL' ;;
      before) kolbran_both '${BEFORE:-}' ;;
      peer) peer_both ;;
      peer_sync) peer_both && sync ;;
    esac" >/dev/null 2>&1 || true
    e=$(date +%s.%N)
    wall[$name]+="$(echo "$e - $s" | bc -l) "
    cpu[$name]+="$(tail -1 "$work/times" | awk '{print $1 + $2}') "
  }
  loads=""
  for r in $(seq "$ROUNDS"); do
    loads+="$(cut -d' ' -f1 /proc/loadavg) "
    # Each round starts with a different contender.
    for i in $(seq 0 $((${#contenders[@]} - 1))); do
      measure "${contenders[$(( (i + r) % ${#contenders[@]} ))]}"
    done
  done
  stat() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR]=$1} END {printf "%.3f %.3f\n", a[1], (NR%2 ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2)}'; }
  cmp -s "$work/src" "$work/joined" || echo "| join: output differs from the source | | | | |"
  echo "| split + join 100 MB at 1,440 KB, $ROUNDS interleaved rounds, load $(echo $loads | tr ' ' '\n' | sort -g | sed -n '1p;$p' | paste -sd-) | best / median / CPU (user + sys, median) | | | |"
  for name in "${contenders[@]}"; do
    read -r best median < <(echo "${wall[$name]}" | stat)
    read -r _ cpumed < <(echo "${cpu[$name]}" | stat)
    echo "| $name | $best / $median / $cpumed | | | |"
  done
fi
