// Line ends on an output stream. A text stream on Windows turns each line
// break into CR LF; output whose line ends are fixed by a format (CSV ends
// its lines in CR LF everywhere) needs the stream to pass bytes unchanged.

#ifndef PLATFORM_OUTPUT_MODE_H_
#define PLATFORM_OUTPUT_MODE_H_

#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Makes `stream` write every byte as given, with no translation of line
// ends; STEP_MODE with the error number when the stream keeps translating.
// Call before anything is written to it. Nothing to do, and nothing that can
// fail, where streams never translate.
SystemResult set_binary_output(FILE* stream);

}  // namespace kin

#endif  // PLATFORM_OUTPUT_MODE_H_
