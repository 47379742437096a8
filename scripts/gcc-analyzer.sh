#!/usr/bin/env bash
# GCC's static analyzer (-fanalyzer, KIN_ANALYZER) on the tools' own code,
# its findings as errors; the tests are not built.
#   BUILD_DIR  where to build (default: build-analyzer)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-analyzer}
CXX=g++ cmake -S . -B "$build_dir" -DBUILD_TESTING=OFF -DKIN_WERROR=ON \
  -DKIN_ANALYZER=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" >/dev/null
