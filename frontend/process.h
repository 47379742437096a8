// The process of a tool around its run: the standard descriptors and
// signals set up before any file is opened, and the one answer to a failed
// allocation that no step of the run foresaw.

#ifndef FRONTEND_PROCESS_H_
#define FRONTEND_PROCESS_H_

#include "familydb/messages.h"

namespace kin {

// What a tool writes on standard output.
enum ToolOutput : unsigned char {
  // A few progress lines beside the work (kinmark, kinclear, kinundo).
  // Unbuffered, so that in a log of both streams (tool > log 2>&1) each line
  // stands where it happened; line buffering would not do, since Windows' C
  // runtime buffers such a stream fully. And best effort: a reader that has
  // gone (a closed pipe) changes nothing about the run or its exit status.
  PROGRESS_OUTPUT,
  // The work itself (kinlist's listings): buffered, and ended by a closed
  // pipe as listing programs are, since nobody reads the rest.
  LISTING_OUTPUT,
};

// Readies the process of a tool whose standard output is used as `output`,
// before it opens any file: the standard descriptors as
// prepare_standard_descriptors leaves them, and standard output. False when
// the tool must stop at once, with exit status 1 and no message, since
// standard error may be the descriptor that is missing.
bool prepare_tool_process(ToolOutput output);

// Runs a tool's whole run, `run`, and returns its exit status. Every step
// that allocates answers its own failure; an allocation that none of them
// foresaw (a file's name, say) ends here, before any write, with the
// tool's message `no_memory` about INDIV2.DAT and exit status 1, so that no
// exception leaves a tool.
int run_with_memory_message(int (*run)(int, const char* const*), int argc,
                            const char* const* argv, NoMemoryMessage no_memory);

}  // namespace kin

#endif  // FRONTEND_PROCESS_H_
