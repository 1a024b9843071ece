#!/usr/bin/env bash
# Builds the programs, makes the mesh of an example from its description and
# runs the example in examples/NAME/run, then writes its report page
# (examples/NAME/run/report/index.html). A waves.nml beside them is run
# through tessola-waves after the mesh. Usage: scripts/run_example.sh [NAME]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
name="${1:-dam-break}"
src="$root/examples/$name"
[ -f "$src/mesh.nml" ] && [ -f "$src/case.nml" ] || {
  echo "examples/$name needs a mesh.nml and a case.nml" >&2
  exit 2
}
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tessola tessola-mesh tessola-waves
run="$src/run"
rm -rf "$run"
mkdir -p "$run"
cp "$src"/*.nml "$run"/
cd "$run"
"$root/build/tessola-mesh" mesh.nml
# A wave case makes its input series from the mesh it has just built.
if [ -f waves.nml ]; then "$root/build/tessola-waves" waves.nml; fi
"$root/build/tessola" case.nml | tee console.txt
echo "Outputs are in $run"
"$root/post/tessola-post" report "$run"
