#!/usr/bin/env bash
# Configures, builds and runs the whole test suite.
#   BUILD_DIR   where to build (default: build)
#   CMAKE_ARGS  extra arguments for the configure step
#   CXX         the compiler; a build directory configured with another one
#               is configured afresh
#   JOBS        parallel jobs (default: the processors, at most 8)
# A build directory whose cache has the tests turned off (as an install
# without them leaves it) is configured afresh too, and the run fails when
# it finds no test to run: it never passes having tested nothing. Each test
# that was skipped is named with its reason after CTest's summary.
# Run as root on Debian or Ubuntu, it first installs what the suite needs
# and is missing (scripts/install-deps.sh); as another user it names it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
build_dir=${BUILD_DIR:-build}
jobs=${JOBS:-$(($(nproc) < 8 ? $(nproc) : 8))}
started=$SECONDS
step() {
  echo "== test.sh: $1 ($((SECONDS - started)) s)"
}

cache=$build_dir/CMakeCache.txt
if [[ -f $cache ]]; then
  why=""
  cached_cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$cache")
  if [[ -n ${CXX:-} ]] && cxx_path=$(command -v "$CXX") &&
    [[ $(readlink -f "$cxx_path") != $(readlink -f "$cached_cxx") ]]; then
    why="its cache names the compiler $cached_cxx, not $CXX"
    # Objects of the other compiler must not be linked with this one's:
    # CMake's own files go, with every object in them.
    rm -f "$cache"
    find "$build_dir" -name CMakeFiles -type d -prune -exec rm -rf {} +
  elif grep -q '^BUILD_TESTING:BOOL=OFF' "$cache"; then
    why="its cache has the tests turned off (BUILD_TESTING=OFF)"
    rm -f "$cache"
  fi
  if [[ -n $why ]]; then
    step "configuring $build_dir afresh: $why"
  fi
fi

step "configuring $build_dir (cmake; its output in $build_dir/configure.log)"
mkdir -p "$build_dir"
# shellcheck disable=SC2086
cmake -S . -B "$build_dir" ${CMAKE_ARGS:-} >"$build_dir/configure.log" 2>&1 || {
  cat "$build_dir/configure.log" >&2
  exit 1
}
step "building the tools and the tests with $jobs jobs (cmake --build)"
cmake --build "$build_dir" -j "$jobs"
step "running the tests (ctest)"
status=0
ctest --test-dir "$build_dir" --output-on-failure --no-tests=error -j "$jobs" 2>&1 |
  tee "$build_dir/ctest.log" || status=$?
bash scripts/skipped-tests.sh "$build_dir/ctest.log" "$build_dir"
((status == 0)) || exit "$status"
step "done"
