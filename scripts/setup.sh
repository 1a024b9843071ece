#!/usr/bin/env bash
# Installs the build tools, the Python packages and the scheduler when they are missing
# (Debian packages).
set -euo pipefail
need=()
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/gmock/gmock.h ] || need+=(libgmock-dev)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
command -v clang-format >/dev/null || need+=(clang-format)
# tessola-post: Debian's Python packages and the browser of the report test.
for pkg in python3-numpy python3-scipy python3-matplotlib python3-pil python3-vtk9 chromium; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# The Python distribution (pyproject.toml): its build in the package test, and the checkers of
# scripts/check_python.sh.
for pkg in python3-pip python3-setuptools python3-wheel flake8 mypy; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
# tessola-campaign: munge and a single-machine Slurm for its end-to-end test (started by the
# test itself, on 127.0.0.1); matplotlib above draws its summary plots.
for pkg in munge slurmctld slurmd slurm-client; do
  dpkg -s "$pkg" >/dev/null 2>&1 || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
fi
