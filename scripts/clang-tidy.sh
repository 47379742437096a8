#!/usr/bin/env bash
# clang-tidy with the checks of .clang-tidy over every file of the tools'
# own code (the tests are not checked); any finding fails.
#   BUILD_DIR  where to configure (default: build-tidy)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-tidy}
# Configured, not built: clang-tidy reads the compile commands and the
# include roots, which the configure step writes.
CXX=clang++ cmake -S . -B "$build_dir" -DBUILD_TESTING=OFF \
  -DCMAKE_EXPORT_COMPILE_COMMANDS=ON >/dev/null
git ls-files -z 'platform/*.cc' 'familydb/*.cc' 'gedcom/*.cc' \
  'numbering/*.cc' 'frontend/*.cc' 'kinmark/*.cc' 'kinclear/*.cc' \
  'kinlist/*.cc' 'kinundo/*.cc' |
  grep -zv '_test\.cc$' |
  xargs -0 -n 1 -P "$(nproc)" clang-tidy -p "$build_dir" --quiet
