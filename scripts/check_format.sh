#!/usr/bin/env bash
# Fails when a C++ file of the tree is not as clang-format (with the root's
# .clang-format) would write it, and names the files.
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null || {
  echo "clang-format is missing (Debian package clang-format)" >&2
  exit 2
}
bad=0
while IFS= read -r -d '' f; do
  if ! clang-format --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f"
    bad=1
  fi
done < <(git ls-files -z -- '*.cpp' '*.hpp')
[ $bad -eq 0 ] && echo "format check passed"
exit $bad
