#!/usr/bin/env bash
# Runs scripts/compare_runs.sh on every example and validation case that has a mesh.nml and a
# case.nml, the long ones over their first seconds (the final time in the table below), and
# prints one line per case. A restructuring must leave every line IDENTICAL. FOLDER:VARIANT
# stands for the folder's case-VARIANT.nml (and waves-VARIANT.nml when there is one): the
# moving paddles of bench/regular_waves.
#
#   scripts/compare_all.sh [BASE_REVISION]            (default main)
#   HEAD_BUILD=DIR scripts/compare_all.sh main        (compare binaries built elsewhere)
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
base="${1:-main}"
declare -A until=(
  [examples/dam-break]="" [examples/breakwater]=4 [examples/solitary-beach]=3
  [validation/dam-break]="" [validation/hydrostatics]=2 [validation/sloshing]=2
  [validation/channel-flow]=5.5 [validation/porous-flow]=5 [validation/regular-waves]=5
  [validation/solitary]=3 [bench/regular_waves:piston]=4 [bench/regular_waves:right]=4
)
if [ -z "${HEAD_BUILD:-}" ]; then
  cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
  cmake --build "$root/build" -j2 --target tessola tessola-mesh tessola-waves >/dev/null || exit 2
  export HEAD_BUILD="$root/build"
fi
status=0
for c in $(printf '%s\n' "${!until[@]}" | sort); do
  dir="$root/$c"
  if [[ "$c" == *:* ]]; then
    folder="$root/${c%%:*}" variant="${c#*:}"
    dir="$root/build-compare/cases/$variant"
    rm -rf "$dir" && mkdir -p "$dir"
    cp "$folder/mesh.nml" "$dir/" && cp "$folder/case-$variant.nml" "$dir/case.nml"
    if [ -f "$folder/waves-$variant.nml" ]; then cp "$folder/waves-$variant.nml" "$dir/waves.nml"
    elif [ -f "$folder/waves.nml" ]; then cp "$folder/waves.nml" "$dir/"; fi
  fi
  [ -f "$dir/case.nml" ] || continue
  log="$root/build-compare/$(echo "$c" | tr /: --).log"
  mkdir -p "$root/build-compare"
  if DUMP_WINDOW=0.2 RUN_TWFIN="${until[$c]}" "$root/scripts/compare_runs.sh" "$base" "$dir" >"$log" 2>&1; then
    echo "IDENTICAL  $c${until[$c]:+ (to ${until[$c]} s)}"
  else
    echo "DIFFERENT  $c${until[$c]:+ (to ${until[$c]} s)}: $(grep -E 'DIFFERENT|NEW FILE|did not|no restart' "$log" | head -3 | tr '\n' ' ')"
    status=1
  fi
done
exit $status
