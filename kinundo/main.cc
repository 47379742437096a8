#include "kinundo/kinundo.h"
#include "platform/std_descriptors.h"
#include "platform/stop_signals.h"

int main(int argc, char** argv) {
  if (!kin::prepare_standard_descriptors()) return 1;
  // Its progress lines are best effort: a reader that has gone changes
  // nothing about the run or its exit status.
  kin::ignore_broken_pipe();
  return kin::kinundo_main(argc, argv);
}
