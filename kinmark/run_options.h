#ifndef KINMARK_RUN_OPTIONS_H_
#define KINMARK_RUN_OPTIONS_H_

#include "numbering/run_options.h"

namespace kin {

extern const char USAGE_TEXT[];

// Parses the switches (the arguments after the program's name). Returns false
// at the first argument that is not a switch; prints nothing.
bool parse_run_options(int argc, const char* const* argv, RunOptions* options);

}  // namespace kin

#endif  // KINMARK_RUN_OPTIONS_H_
