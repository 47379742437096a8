#include "kinmark/run.h"
#include "platform/std_descriptors.h"

int main(int argc, char** argv) {
  // No message: standard error may be the descriptor that is missing.
  if (kin::prepare_standard_descriptors().failed()) return 1;
  kin::set_progress_output();
  return kin::kinmark_main(argc, argv);
}
