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
#   REPEAT=3 TANK_SIZES="250 500 1000 2000" TANK_CYCLES=20 DAM_SIZES="140 280" THREADS="1 2"
#
# After each dam-break size: how far the multigrid fronts lie from the IC-CG ones (largest
# relative difference over the four instants, one thread), whether a threaded run ended with
# the same fronts, cycles and iterations as one thread, and the speed-up of the least wall
# times.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bin="$(realpath "${1:-$root/build/bench_flume_speed}")"
base="${2:-}"
[ -n "$base" ] && base="$(realpath "$base")"
repeat="${REPEAT:-3}"
tank_sizes="${TANK_SIZES:-250 500 1000 2000}"
tank_cycles="${TANK_CYCLES:-20}"
dam_sizes="${DAM_SIZES:-140 280}"
threads="${THREADS:-1 2}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

field() { sed -n "s/^$1 //p" "$2" | head -1; }

# Runs one case REPEAT times; leaves the output of the run with the least processor time in
# $work/best, and the least wall time of the repeats in $least_wall (what a threaded run is
# judged by: its processor time is the sum over its threads).
least_wall=""
best_of() {
  local best="" w wall
  least_wall=""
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
    wall="$(field wall_s "$work/out")"
    [ -n "$wall" ] || wall=1e30
    if [ -z "$least_wall" ] || awk -v a="$wall" -v b="$least_wall" 'BEGIN { exit !(a < b) }'; then
      least_wall="$wall"
    fi
  done
}

# Threads that spin while they wait stall a team whose partner has no core (a shared machine
# with more work than cores): they are asked to sleep instead, unless the caller chose.
export OMP_WAIT_POLICY="${OMP_WAIT_POLICY:-passive}"
declare -A wall_of result_of fronts_of
echo "load average before the runs: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores; least of $repeat runs;" \
  "OMP_WAIT_POLICY=$OMP_WAIT_POLICY"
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
      "$least_wall" "$fronts"
    if [ "$1" = this ]; then
      key="$2-$3"
      wall_of[$key]="$least_wall"
      result_of[$key]="$(field cycles "$work/best") $(field iterations_per_cycle "$work/best") $fronts"
      fronts_of[$key]="$fronts"
    fi
  done
  first="${threads%% *}"
  if [ -n "${fronts_of[iccg-$first]:-}" ] && [ -n "${fronts_of[multigrid-$first]:-}" ]; then
    echo "  $n: multigrid fronts vs iccg, largest relative difference: $(
      paste <(tr ' ' '\n' <<<"${fronts_of[iccg-$first]}" | sed '/^$/d') \
        <(tr ' ' '\n' <<<"${fronts_of[multigrid-$first]}" | sed '/^$/d') |
        awk '{ d = ($2 - $1) / $1; if (d < 0) d = -d; if (d > m) m = d } END { printf "%.2f %%", 100 * m }')"
  fi
  for t in $threads; do
    [ "$t" = "$first" ] && continue
    for s in iccg multigrid; do
      same="differ"
      [ "${result_of[$s-$t]}" = "${result_of[$s-$first]}" ] && same="same"
      echo "  $n: $s on $t threads: cycles, iterations and fronts $same as on $first;" \
        "speed-up of the least wall time $(awk -v a="${wall_of[$s-$first]}" -v b="${wall_of[$s-$t]}" \
          'BEGIN { printf "%.2f", a / b }')"
    done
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
