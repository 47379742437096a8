// --check: every fault of both files, as the database check finds them in
// one pass, printed as they are found and never kept, so that a database
// with a fault in every link lists them all in the memory of a sound one.
// This view only prints; which faults there are, and which of them stop
// kinmark, the check decides (familydb/check.h).

#ifndef KINLIST_CHECK_H_
#define KINLIST_CHECK_H_

#include <cstdio>

#include "familydb/check.h"
#include "kinlist/options.h"
#include "platform/system_result.h"

namespace kin {

// Checks the database in the current directory and lists what it finds on
// `out`: a line per finding and then the summary line, or with options.csv
// a CSV row per finding under the header line
// file,record,field,value,kind,fault,other_record; *summary counts them,
// and *written is the failure of the first write that did not take all of
// its bytes. With options.names, the name of each finding's individual
// beside its RIN (a last column "name" in CSV, which then begins with
// UTF-8's byte-order mark), after the line that says where the names come
// from, and a line that counts them at the end; both lines on standard
// error with CSV. Returns false after loading's message where a file cannot
// be read at all, or that of a names file that is refused, with nothing
// listed; or after the memory message.
bool print_check(const ListOptions& options, FILE* out, CheckSummary* summary,
                 SystemResult* written);

}  // namespace kin

#endif  // KINLIST_CHECK_H_
