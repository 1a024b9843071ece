#!/usr/bin/env bash
# Runs an example with the solver of an earlier revision and with the solver
# of the working tree and checks that the two runs end with the same fields,
# bit for bit. A restructuring of the code must pass this unchanged.
#
#   scripts/compare_runs.sh [BASE_REVISION] [EXAMPLE]     (defaults: main, dam-break)
#   HEAD_THREADS=2 scripts/compare_runs.sh main bench/still_tank
#
# EXAMPLE is the name of a folder of examples/, or the path of any folder that holds a
# mesh.nml and a case.nml (bench/still_tank: a closed tank of still water), and a waves.nml
# when the case generates waves (each run makes its series with its own tessola-waves). HEAD_THREADS
# (default 1) is the thread count of the working tree's run: a threaded run must end
# with the same bytes as the base run.
#
# The base revision is exported with `git archive` and built once under
# build-compare/base-<commit>/, the working tree in build/ (as
# scripts/run_example.sh does). Both runs get a RESTART group that dumps the
# state of every cycle in the last 0.01 s before TWFIN, so the last dump
# (Restart/restart.out) holds U, V, p, F, nf, k, Ep, NuT and the pressure
# history at the end of the run. The dumps, the VOF snapshots, the sensor and
# zone records and the mesh must be identical; the console log must be
# identical apart from the date and CPU-time lines. "Youngs.err" is shown
# when it differs, but does not count: its totals are a diagnostic that may
# be corrected without touching the flow.
# HEAD_BUILD names a folder that already holds the working tree's tessola, tessola-mesh and
# tessola-waves (then nothing is built for the head); RUN_TWFIN ends both runs earlier than the
# case's TWFIN (a long wave case compared over its first seconds); DUMP_WINDOW (default 0.01 s)
# is the span before the end in which every cycle is dumped (wider for a case of long steps).
# Exit status: 0 identical, 1 different, 2 usage or build failure.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
base="${1:-main}"
name="${2:-dam-break}"
if [ -d "$name" ] && [[ "$name" == */* ]]; then
  src="$(cd "$name" && pwd)"
else
  src="$root/examples/$name"
fi
[ -f "$src/mesh.nml" ] && [ -f "$src/case.nml" ] || {
  echo "$src needs a mesh.nml and a case.nml" >&2
  exit 2
}
commit="$(git -C "$root" rev-parse --verify "$base^{commit}")" || exit 2
work="$root/build-compare"
base_src="$work/base-$commit/src"
base_build="$work/base-$commit/build"
mkdir -p "$work"

build() { # source dir, build dir, extra cmake options
  cmake -S "$1" -B "$2" -DCMAKE_BUILD_TYPE=Release "${@:3}" >/dev/null
  cmake --build "$2" -j2 --target tessola tessola-mesh tessola-waves >/dev/null
}

if [ ! -x "$base_build/tessola" ] || [ ! -x "$base_build/tessola-waves" ]; then
  echo "building $base ($commit)"
  if [ ! -f "$base_src/CMakeLists.txt" ]; then
    rm -rf "$base_src"
    mkdir -p "$base_src"
    git -C "$root" archive "$commit" | tar -x -C "$base_src"
  fi
  build "$base_src" "$base_build" -DBUILD_TESTING=OFF || exit 2
fi
head_build="${HEAD_BUILD:-}"
if [ -z "$head_build" ]; then
  echo "building the working tree"
  build "$root" "$root/build" || exit 2
  head_build="$root/build"
fi
label="$(basename "$src")"

# The final time of the case, to place the dumps just before it.
twfin="$(sed -n 's/^[^!]*TWFIN *= *\([0-9.eE+-]*\).*/\1/p' "$src/case.nml" | head -1)"
[ -z "${RUN_TWFIN:-}" ] || twfin="$RUN_TWFIN"
[ -n "$twfin" ] || twfin=0
tinit="$(awk -v t="$twfin" -v w="${DUMP_WINDOW:-0.01}" 'BEGIN { printf "%.6g", t - w }')"

run() { # build dir, run dir, thread count
  rm -rf "$2"
  mkdir -p "$2"
  cp "$src"/*.nml "$2"/
  # An earlier end pulls the ends of the output windows (TEND_...) in with it.
  [ -z "${RUN_TWFIN:-}" ] || T="$RUN_TWFIN" perl -pi -e \
    's/\b(TWFIN|TEND_\w+)(\s*=\s*)([0-9.eE+-]+)/$1.$2.($1 eq "TWFIN" || $3 > $ENV{T} ? $ENV{T} : $3)/ge unless /^\s*!/' \
    "$2/case.nml"
  printf '\n&RESTART\n  RESTARTON = T, TINIT_RESTART = %s\n  TEND_RESTART = %s, FREQ_RESTART = 1.0e-9\n/\n' \
    "$tinit" "$twfin" >>"$2/case.nml"
  (cd "$2" && "$1/tessola-mesh" mesh.nml >/dev/null &&
    { [ ! -f waves.nml ] || "$1/tessola-waves" waves.nml >/dev/null; } && env -u OMP_NUM_THREADS OMP_WAIT_POLICY=passive TESSOLA_THREADS="$3" "$1/tessola" case.nml >console.txt) ||
    echo "run in $2 ended with status $?"
}
echo "running $name with $base"
run "$base_build" "$work/run-base-$label" 1
echo "running $name with the working tree on ${HEAD_THREADS:-1} thread(s)"
run "$head_build" "$work/run-head-$label" "${HEAD_THREADS:-1}"

status=0
[ -f "$work/run-base-$label/Restart/restart.out" ] || { echo "no restart dump written" >&2; exit 2; }
# A run that stopped with an error must not pass as identical to another that stopped the same way.
for d in "run-base-$label" "run-head-$label"; do
  grep -q 'TESSOLA: EXECUTION' "$work/$d/console.txt" || { echo "$d did not start its cycles" >&2; exit 2; }
done
while IFS= read -r -d '' f; do
  rel="${f#"$work/run-base-$label/"}"
  case "$rel" in
    console.txt | Youngs.err | mesh.svg) continue ;;
  esac
  if ! cmp -s "$f" "$work/run-head-$label/$rel"; then
    echo "DIFFERENT: $rel"
    status=1
  fi
done < <(find "$work/run-base-$label" -type f -print0)
# Files written only by the new run would be a change of the outputs too.
while IFS= read -r -d '' f; do
  rel="${f#"$work/run-head-$label/"}"
  [ -e "$work/run-base-$label/$rel" ] || { echo "NEW FILE: $rel"; status=1; }
done < <(find "$work/run-head-$label" -type f -print0)

strip_clock() { grep -v -e ' on .* at ' -e 'CPU time' "$1"; }
if ! diff <(strip_clock "$work/run-base-$label/console.txt") <(strip_clock "$work/run-head-$label/console.txt") \
  >/dev/null; then
  echo "DIFFERENT: console.txt (apart from the date and CPU-time lines)"
  status=1
fi
if [ -f "$work/run-base-$label/Youngs.err" ] && ! cmp -s "$work/run-base-$label/Youngs.err" "$work/run-head-$label/Youngs.err"; then
  echo "note: Youngs.err differs (not counted); first lines:"
  diff "$work/run-base-$label/Youngs.err" "$work/run-head-$label/Youngs.err" | head -6 || true
fi
if [ $status -eq 0 ]; then
  echo "IDENTICAL: $name ends with the same restart dump (U, V, p, F, nf, k, Ep, NuT, pressure" \
    "history) and the same records as with $base"
  sha256sum "$work/run-head-$label/Restart/restart.out"
fi
exit $status
