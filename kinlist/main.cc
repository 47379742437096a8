#include "kinlist/kinlist.h"
#include "platform/std_descriptors.h"

int main(int argc, char** argv) {
  // No message: standard error may be the descriptor that is missing.
  if (kin::prepare_standard_descriptors().failed()) return 1;
  int status = kin::kinlist_main(argc, argv);
  if (status == 0 && !kin::finish_listing()) status = 1;
  return status;
}
