// kinundo: puts back the ID fields that the last writing run changed, as
// KINUNDO.DAT lists them, and leaves the reverse in KINUNDO.DAT, so that a
// second run redoes what the first undid.

#ifndef KINUNDO_KINUNDO_H_
#define KINUNDO_KINUNDO_H_

#include <cstdio>

#include "familydb/undo_file.h"

namespace kin {

extern const char KINUNDO_USAGE_TEXT[];

// Checks that `undo` fits the INDIV2.DAT open as `file`, of `length` bytes:
// the file is no shorter than it was, and every listed record has its other
// 82 bytes unchanged and holds its old or its new ID. On the first fault
// writes a message on `err` naming the RIN or the part that differs and returns
// false. Else puts into *to_write the entries whose field does not hold its
// old ID yet, each with that old ID as new_id: the writes that restore it.
bool check_undo(FILE* file, long long length, const UndoFile& undo,
                std::vector<UndoEntry>* to_write, FILE* err = stderr);

// The undo file that reverses `undo` once it has been applied to a file now
// `length` bytes long: written by kinundo, old and new swapped.
UndoFile reversed_undo(const UndoFile& undo, long long length);

// The whole run of the tool in the current directory; returns the exit
// status, 0 or 1.
int kinundo_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINUNDO_KINUNDO_H_
