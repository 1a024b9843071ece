#!/usr/bin/env bash
# Runs every case of validation/ at its full resolutions and writes the
# validation report (validation/report/index.html, one folder of figures per
# case). The runs themselves go to build/validation/CASE. Cases that miss
# their acceptance are named at the end and make the exit status 1.
# Usage: scripts/validate.sh [CASE ...]
set -uo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh" || exit 2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null || exit 2
cmake --build "$root/build" -j"$(nproc)" --target tessola tessola-mesh tessola-waves || exit 2
export TESSOLA_BIN_DIR="$root/build" MPLBACKEND=Agg
cases=("$@")
if [ ${#cases[@]} -eq 0 ]; then
  for d in "$root"/validation/*/check.py; do cases+=("$(basename "$(dirname "$d")")"); done
fi
failed=()
for c in "${cases[@]}"; do
  echo "== $c"
  if ! "$root/post/tessola-post" validate "$root/validation/$c" --level full \
      -o "$root/validation/report/$c" --work "$root/build/validation/$c"; then
    failed+=("$c")
  fi
done
"$root/post/tessola-post" validation-report "$root/validation/report"
if [ ${#failed[@]} -gt 0 ]; then
  echo "missed acceptance or failed: ${failed[*]}"
  exit 1
fi
