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

// Readies standard output for a tool that prints only a few progress lines
// there. Unbuffered, so that in a log of both streams (tool > log 2>&1) each
// line stands where it happened; line buffering would not do, since
// Windows' C runtime buffers such a stream fully. And best effort: a reader
// that has gone (a closed pipe) changes nothing about the run or its exit
// status.
void set_progress_output();

}  // namespace kin

#endif  // PLATFORM_STD_DESCRIPTORS_H_
