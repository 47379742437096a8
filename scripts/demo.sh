#!/usr/bin/env bash
# Numbers the sample family of examples/ in a scratch copy (the tracked
# files are never touched) and lists the IDs before and after.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
cmake -S . -B "$build_dir" >/dev/null
cmake --build "$build_dir" -j "$(nproc)" --target kinmark kinclear kinlist >/dev/null
bin=$(cd "$build_dir" && pwd)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp examples/INDIV2.DAT examples/MARR2.DAT "$work"
cd "$work"

echo "== IDs in the sample database before the run (kinlist)"
"$bin/kinlist/kinlist"
echo
echo "== kinmark"
"$bin/kinmark/kinmark" "$@"
echo
echo "== IDs after the run (kinlist)"
"$bin/kinlist/kinlist"
