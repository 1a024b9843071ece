#!/usr/bin/env bash
# Runs every libFuzzer target of the readers for SECONDS each (default 60),
# one after the other, under the address and undefined-behaviour sanitizers.
# Each target starts from its seed files in fuzz/corpus/TARGET; what it learns
# goes to build-fuzz/corpus/TARGET, crashes to build-fuzz/findings/. Exits
# non-zero when a target finds a crash, a leak or a time-out.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
seconds="${1:-60}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(case mesh series restart mesh_description)

# clang and its libFuzzer runtime (Debian packages), installed when missing.
need=()
command -v clang++ >/dev/null || need+=(clang)
command -v cmake >/dev/null || need+=(cmake)
clang_dir="$(clang++ -print-resource-dir 2>/dev/null || true)"
if [ -z "$clang_dir" ] || ! ls "$clang_dir"/lib/linux/libclang_rt.fuzzer-*.a >/dev/null 2>&1; then
  version="$(clang++ --version 2>/dev/null | sed -n 's/.*clang version \([0-9]*\).*/\1/p')"
  need+=("libclang-rt-${version:-14}-dev")
fi
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
fi

build="$root/build-fuzz"
CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTESSOLA_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
jobs="${FUZZ_BUILD_JOBS:-$(nproc)}"
cmake --build "$build" -j"$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

mkdir -p "$build/findings"
status=0
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  echo "== fuzz_$t: $seconds s"
  if ! "$build/fuzz_$t" "$corpus" "$root/fuzz/corpus/$t" \
      -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$t-" \
      2>"$build/fuzz_$t.log"; then
    status=1
    echo "fuzz_$t found a fault; see $build/fuzz_$t.log and $build/findings/" >&2
  fi
  grep -E '^(#[0-9]+ *DONE|stat::number_of_executed_units|stat::peak_rss_mb)' \
    "$build/fuzz_$t.log" || true
done
exit $status
