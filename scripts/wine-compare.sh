#!/usr/bin/env bash
# Runs the Linux and the Windows executables (the latter under wine) on the
# same databases and requires the same result from both: exit status,
# standard output and standard error with line ends made equal (Windows
# writes text with CR LF, and every LF there must have its CR), and every
# file the database directory holds afterwards byte for byte.
#   scripts/wine-compare.sh LINUX_BUILD WINDOWS_BUILD WORK_DIR
# LINUX_BUILD must hold the four tools and bench_make_db; WINDOWS_BUILD the
# .exe files. Wine must be ready (WINEPREFIX, WINEDEBUG), as
# scripts/windows-test.sh leaves it.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(cd "$1" && pwd)
windows=$(cd "$2" && pwd)
work=$3
wine=${WINE:-wine}
examples=$(pwd)/examples

rm -rf "$work"
mkdir -p "$work"/data/{family-65535,line-65535,broken-65535,sample}

# The databases: a large family with old IDs and skip marks, the deepest line
# the format allows, one whose every link is broken, and the sample.
"$linux/bench/bench_make_db" family 65535 1 "$work/data/family-65535" >/dev/null
"$linux/bench/bench_make_db" line 65535 "$work/data/line-65535" >/dev/null
"$linux/bench/bench_make_db" broken 65535 1 "$work/data/broken-65535" >/dev/null
cp "$examples/INDIV2.DAT" "$examples/MARR2.DAT" "$work/data/sample"

# Runs a sequence of tools in a fresh copy of database $1 on both platforms,
# each step in the same directory as the step before, and compares after
# every step.
#   compare DATABASE "TOOL [ARGUMENTS...]" ...
compared=0
compare() {
  local db=$1
  shift
  local side
  for side in linux windows; do
    rm -rf "$work/$side"
    mkdir -p "$work/$side"
    cp "$work/data/$db/INDIV2.DAT" "$work/data/$db/MARR2.DAT" "$work/$side"
  done
  local step what=$db
  for step in "$@"; do
    local words
    read -r -a words <<<"$step"
    local tool=${words[0]} args=("${words[@]:1}")
    what="$what; $step"
    local status_linux=0 status_windows=0
    (cd "$work/linux" &&
      "$linux/$tool/$tool" "${args[@]}" >../linux.out 2>../linux.err) ||
      status_linux=$?
    (cd "$work/windows" &&
      "$wine" "$windows/$tool/$tool.exe" "${args[@]}" \
        >../windows.out 2>../windows.err) || status_windows=$?
    local differs=()
    [[ $status_linux == "$status_windows" ]] ||
      differs+=("exit status $status_linux on Linux, $status_windows on Windows")
    local stream
    for stream in out err; do
      local lf crlf
      lf=$(tr -cd '\n' <"$work/windows.$stream" | wc -c)
      crlf=$(LC_ALL=C grep -c $'\r$' "$work/windows.$stream" || true)
      ((lf == crlf)) ||
        differs+=("std$stream: $((lf - crlf)) of $lf line ends on Windows without CR")
      # A CR that Windows doubled (CR CR LF) stays one too many.
      sed 's/\r$//' "$work/linux.$stream" >"$work/linux.$stream.lf"
      sed 's/\r$//' "$work/windows.$stream" >"$work/windows.$stream.lf"
      cmp -s "$work/linux.$stream.lf" "$work/windows.$stream.lf" ||
        differs+=("std$stream: $(diff "$work/linux.$stream.lf" "$work/windows.$stream.lf" | head -5)")
    done
    # INDIV2.DAT, MARR2.DAT and KINUNDO.DAT where a run leaves one; the
    # undo file holds no time stamp, so all of it must agree.
    local file
    for file in "$work"/linux/* "$work"/windows/*; do
      file=${file##*/}
      cmp -s "$work/linux/$file" "$work/windows/$file" ||
        differs+=("$file: $(cmp "$work/linux/$file" "$work/windows/$file" 2>&1 | head -1)")
    done
    if ((${#differs[@]})); then
      echo "DIFFERENT: $what" >&2
      printf '  %s\n' "${differs[@]}" >&2
      exit 1
    fi
    compared=$((compared + 1))
  done
}

for db in family-65535 line-65535 sample; do
  # RIN 1, the base the generator chose, and one more each: the bottom of
  # the line (65,535 generations of ancestors) and a couple of the sample.
  bases=(-r1)
  if [[ -f $work/data/$db/kinmark.args ]]; then
    base=$(cat "$work/data/$db/kinmark.args")
    [[ $base == -r1 ]] || bases+=("$base")
  fi
  [[ $db == line-* ]] && bases+=(-r65535)
  [[ $db == sample ]] && bases+=(-m1)
  # Each run, then kinundo and kinundo --redo: undone, then redone; the
  # check before the first, and its listing, as text and as CSV.
  compare "$db" "kinlist --check" "kinlist --check --csv" kinmark kinlist \
    "kinlist --csv" kinundo "kinundo --redo"
  for base in "${bases[@]}"; do
    for a in +a -a; do
      for d in +d -d; do
        for o in +o -o; do
          compare "$db" "kinmark $base $a $d $o" kinundo "kinundo --redo"
        done
      done
    done
  done
  compare "$db" kinclear kinundo "kinundo --redo" "kinmark -r1" kinclear
done
# Hundreds of thousands of findings, as lines and as CSV, and kinmark's
# refusal of the same database.
compare broken-65535 "kinlist --check" "kinlist --check --csv" kinmark
echo "Linux and Windows agree on all $compared runs"
