#!/usr/bin/env bash
# How scripts/test.sh treats a build directory it did not configure: a
# cache with the tests turned off (as an install without them leaves it)
# or naming another compiler than $CXX is configured afresh, and a run that
# finds no test fails instead of passing.
#   bash tests/test_script_test.sh BUILD_DIR
# BUILD_DIR: where scripts/test.sh has built the suite with g++ (CI's
# first stage); it is reconfigured and the suite runs in it once more.
set -euo pipefail
cd "$(dirname "$0")/.."
built=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() {
  echo "test_script_test.sh: $1; scripts/test.sh printed:" >&2
  echo "$out" >&2
  exit 1
}

echo "-- a cache with the tests turned off"
cmake -S . -B "$built" -DBUILD_TESTING=OFF >/dev/null
out=$(CXX=g++ BUILD_DIR=$built CMAKE_ARGS=-DKIN_WERROR=ON bash scripts/test.sh 2>&1) ||
  fail "the suite did not pass"
grep -q "configuring $built afresh: its cache has the tests turned off" <<<"$out" ||
  fail "no fresh configuring announced"
grep -q "^100% tests passed" <<<"$out" || fail "not every test ran and passed"

echo "-- a cache of another compiler, and no test to run"
cmake -S . -B "$scratch/build" -DCMAKE_CXX_COMPILER=clang++ -DBUILD_TESTING=OFF \
  >/dev/null
if out=$(CXX=g++ BUILD_DIR=$scratch/build CMAKE_ARGS=-DBUILD_TESTING=OFF \
  bash scripts/test.sh 2>&1); then
  fail "exit status 0 with no test run"
fi
grep -q "afresh: its cache names the compiler .*clang++, not g++" <<<"$out" ||
  fail "no fresh configuring announced"
grep -q "^CMAKE_CXX_COMPILER:[A-Z]*=.*g++$" "$scratch/build/CMakeCache.txt" ||
  fail "the cache does not name g++"
grep -q "No tests were found" <<<"$out" || fail "ctest did not say why"
echo "scripts/test.sh: configured afresh both times, refused to pass on no test"
