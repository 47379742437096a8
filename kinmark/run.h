#ifndef KINMARK_RUN_H_
#define KINMARK_RUN_H_

#include <cstdio>

#include "familydb/familydb.h"
#include "kinmark/run_options.h"

namespace kin {

// Gives the base individual the ID "1", or the base couple's husband "2" and
// wife "3" (base_people), each with STATUS_FRONTIER, whatever status loading
// gave them.
// REQUIRES: the base lies within the tables (base_in_tables).
void assign_base_ids(const RunOptions& options, FamilyTables* tables);

// False, after writing the message, when the base names no record of the
// tables: RIN or MRIN 0, or one above the count.
bool base_in_tables(const RunOptions& options, const FamilyTables& tables,
                    FILE* err = stderr);

// The whole numbering run in the current directory; returns the exit status.
// Leaves no state behind, so that it can be called more than once in one
// process.
int kinmark_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINMARK_RUN_H_
