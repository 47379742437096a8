#!/usr/bin/env bash
# Builds the fuzz targets with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time from the seed
# corpus in fuzz/corpus. A crash, a sanitizer report, a timeout or a broken
# invariant fails the script; the reproducer is printed (hex) and left in the
# artifacts directory.
#   BUILD_DIR      where to build (default: build-fuzz)
#   FUZZ_SECONDS   time per target (default: 60)
#   FUZZ_JOBS      parallel fuzzing processes per target (default: 1)
#   FUZZ_TARGETS   which targets (default: "kinmark_fuzz kinclear_fuzz
#                  kinundo_fuzz check_fuzz gedcom_fuzz")
#   ARTIFACTS      where reproducers go (default: $BUILD_DIR/artifacts)
# Exits 0 with a notice, running nothing, where clang or its fuzzer runtime
# is missing; exits 1 then when FUZZ_REQUIRED is set, as CI sets it.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-kinmark_fuzz kinclear_fuzz kinundo_fuzz check_fuzz gedcom_fuzz}

cc=${FUZZ_CC:-clang}
cxx=${FUZZ_CXX:-clang++}
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cc"
if ! command -v "$cxx" >/dev/null ||
  ! "$cxx" -fsanitize=fuzzer,address,undefined "$probe/probe.cc" -o "$probe/probe" 2>/dev/null; then
  echo "fuzz: SKIPPED, no $cxx with the libFuzzer runtime on this machine"
  # CI has installed the runtime: there a skip is a failure.
  [[ -n ${FUZZ_REQUIRED:-} ]] && exit 1
  exit 0
fi

cmake -S . -B "$build_dir" -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKIN_FUZZ=ON -DKIN_WERROR=ON \
  -DKIN_SANITIZE=address,undefined \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link" >/dev/null
# shellcheck disable=SC2086
cmake --build "$build_dir" -j "$(($(nproc) < 8 ? $(nproc) : 8))" --target $targets
# The targets work in a scratch directory of their own, so every path they
# are given must be absolute.
build_dir=$(cd "$build_dir" && pwd)

artifacts=${ARTIFACTS:-$build_dir/artifacts}
mkdir -p "$artifacts"
# The scratch directories of the targets; a RAM disk where there is one.
if [[ -z ${TMPDIR:-} && -d /dev/shm && -w /dev/shm ]]; then
  export TMPDIR=/dev/shm
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-abort_on_error=1:detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}

status=0
for target in $targets; do
  name=${target%_fuzz}
  seeds=$PWD/fuzz/corpus/$name
  # The check takes kinmark's input layout, and its seeds with it.
  if [[ $name == check ]]; then seeds=$PWD/fuzz/corpus/kinmark; fi
  # New inputs go to a working corpus outside the repository; the seeds
  # stay as they are.
  work=$build_dir/corpus/$name
  mkdir -p "$work"
  log=$build_dir/$target.log
  rm -f "$artifacts/$target"-*
  echo "== $target: $seconds s, $jobs job(s)"
  fuzz_args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048
    -max_len=16384 -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$artifacts/$target-")
  if ((jobs > 1)); then
    fuzz_args+=(-fork="$jobs" -ignore_crashes=0)
  fi
  if "$build_dir/fuzz/$target" "${fuzz_args[@]}" "$work" "$seeds" >"$log" 2>&1; then
    grep -E '^(stat::number_of_executed_units|#[0-9]+ *DONE)' "$log" || tail -3 "$log"
  else
    status=1
    echo "== $target FAILED; the end of its log:"
    tail -60 "$log"
    for f in "$artifacts/$target"-*; do
      [[ -e $f ]] || continue
      echo "== reproducer $f ($(stat -c %s "$f") bytes), rerun with: $build_dir/fuzz/$target $f"
      od -A d -t x1 "$f" | head -40
    done
  fi
done
exit "$status"
