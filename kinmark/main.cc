#include <cstdio>

#include "familydb/std_descriptors.h"
#include "kinmark/run.h"

int main(int argc, char** argv) {
  if (!kin::prepare_standard_descriptors()) return 1;
  // Whatever the tool prints on standard output is out before any
  // message on standard error, so that a log of both (tool > log 2>&1)
  // reads in the order of events. It prints a few lines only; line
  // buffering would not do, as Windows' C runtime buffers such a stream
  // fully. The dots of the descendant phase are flushed one by one anyway.
  setvbuf(stdout, nullptr, _IONBF, 0);
  return kin::kinmark_main(argc, argv);
}
