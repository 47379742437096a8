#include "frontend/process.h"
#include "kinlist/kinlist.h"

int main(int argc, char** argv) {
  if (!kin::prepare_tool_process(kin::LISTING_OUTPUT)) return 1;
  int status = kin::kinlist_main(argc, argv);
  // The faults of a database that kinmark refuses end in status 1, and that
  // listing must be whole as much as any other.
  if (!kin::finish_listing()) status = 1;
  return status;
}
