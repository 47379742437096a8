/*
 * Prepares a tool's standard streams before its run, and turns an escaping std::bad_alloc into
 * exit status 1.
 */
#include "frontend/process.h"

#include <cstdio>
#include <new>

#include "platform/std_descriptors.h"
#include "platform/stop_signals.h"

namespace kin {

bool prepare_tool_process(ToolOutput output) {
  if (prepare_standard_descriptors().failed()) return false;
  if (output == PROGRESS_OUTPUT) {
    // setvbuf must come before anything else is done with stdout, so nothing may be printed
    // earlier.
    setvbuf(stdout, nullptr, _IONBF, 0);
    ignore_broken_pipe();
  }
  return true;
}

int run_with_memory_message(int (*run)(int, const char* const*), int argc,
                            const char* const* argv,
                            NoMemoryMessage no_memory) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    no_memory(INDIV_NAME, stderr);
    return 1;
  }
}

}  // namespace kin
