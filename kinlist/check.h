// --check: every fault of both files, as the database check finds them in
// one pass, printed as they are found and never kept, so that a database
// with a fault in every link lists them all in the memory of a sound one.
// This view only prints; which faults there are, and which of them stop
// kinmark, the check decides (familydb/check.h).

#ifndef KINLIST_CHECK_H_
#define KINLIST_CHECK_H_

#include <cstdio>

#include "kinlist/options.h"

namespace kin {

// Checks the database in the current directory and lists what it finds on
// `out`: a line per finding and then the summary line, or with options.csv
// a CSV row per finding under the header line
// file,record,field,value,kind,fault,other_record. Returns the exit status:
// 0 when kinmark can run on the database (no fault, or only faults that
// make its IDs surprise), 1 when a fault stops kinmark, and 1 after
// loading's message when a file cannot be read at all.
int run_check(const ListOptions& options, FILE* out);

}  // namespace kin

#endif  // KINLIST_CHECK_H_
