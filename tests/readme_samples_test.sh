#!/usr/bin/env bash
# Runs every sample command of the README and of the Windows zip's
# README.txt as written, on the sample database, with the built tools.
#   bash tests/readme_samples_test.sh README.md README.txt TOOL_DIR...
# A sample command is a line of a code block of README.md that begins with
# the prompt "$ ", or a line of README.txt that begins, after its
# indentation, with "> ". Each file's commands run in the order of the
# file, in one scratch copy of examples/ per file, with the TOOL_DIRs first
# on the PATH; each must exit with status 0. `cp` does the work of cmd's
# `copy`.
set -uo pipefail
readme=$1
readme_txt=$2
shift 2
examples=$(cd "$(dirname "$readme")/examples" && pwd)
for dir in "$@"; do PATH=$(cd "$dir" && pwd):$PATH; done
export PATH
copy() { cp "$@"; }
export -f copy

failures=0
ran=0
# Runs the commands on standard input, one a line, for file $1.
run_samples() {
  local file=$1 work cmd status
  work=$(mktemp -d)
  # Every file of the sample, as the packages ship it: the database and its
  # GEDCOM export.
  cp "$examples"/* "$work"
  while IFS= read -r cmd; do
    (cd "$work" && bash -c "$cmd") </dev/null >"$work.log" 2>&1
    status=$?
    if ((status == 0)); then
      echo "ok: $file: $cmd"
      ran=$((ran + 1))
    else
      echo "FAILED with status $status: $file: $cmd"
      sed 's/^/    /' "$work.log"
      failures=$((failures + 1))
    fi
  done
  rm -rf "$work" "$work.log"
}

run_samples "${readme##*/}" < <(awk '
  /^[ \t]*```/ { fence = !fence; next }
  fence && /^[ \t]*\$ / { sub(/^[ \t]*\$ /, ""); print }' "$readme")
run_samples "${readme_txt##*/}" < <(tr -d '\r' <"$readme_txt" | awk '
  /^[ \t]+> / { sub(/^[ \t]+> /, ""); print }')

echo "sample commands: $ran ran, $failures failed"
((ran > 0 && failures == 0))
