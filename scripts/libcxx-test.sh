#!/usr/bin/env bash
# Builds everything with Clang and LLVM's libc++, warnings as errors, and runs
# the test suite: the standard library of macOS, on Linux, so that the code
# relies on nothing that only GCC's library gives.
#   BUILD_DIR  where to build (default: build-libcxx)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-libcxx}

bash scripts/install-deps.sh libcxx

export CC=clang CXX=clang++ CXXFLAGS=-stdlib=libc++ LDFLAGS=-stdlib=libc++
mkdir -p "$build_dir"
build=$(cd "$build_dir" && pwd)

# The distribution's GoogleTest is built against GCC's library, which
# libc++ code cannot link with: build it from its sources with libc++.
gtest=$build/googletest
if [[ ! -f $gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  cmake -S /usr/src/googletest -B "$build/googletest-build" \
    -DCMAKE_BUILD_TYPE=Release -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON \
    -DCMAKE_INSTALL_PREFIX="$gtest" >/dev/null
  cmake --build "$build/googletest-build" -j 8 >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi

cmake -S . -B "$build" -DKIN_WERROR=ON -DCMAKE_PREFIX_PATH="$gtest" >/dev/null
cmake --build "$build" -j 8
status=0
ctest --test-dir "$build" --output-on-failure -j 8 2>&1 |
  tee "$build/ctest.log" || status=$?
bash scripts/skipped-tests.sh "$build/ctest.log" "$build"
exit "$status"
