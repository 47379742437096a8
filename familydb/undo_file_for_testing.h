// Test hooks of the undo file, for the tests alone: the files of version 1
// that the tools still read, and the whole save of an undo file without a
// run around it.

#ifndef FAMILYDB_UNDO_FILE_FOR_TESTING_H_
#define FAMILYDB_UNDO_FILE_FOR_TESTING_H_

#include <cstdio>
#include <string>

#include "familydb/undo_file.h"

namespace kin {

// The bytes that kinundo 1.0.0 left: version 1, and when `reversed`, the
// file it wrote after undoing the run, with old and new swapped and
// direction 1.
std::string encode_undo_file_version1(const UndoFile& undo, bool reversed);

// Prepares and commits `undo`, and forgets the earlier file: the whole save
// of a run that writes nothing else.
bool save_undo_file(const UndoFile& undo, FILE* err = stderr);

}  // namespace kin

#endif  // FAMILYDB_UNDO_FILE_FOR_TESTING_H_
