#include "platform/std_descriptors.h"
#include "kinclear/kinclear.h"

int main(int argc, char** argv) {
  if (!kin::prepare_standard_descriptors()) return 1;
  return kin::kinclear_main(argc, argv);
}
