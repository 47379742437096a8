#include "kinclear/kinclear.h"
#include "platform/std_descriptors.h"

int main(int argc, char** argv) {
  if (!kin::prepare_standard_descriptors()) return 1;
  return kin::kinclear_main(argc, argv);
}
