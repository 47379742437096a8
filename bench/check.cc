// The database check as the benchmark times it, until kinlist offers it:
// reads the database in the current directory, prints every finding as a
// line on standard output and then the summary, and exits 0 whatever it
// finds, so that the driver takes a damaged database as a run like any
// other; 1 only when a file cannot be read.

#include "familydb/check.h"

#include <cstdio>

int main() {
  kin::CheckedDatabase database;
  if (!kin::load_checked_database(&database)) return 1;
  kin::CheckSummary summary;
  if (!kin::check_database(
          database,
          [](const kin::Finding& f, const kin::FindingContext& c) {
            kin::print_finding(stdout, f, c);
          },
          &summary)) {
    return 1;
  }
  kin::print_check_summary(stdout, summary);
  return 0;
}
