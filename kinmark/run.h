// kinmark's whole run: its switches, the lock, loading and checking both
// files, the numbering, and the store of the IDs with their undo file.

#ifndef KINMARK_RUN_H_
#define KINMARK_RUN_H_

namespace kin {

// The whole numbering run in the current directory; returns the exit status.
// Leaves no state behind, so that it can be called more than once in one
// process.
int kinmark_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINMARK_RUN_H_
