#!/usr/bin/env bash
# Prints the speed figures of the pressure solvers as a table: the dam break at 140 x 70 and
# 280 x 140 to t = 0.2 s with each solver (and, when a second binary is given, with an
# earlier build for comparison), and the half-full still tank at growing sizes with the
# multigrid solver. Every timed run is repeated REPEAT times and the run with the least
# processor time shown (on a shared machine the wall time grows with the other users' load;
# both are printed), with the load average before the runs.
#
#   bench/speed_table.sh [BENCH_BINARY] [BASE_BINARY]
#     BENCH_BINARY  bench_flume_speed of this tree (default build/bench_flume_speed)
#     BASE_BINARY   bench_flume_speed built from another revision (iccg only), optional
#   REPEAT=3 TANK_SIZES="250 500 1000 2000" TANK_CYCLES=20 DAM_SIZES="140 280" THREADS="1"
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$root/build/bench_flume_speed}")"
base="${2:-}"
[ -n "$base" ] && base="$(realpath "$base")"
repeat="${REPEAT:-3}"
tank_sizes="${TANK_SIZES:-250 500 1000 2000}"
tank_cycles="${TANK_CYCLES:-20}"
dam_sizes="${DAM_SIZES:-140 280}"
threads="${THREADS:-1}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

field() { sed -n "s/^$1 //p" "$2" | head -1; }

# Runs one case REPEAT times; leaves the output of the fastest run in $work/best.
best_of() {
  local best="" w
  for _ in $(seq "$repeat"); do
    rm -rf "$work/run" && mkdir -p "$work/run"
    (cd "$work/run" && "$@" >"$work/out") || true
    w="$(field cpu_s "$work/out")"
    [ -n "$w" ] || w="$(field cpu_seconds_per_cycle "$work/out")"
    [ -n "$w" ] || w=1e30
    if [ -z "$best" ] || awk -v a="$w" -v b="$best" 'BEGIN { exit !(a < b) }'; then
      best="$w"
      cp "$work/out" "$work/best"
    fi
  done
}

echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; least of $repeat runs"
echo
printf '%-10s %-6s %-9s %-7s %7s %7s %7s %8s %8s  %s\n' case build solver threads cells cycles "it/cyc" "cpu s" "wall s" \
  "front at 0.05 0.10 0.15 0.20 s (m)"
for n in $dam_sizes; do
  runs=()
  [ -n "$base" ] && runs+=("base iccg 1")
  for t in $threads; do runs+=("this iccg $t" "this multigrid $t"); done
  for r in "${runs[@]}"; do
    set -- $r
    b="$bin"
    [ "$1" = base ] && b="$base"
    if [ "$1" = base ]; then best_of "$b" dam-break "$n"; else best_of "$b" dam-break "$n" "$2" "$3"; fi
    fronts="$(sed -n 's/^front_[0-9.]* //p' "$work/best" | tr '\n' ' ')"
    printf '%-10s %-6s %-9s %-7s %7s %7s %7s %8s %8s  %s\n' "dam-break" "$1" "$2" "$3" \
      "$(field cells "$work/best")" "$(field cycles "$work/best")" \
      "$(field iterations_per_cycle "$work/best")" "$(field cpu_s "$work/best")" \
      "$(field wall_s "$work/best")" "$fronts"
  done
done
echo
printf '%-10s %-9s %9s %7s %9s %7s %9s %9s %11s %9s %5s\n' case solver cells cycles "first it" "it/cyc" \
  "cpu s/cyc" "wall s/cyc" "p wall s/cyc" "peak MiB" conv
for n in $tank_sizes; do
  best_of "$bin" tank "$n" "$tank_cycles" multigrid 1
  printf '%-10s %-9s %9s %7s %9s %7s %9s %9s %11s %9s %5s\n' tank multigrid "$(field cells "$work/best")" \
    "$(field cycles "$work/best")" "$(field first_cycle_iterations "$work/best")" \
    "$(field iterations_per_cycle "$work/best")" "$(field cpu_seconds_per_cycle "$work/best")" \
    "$(field seconds_per_cycle "$work/best")" \
    "$(field pressure_seconds_per_cycle "$work/best")" "$(field peak_mib "$work/best")" \
    "$(field converged "$work/best")"
done
