// The three standard descriptors of a tool's process, made safe before the
// tool opens any file, and readied for text as the system writes it.

#ifndef PLATFORM_STD_DESCRIPTORS_H_
#define PLATFORM_STD_DESCRIPTORS_H_

#include "platform/system_result.h"

namespace kin {

// Prepares the process before any file is opened. A tool started with
// standard input, output or error closed would get a database file as that
// descriptor, and its messages would then be written into the database; so
// each of the three that is closed is opened onto the null device. A write
// past the file-size limit is made to fail with its error number, which the
// tool reports, instead of killing the tool in the middle of a store.
// Standard output and standard error are then readied for text as the
// system writes it (prepare_text_output).
// STEP_OPEN when a closed descriptor cannot be opened onto the null device;
// the tool must then stop without opening any file, and without a message,
// since standard error may be the descriptor that is missing.
SystemResult prepare_standard_descriptors();

}  // namespace kin

#endif  // PLATFORM_STD_DESCRIPTORS_H_
