#!/usr/bin/env bash
# The folders of src/ are floors of one house: a file may include headers of
# its own folder and of the floors below it, never of a floor above. This
# keeps the model state at the bottom and the cycle at the top, and makes a
# new include that runs upward fail in CI instead of growing a knot.
#
#   scripts/check_layers.sh            (exit 0 when every include points down)
#
# A folder that is not in the list below fails too: give it its floor here and
# in docs/architecture.md.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

# Top floor first.
floors=(driver time output input mesh momentum pressure surface boundary waves turbulence stencil model common)

declare -A level
for n in "${!floors[@]}"; do level[${floors[$n]}]=$n; done

bad=0
for dir in "$root"/src/*/; do
  folder="$(basename "$dir")"
  if [ -z "${level[$folder]+x}" ]; then
    echo "src/$folder has no floor in scripts/check_layers.sh"
    bad=1
    continue
  fi
done

while IFS= read -r hit; do
  file="${hit%%:*}"
  rest="${hit#*:}"
  line="${rest%%:*}"
  text="${rest#*:}"
  folder="${file#"$root/src/"}"
  folder="${folder%%/*}"
  target="$(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^/"]*\)\/.*".*/\1/p' <<<"$text")"
  [ -n "$target" ] || continue
  [ "$target" = "$folder" ] && continue
  if [ -z "${level[$target]+x}" ]; then
    echo "src/${file#"$root/src/"}:$line includes from unknown folder '$target'"
    bad=1
  elif [ -n "${level[$folder]+x}" ] && [ "${level[$target]}" -lt "${level[$folder]}" ]; then
    echo "src/${file#"$root/src/"}:$line: $folder includes $target, a floor above it"
    bad=1
  fi
done < <(grep -rn --include='*.cpp' --include='*.hpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$root/src")

if [ $bad -ne 0 ]; then
  echo "layering check failed (floors, top first: ${floors[*]})"
  exit 1
fi
echo "layering check passed: every include points down (${floors[*]})"
