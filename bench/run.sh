#!/usr/bin/env bash
# The benchmark: builds Release, writes the databases, and times kinmark (a
# first run and a re-run that changes nothing), kinclear, kinlist (each of
# its views on the numbered file, the database check among them) and the
# I/O floor side by side on each of them: generated families of three sizes, a line
# of descent 65,535 deep, the shared-chain database of 65,535 individuals
# and marriages, and a pedigree-collapse ladder of 65,535 individuals; and
# the check on a database of 65,535 individuals whose every link is broken.
#   BUILD_DIR  where to build (default: build-bench)
#   RUNS       timed runs of each program per database (default: 21)
#   SEED       seed of the generated families (default: 1)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build-bench}
runs=${RUNS:-21}
seed=${SEED:-1}

cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DKIN_BENCH=ON >/dev/null
cmake --build "$build_dir" -j "$(nproc)" \
  --target kinmark kinclear kinlist bench_make_db bench_floor bench_driver bench_spawn \
  >/dev/null
bin=$(cd "$build_dir" && pwd)
data="$bin/bench-data"

echo "== machine"
echo "cpus: $(nproc), $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')"
echo "kernel: $(uname -sr)"
echo "load average before the run: $(cut -d" " -f1-3 /proc/loadavg)"
echo "file system of $data: $(mkdir -p "$data" && df -PT "$data" | awk 'NR == 2 { print $2 }')"
echo "compiler: $(grep -m1 CMAKE_CXX_COMPILER: "$bin/CMakeCache.txt" | sed 's/.*=//') $("$(grep -m1 CMAKE_CXX_COMPILER: "$bin/CMakeCache.txt" | sed 's/.*=//')" -dumpfullversion 2>/dev/null || true)"

echo
echo "== databases"
scaling=()
for count in 1000 8000 65535; do
  dir="$data/family-$count"
  mkdir -p "$dir"
  "$bin/bench/bench_make_db" family "$count" "$seed" "$dir" | sed "s|^$data/||"
  scaling+=("$dir")
done
line="$data/line-65535"
mkdir -p "$line"
"$bin/bench/bench_make_db" line 65535 "$line" | sed "s|^$data/||"
shared="$data/shared-chain-65535"
mkdir -p "$shared"
"$bin/bench/bench_make_db" shared 65535 "$shared" | sed "s|^$data/||"
ladder="$data/ladder-65535"
mkdir -p "$ladder"
"$bin/bench/bench_make_db" ladder 65535 "$ladder" | sed "s|^$data/||"
broken="$data/broken-65535"
mkdir -p "$broken"
"$bin/bench/bench_make_db" broken 65535 "$seed" "$broken" | sed "s|^$data/||"

"$bin/bench/bench_driver" --runs "$runs" \
  --kinmark "$bin/kinmark/kinmark" --kinclear "$bin/kinclear/kinclear" \
  --kinlist "$bin/kinlist/kinlist" \
  --floor "$bin/bench/bench_floor" --spawn "$bin/bench/bench_spawn" \
  --line "$line" --shared "$shared" --ladder "$ladder" --broken "$broken" \
  "${scaling[@]}"

# Where the time goes: the system calls of one run of each program on the
# largest database. Not timed, and skipped where strace is missing.
if command -v strace >/dev/null; then
  echo
  echo "== system calls on $(basename "${scaling[-1]}") (strace -c, one run each)"
  work="${scaling[-1]}/work"
  printf '%-16s %8s %8s %8s %8s %8s\n' program read write pwrite64 lseek fsync
  for prog in "bench_floor" "bench_floor --stdio" "kinmark" "kinclear"; do
    cp "${scaling[-1]}/INDIV2.DAT" "${scaling[-1]}/MARR2.DAT" "$work/"
    set -- $prog
    case $1 in
      bench_floor) path="$bin/bench/bench_floor" ;;
      kinmark) path="$bin/kinmark/kinmark"; set -- "$1" $(cat "${scaling[-1]}/kinmark.args") ;;
      kinclear) path="$bin/kinclear/kinclear" ;;
    esac
    shift
    (cd "$work" && strace -c -o "$work/../strace.txt" "$path" "$@" >/dev/null)
    awk -v name="$prog" '
      $NF == "read" || $NF == "write" || $NF == "pwrite64" || $NF == "lseek" ||
      $NF == "fsync" || $NF == "fdatasync" { n[$NF] = $4 }
      END { printf "%-16s %8d %8d %8d %8d %8d\n", name, n["read"], n["write"],
            n["pwrite64"], n["lseek"], n["fsync"] + n["fdatasync"] }' "$work/../strace.txt"
  done
  rm -f "$work/../strace.txt"
fi
echo
echo "load average after the run: $(cut -d" " -f1-3 /proc/loadavg)"
