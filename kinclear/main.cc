/*
 * Prepares the process first; if that fails, exits 1 without running kinclear_main.
 */
#include "frontend/process.h"
#include "kinclear/kinclear.h"

int main(int argc, char** argv) {
  if (!kin::prepare_tool_process(kin::PROGRESS_OUTPUT)) return 1;
  return kin::kinclear_main(argc, argv);
}
