// What a directory holds of a run's files, for tests that check where a
// failed or stopped run left them: INDIV2.DAT and the two undo file names
// that outlast a run.

#ifndef TESTS_UNDO_FILES_H_
#define TESTS_UNDO_FILES_H_

#include <string>

#include "tests/run_tool.h"
#include "tests/testdb.h"

namespace kintest {

// What read_file gives for a file that is not there.
inline constexpr char MISSING[] = "<missing>";

struct UndoFiles {
  std::string indiv;
  std::string undo = MISSING;     // KINUNDO.DAT
  std::string earlier = MISSING;  // KINUNDO.OLD
};

inline UndoFiles undo_files_of(const ScratchDir& dir) {
  return UndoFiles{dir.indiv(), read_file(dir.file("KINUNDO.DAT")),
                   read_file(dir.file("KINUNDO.OLD"))};
}

}  // namespace kintest

#endif  // TESTS_UNDO_FILES_H_
