#!/usr/bin/env bash
# Numbers the sample family of examples/ in a scratch copy (the tracked
# files are never touched) and lists the IDs before and after.
#   BUILD_DIR  where to build the tools (default: build)
# Run as root on Debian or Ubuntu, it first installs the compiler and CMake
# where they are missing (scripts/install-deps.sh); as another user it
# names them.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh build
build_dir=${BUILD_DIR:-build}
started=$SECONDS
step() {
  echo "-- demo.sh: $1 ($((SECONDS - started)) s)"
}

mkdir -p "$build_dir"
step "configuring $build_dir (cmake; its output in $build_dir/configure.log)"
cmake -S . -B "$build_dir" >"$build_dir/configure.log" 2>&1 || {
  cat "$build_dir/configure.log" >&2
  exit 1
}
step "building the four tools (a first build takes about 10 s)"
# One line per target that is done, with the build's own percentage, which
# counts up once: one target holds the four. The whole output in build.log,
# and shown when the build fails.
set +e +o pipefail
cmake --build "$build_dir" -j "$(($(nproc) < 8 ? $(nproc) : 8))" --target tools 2>&1 |
  tee "$build_dir/build.log" |
  grep --line-buffered -E '^\[ *[0-9]+%\] Built target |^\[[0-9]+/[0-9]+\] Linking '
build_status=${PIPESTATUS[0]}
set -e -o pipefail
if ((build_status != 0)); then
  cat "$build_dir/build.log" >&2
  exit 1
fi
bin=$(cd "$build_dir" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/INDIV2.DAT examples/MARR2.DAT "$work"
cd "$work"

echo
echo "== IDs in the sample database before the run (kinlist)"
"$bin/kinlist/kinlist"
echo
echo "== kinmark $*"
"$bin/kinmark/kinmark" "$@"
echo
echo "== IDs after the run (kinlist)"
"$bin/kinlist/kinlist"
