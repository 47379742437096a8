#!/usr/bin/env bash
# The Windows stage of CI: cross-builds the tools and the tests with
# MinGW-w64, runs the test suite under wine, and compares the Windows executables'
# results with the Linux build's byte for byte (scripts/wine-compare.sh).
#   BUILD_DIR        the cross build (default: build-windows)
#   LINUX_BUILD_DIR  the Linux Release build to compare with
#                    (default: build-compare)
# Run as root on a fresh Debian machine, it installs what is missing and
# then runs the build and the tests as the unprivileged user nobody: under
# wine as under Linux, root may write a read-only file, and wine wants its
# prefix owned by the user who runs it.
set -euo pipefail
cd "$(dirname "$0")/.."
src=$(pwd)
build_dir=${BUILD_DIR:-build-windows}
linux_build_dir=${LINUX_BUILD_DIR:-build-compare}
unprivileged=65534

if [[ ${1:-} != --as-user ]]; then
  bash scripts/install-deps.sh windows

  # The unprivileged user must reach the sources and the build. Where this
  # tree lies under a directory private to root (a clone in a `mktemp -d`
  # directory, say), the stage runs from a copy that it can reach, and the
  # build directory's name here leads to the copy's, for the packages.
  if ((EUID == 0)) && ! setpriv --reuid="$unprivileged" \
      --regid="$unprivileged" --clear-groups test -r "$src/CMakeLists.txt"; then
    stage=$(mktemp -d /tmp/kinmark-windows.XXXXXX)
    chmod 755 "$stage"
    tar -C "$src" --exclude='./build*' --exclude='./.git' -cf - . |
      tar -C "$stage" -xf -
    case $build_dir in
      /*) ;;
      *) ln -sfn "$stage/$build_dir" "$src/$build_dir" ;;
    esac
    echo "-- working in $stage, which the unprivileged user can reach"
    exec bash "$stage/scripts/windows-test.sh"
  fi

  # The Linux build that the Windows executables are compared with.
  cmake -S . -B "$linux_build_dir" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_TESTING=OFF -DKIN_BENCH=ON -DKIN_WERROR=ON >/dev/null
  cmake --build "$linux_build_dir" -j 8 --target kinmark kinclear kinlist kinundo bench_make_db

  mkdir -p "$build_dir"
  if ((EUID == 0)); then
    chown -R "$unprivileged:$unprivileged" "$build_dir"
    build=$(cd "$build_dir" && pwd)
    exec setpriv --reuid="$unprivileged" --regid="$unprivileged" --clear-groups \
      env HOME="$build/home" BUILD_DIR="$build" \
      LINUX_BUILD_DIR="$(cd "$linux_build_dir" && pwd)" bash "$0" --as-user
  fi
fi

build=$(cd "$build_dir" && pwd)
toolchain=$src/cmake/mingw-w64-x86_64.cmake
started=$SECONDS
step() {
  echo "-- $1 ($((SECONDS - started)) s since the stage began)"
}

# GoogleTest for MinGW, from the distribution's sources, built once per
# build directory.
gtest=$build/googletest
if [[ ! -f $gtest/lib/cmake/GTest/GTestConfig.cmake ]]; then
  step "building GoogleTest for MinGW"
  cmake -S /usr/src/googletest -B "$build/googletest-build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_GMOCK=OFF -DINSTALL_GTEST=ON -DCMAKE_INSTALL_PREFIX="$gtest" \
    >/dev/null
  cmake --build "$build/googletest-build" -j 8 >/dev/null
  cmake --install "$build/googletest-build" >/dev/null
fi

step "cross-building the tools and the tests"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release -DKIN_WERROR=ON \
  -DGTest_DIR="$gtest/lib/cmake/GTest" >/dev/null
cmake --build "$build" -j 8

# Started once, with its output going nowhere: the wine server that the
# first program starts outlives it, and would otherwise hold the output of
# whoever started it open. It stays up (-p) so that each program does not
# start a new one.
export WINEPREFIX=$build/wineprefix WINEDEBUG=-all
step "starting wine"
mkdir -p "$WINEPREFIX"
wineserver -k </dev/null >/dev/null 2>&1 || true
wineserver -p </dev/null >/dev/null 2>&1
wineboot --init </dev/null >/dev/null 2>&1
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true' EXIT

step "the test suite under wine"
# One test at a time: under parallel load the wine server here has lost
# track of a test process now and then (one crash, one hang in four runs of
# -j8), and the whole suite takes half a minute anyway. A test that fails is
# run once more: serially, the server has still failed to start a test's
# tool about once in eight runs of the suite, which says nothing of the
# tools, while a fault of theirs fails both times. The first failure's
# output stays in the log.
status=0
ctest --test-dir "$build" --output-on-failure --timeout 300 \
  --repeat until-pass:2 2>&1 | tee "$build/ctest.log" || status=$?
bash scripts/skipped-tests.sh "$build/ctest.log" "$build"
((status == 0)) || exit "$status"

step "comparing the Windows executables with the Linux build"
bash scripts/wine-compare.sh "$linux_build_dir" "$build" "$build/compare"
step "done"
