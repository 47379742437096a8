#ifndef KINMARK_RUN_H_
#define KINMARK_RUN_H_

#include <cstdio>

#include "familydb/familydb.h"
#include "kinmark/run_options.h"
#include "numbering/numbering.h"

namespace kin {

// The whole numbering run in the current directory; returns the exit status.
// Leaves no state behind, so that it can be called more than once in one
// process.
int kinmark_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINMARK_RUN_H_
