// What a directory holds of a run's files, for tests that check where a
// failed or stopped run left them: INDIV2.DAT and the two undo file names
// that outlast a run.

#ifndef TESTS_UNDO_FILES_H_
#define TESTS_UNDO_FILES_H_

#include <gtest/gtest.h>

#include <string>

#include "tests/run_tool.h"
#include "tests/testdb.h"

namespace kintest {

struct UndoFiles {
  std::string indiv;
  std::string undo = MISSING;     // KINUNDO.DAT
  std::string earlier = MISSING;  // KINUNDO.OLD
};

inline UndoFiles undo_files_of(const ScratchDir& dir) {
  return UndoFiles{dir.indiv(), read_file(dir.file("KINUNDO.DAT")),
                   read_file(dir.file("KINUNDO.OLD"))};
}

// Checks that `dir` holds the files as `expected` holds them, saying
// where each differs.
#define EXPECT_UNDO_FILES(dir, expected)                                    \
  do {                                                                      \
    const kintest::UndoFiles now_ = kintest::undo_files_of(dir);            \
    EXPECT_EQ(kintest::indiv_difference((expected).indiv, now_.indiv), ""); \
    EXPECT_EQ(kintest::bytes_difference((expected).undo, now_.undo), "");   \
    EXPECT_EQ(kintest::bytes_difference((expected).earlier, now_.earlier),  \
              "");                                                          \
  } while (0)

// Writes the files as `files` holds them, with MARR2.DAT `marr`; a name
// MISSING there is left out.
inline void write_undo_files(const ScratchDir& dir, const std::string& marr,
                             const UndoFiles& files) {
  write_file(dir.file("INDIV2.DAT"), files.indiv);
  write_file(dir.file("MARR2.DAT"), marr);
  if (files.undo != MISSING) write_file(dir.file("KINUNDO.DAT"), files.undo);
  if (files.earlier != MISSING) {
    write_file(dir.file("KINUNDO.OLD"), files.earlier);
  }
}

}  // namespace kintest

#endif  // TESTS_UNDO_FILES_H_
