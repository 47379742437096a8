#include "kinmark/run.h"
#include "platform/std_descriptors.h"

int main(int argc, char** argv) {
  if (!kin::prepare_standard_descriptors()) return 1;
  return kin::kinmark_main(argc, argv);
}
