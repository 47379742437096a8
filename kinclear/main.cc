#include <cstdio>

#include "kinclear/kinclear.h"
#include "platform/std_descriptors.h"

int main(int argc, char** argv) {
  // No message: standard error may be the descriptor that is missing.
  if (kin::prepare_standard_descriptors().failed()) return 1;
  // Unbuffered, so that in a log of both streams (tool > log 2>&1) each
  // line stands where it happened; the tool prints only a few. Line
  // buffering would not do: Windows' C runtime buffers such a stream fully.
  setvbuf(stdout, nullptr, _IONBF, 0);
  return kin::kinclear_main(argc, argv);
}
