// Line ends on an output stream. A text stream on Windows turns each line
// break into CR LF; output whose line ends are fixed by a format (CSV ends
// its lines in CR LF everywhere) needs the stream to pass bytes unchanged.

#ifndef PLATFORM_OUTPUT_MODE_H_
#define PLATFORM_OUTPUT_MODE_H_

#include <cstdio>

namespace kin {

// Makes `stream` write every byte as given, with no translation of line
// ends. Call before anything is written to it. Nothing to do where streams
// never translate.
void set_binary_output(FILE* stream);

}  // namespace kin

#endif  // PLATFORM_OUTPUT_MODE_H_
