#!/usr/bin/env bash
# Says why each test that CTest skipped did not run, one line each:
#   skipped: NAME: REASON
# REASON is what GoogleTest printed after "Skipped" (the test's GTEST_SKIP
# message) or, for a test of another kind, the last line of its output.
#   bash scripts/skipped-tests.sh CTEST_OUTPUT BUILD_DIR
# CTEST_OUTPUT holds what ctest printed, whose closing list names the
# skipped tests; their output is in BUILD_DIR's Testing/Temporary/LastTest.log
# (of a test run more than once, the last run's).
set -euo pipefail
ctest_output=$1
log=$2/Testing/Temporary/LastTest.log
names=$(sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p' "$ctest_output")
[[ -n $names ]] || exit 0
awk -v names="$names" '
  BEGIN { count = split(names, skipped, "\n") }
  /^[0-9]+\/[0-9]+ Test: / { test = $0; sub(/^[0-9]+\/[0-9]+ Test: /, "", test) }
  /^Output:$/ { getline; inside = 1; last = ""; given = ""; next }
  inside {
    # Output without a final line end runs into the marker.
    done = sub(/<end of output>$/, "")
    if (after_skip && !/^\[  SKIPPED \]/) given = $0
    after_skip = / Skipped$/
    if (NF && !after_skip) last = $0
    if (done) { inside = 0; reason[test] = given != "" ? given : last }
  }
  END {
    for (i = 1; i <= count; i++) {
      name = skipped[i]
      why = name in reason && reason[name] != "" ? reason[name] : "(it printed no reason)"
      printf "skipped: %s: %s\n", name, why
    }
  }' "$log"
