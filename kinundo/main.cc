/*
 * Prepares the process, then runs kinundo and returns its exit status.
 */
#include "frontend/process.h"
#include "kinundo/kinundo.h"

int main(int argc, char** argv) {
  if (!kin::prepare_tool_process(kin::PROGRESS_OUTPUT)) return 1;
  return kin::kinundo_main(argc, argv);
}
