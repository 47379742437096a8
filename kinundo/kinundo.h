// kinundo: puts back the ID fields that the last writing run changed, as
// KINUNDO.DAT lists them, or with --redo writes that run's IDs again. Each
// writes only the fields that need it and never rewrites KINUNDO.DAT, so
// that an interrupted kinundo is finished by running the same command
// again, and a second run in a row changes nothing.

#ifndef KINUNDO_KINUNDO_H_
#define KINUNDO_KINUNDO_H_

#include <cstdio>
#include <vector>

#include "familydb/undo_file.h"

namespace kin {

extern const char KINUNDO_USAGE_TEXT[];

// Checks that `undo` fits the INDIV2.DAT open as `file`, of `length` bytes:
// the file is no shorter than it was, and every listed record has its other
// 82 bytes unchanged and holds its old or its new ID, or one cut between
// the two (a write that stopped inside the field). On the first fault
// writes a message on `err` naming the RIN or the part that differs and
// returns false. Else puts into *to_write the entries whose field does not
// hold its target yet (the ID before the run, or with `redo` the run's):
// each with the field as it is now as old_id and the target as new_id, the
// writes that take the file there.
bool check_undo(FILE* file, long long length, const UndoFile& undo, bool redo,
                std::vector<UndoEntry>* to_write, FILE* err = stderr);

// The whole run of the tool in the current directory; returns the exit
// status, 0 or 1.
int kinundo_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINUNDO_KINUNDO_H_
