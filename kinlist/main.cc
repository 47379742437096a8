/*
 * Prepares the process, runs the listing, then finishes its output.
 */
#include "frontend/process.h"
#include "kinlist/kinlist.h"

int main(int argc, char** argv) {
  if (!kin::prepare_tool_process(kin::LISTING_OUTPUT)) return 1;
  int status = kin::kinlist_main(argc, argv);
  // Not called after a failure, whose status stands.
  if (status == 0 && !kin::finish_listing()) status = 1;
  return status;
}
