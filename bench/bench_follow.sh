#!/usr/bin/env bash
# kolbran-tool follow against tail -F, both following one file that a writer appends to at
# 10,000 lines a second for 30 seconds (one write per line, as a logger does): every line
# must come out once and in order, and the CPU time each follower used is shown side by
# side. bench/bench_follow.sh SECONDS shortens the run.
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/common.sh
seconds_run=${1:-30}
rate=10000
work=$(mktemp -d "${TMPDIR:-/tmp}/kolbran_bench_follow_XXXXXX")
pids=()
trap 'kill "${pids[@]}" 2>/dev/null || true; rm -rf "$work"' EXIT
log=$work/app.log
: > "$log"

"$TOOL" --settings-dir "$work" follow "$log" --lines 0 > "$work/kolbran.out" 2>/dev/null &
k_pid=$!
tail -F -n 0 "$log" > "$work/tail.out" 2>/dev/null &
t_pid=$!
pids=("$k_pid" "$t_pid")

# The writer: one line per write, paced to the rate; the expected text is written beside.
python3 - "$log" "$work/expected" "$rate" "$seconds_run" <<'EOF'
import os, sys, time
path, expected, rate, seconds = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4])
fd = os.open(path, os.O_WRONLY | os.O_APPEND)
with open(expected, "wb") as out:
    start = time.monotonic()
    for n in range(rate * seconds):
        line = ("%08d ログの一行 INFO request served in %d ms\n" % (n, n % 977)).encode()
        os.write(fd, line)
        out.write(line)
        due = start + (n + 1) / rate
        pause = due - time.monotonic()
        if pause > 0.001:
            time.sleep(pause)
os.close(fd)
EOF

# Both have read everything once their output matches the written size (or 10 s passed).
want=$(stat -c %s "$work/expected")
for _ in $(seq 100); do
  [ "$(stat -c %s "$work/kolbran.out")" -ge "$want" ] && [ "$(stat -c %s "$work/tail.out")" -ge "$want" ] && break
  sleep 0.1
done

# CPU seconds (user + system) of a process so far, from /proc.
cpu() { awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$1/stat"; }
k_cpu=$(cpu "$k_pid")
t_cpu=$(cpu "$t_pid")
kill -TERM "$k_pid" "$t_pid"
wait "$k_pid" || true
wait "$t_pid" || true

check() {
  if cmp -s "$work/expected" "$1"; then echo "every line once, in order"; else
    echo "DIFFERS: $(wc -l < "$1") of $(wc -l < "$work/expected") lines"; fi
}
echo "| follow, $rate lines/s for $seconds_run s: kolbran-tool follow | $(check "$work/kolbran.out") | tail -F | $(check "$work/tail.out") | |"
row "follow CPU seconds ($((rate * seconds_run)) lines)" "$k_cpu" "tail -F" "$t_cpu"
