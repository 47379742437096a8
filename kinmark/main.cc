/*
 * Hands over to kinmark_main only once the process is prepared, else exits 1.
 */
#include "frontend/process.h"
#include "kinmark/run.h"

int main(int argc, char** argv) {
  if (!kin::prepare_tool_process(kin::PROGRESS_OUTPUT)) return 1;
  return kin::kinmark_main(argc, argv);
}
