// kinundo: puts back the ID fields that the last writing run changed, as
// KINUNDO.DAT lists them, or with --redo writes that run's IDs again; with
// --keep-edited, an ID typed since the run stays and the others go back.
// Each writes only the fields that need it and never rewrites KINUNDO.DAT,
// so that an interrupted kinundo is finished by running the same command
// again, and a second run in a row changes nothing.

#ifndef KINUNDO_KINUNDO_H_
#define KINUNDO_KINUNDO_H_

#include <cstdio>
#include <vector>

#include "familydb/undo_file.h"

namespace kin {

extern const char KINUNDO_USAGE_TEXT[];

// What a run of kinundo is asked to do.
struct UndoRequest {
  bool redo = false;  // the run's IDs, not those from before it
  // An ID edited since the run is kept, and the others are put back,
  // instead of refusing the whole undo.
  bool keep_edited = false;
};

// What check_undo finds to do. In both lists each entry holds the field as
// it is now as old_id, and the target (the ID before the run, or with
// `redo` the run's) as new_id.
struct UndoPlan {
  std::vector<UndoEntry> to_write;  // the writes that take the file there
  std::vector<UndoEntry> kept;      // with keep_edited: the IDs edited since
};

// Checks that `undo` fits the INDIV2.DAT open as `file`, of `length` bytes:
// the file is no shorter than it was, and every listed record has its other
// 82 bytes unchanged and holds its old or its new ID, or one cut between
// the two (a write that stopped inside the field); with keep_edited, an ID
// that is none of these is kept instead. On the first fault writes a
// message on `err` naming the RIN or the part that differs and returns
// false. Else fills *plan, in ascending RIN order: each field that does not
// hold its target yet is to be written, unless it is kept.
bool check_undo(FILE* file, long long length, const UndoFile& undo,
                const UndoRequest& request, UndoPlan* plan, FILE* err = stderr);

// The whole run of the tool in the current directory; returns the exit
// status, 0 or 1.
int kinundo_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINUNDO_KINUNDO_H_
