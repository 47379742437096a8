#include "kinclear/kinclear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "tests/file_bytes.h"
#include "tests/test_files.h"
#include "tests/test_streams.h"

namespace {

using kin::clear_ids;

// An INDIV2.DAT of `records` records whose ID fields hold "ID", or nothing
// for the RINs in `empty`.
std::string indiv_with_ids(unsigned records, std::vector<unsigned> empty = {}) {
  std::string bytes((records + 1) * kin::INDIV_RECORD_SIZE, 'x');
  for (unsigned rin = 1; rin <= records; ++rin) {
    bool is_empty = std::find(empty.begin(), empty.end(), rin) != empty.end();
    bytes.replace(kin::id_field_position(rin), kin::ID_LENGTH,
                  is_empty ? std::string(kin::ID_LENGTH, '\0')
                           : std::string("ID\0\0\0\0\0\0\0\0", kin::ID_LENGTH));
  }
  return bytes;
}

bool id_is_empty(const std::string& bytes, unsigned rin) {
  return bytes.compare(kin::id_field_position(rin), kin::ID_LENGTH,
                       std::string(kin::ID_LENGTH, '\0')) == 0;
}

struct FaultCase {
  const char* what;
  unsigned records;
  std::vector<unsigned> empty;  // RINs whose ID is empty already
  uint16_t count;
  unsigned fail_write_of_rin;  // 0: writes succeed
  bool read_only;              // the stream cannot be written at all
  bool cleared;                // what clear_ids returns
  const char* message;
  unsigned first_kept;  // the first RIN whose ID stays; beyond count: none
  std::vector<unsigned> undo_rins;  // what KINUNDO.DAT lists; empty: no file
                                    // (after a failure: none left behind)
};

// clear_ids on a real file whose writes fail from a chosen field on: each
// write is one call, so the failure names its own RIN; the fields cleared
// before it are put back, and the undo file saved for the run removed
// again, since there was none before it.
TEST(ClearIdsTest, WritesChangedFieldsAndReportsTheFailedOne) {
  const std::string read_only_failure =
      "Error #" + std::to_string(kin::READ_ONLY_WRITE_ERROR) +
      " trying to clear ID of RIN 1 of \"INDIV2.DAT\"! INDIV2.DAT is as it "
      "was.";
  const FaultCase cases[] = {
      {"every step succeeds", 4, {}, 3, 0, false, true, "", 4, {1, 2, 3}},
      {"empty fields are not written nor listed",
       4,
       {2},
       3,
       0,
       false,
       true,
       "",
       4,
       {1, 3}},
      {"nothing to clear writes no undo file",
       3,
       {1, 2, 3},
       3,
       0,
       false,
       true,
       "",
       4,
       {}},
      {"a count of 0 writes nothing", 4, {}, 0, 0, false, true, "", 1, {}},
      {"a failed write names its RIN",
       4,
       {},
       3,
       3,
       false,
       false,
       "Error #27 trying to clear ID of RIN 3 of \"INDIV2.DAT\"! INDIV2.DAT "
       "is as it was.",
       1,
       {}},
      {"a RIN above 32,767 is written without a sign",
       40000,
       {},
       40000,
       40000,
       false,
       false,
       "Error #27 trying to clear ID of RIN 40000 of \"INDIV2.DAT\"! "
       "INDIV2.DAT is as it was.",
       1,
       {}},
      {"a stream that cannot write fails at the first field",
       4,
       {},
       3,
       0,
       true,
       false,
       read_only_failure.c_str(),
       1,
       {}},
      {"records missing from the file",
       2,
       {},
       3,
       0,
       false,
       false,
       "Error #0 trying to read \"INDIV2.DAT\"!",
       1,
       {}},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    kin::InScratchDir dir;
    const std::string before = indiv_with_ids(c.records, c.empty);
    kin::write_bytes("INDIV2.DAT", before);
    FILE* file = fopen("INDIV2.DAT", c.read_only ? "rb" : "r+b");
    ASSERT_NE(file, nullptr);

    kintest::OutputCapture err;
    bool cleared;
    {
      kin::WriteLimit limit(c.fail_write_of_rin != 0
                                ? kin::id_field_position(c.fail_write_of_rin)
                                : -1);
      cleared = clear_ids(file, c.count, {"-x"}, err.stream());
    }
    fclose(file);
    EXPECT_EQ(err.text(), c.message);
    EXPECT_EQ(cleared, c.cleared);

    std::string after = kin::read_bytes("INDIV2.DAT");
    ASSERT_EQ(after.size(), before.size());
    for (unsigned rin = 1; rin <= c.records; ++rin) {
      bool was_empty =
          std::find(c.empty.begin(), c.empty.end(), rin) != c.empty.end();
      EXPECT_EQ(id_is_empty(after, rin), rin < c.first_kept || was_empty)
          << "RIN " << rin;
      // Nothing but the ID field changes in any record.
      after.replace(kin::id_field_position(rin), kin::ID_LENGTH, before,
                    kin::id_field_position(rin), kin::ID_LENGTH);
    }
    EXPECT_EQ(kintest::indiv_difference(before, after), "");

    if (c.records > 100)
      continue;  // the listing of the long file is not
                 // this case's point
    kin::UndoFile undo;
    kintest::OutputCapture ignored;
    kin::UndoReadResult read = kin::read_undo_file(&undo, ignored.stream());
    if (c.undo_rins.empty()) {
      EXPECT_EQ(read, kin::UNDO_MISSING);
      continue;
    }
    ASSERT_EQ(read, kin::UNDO_READ);
    EXPECT_EQ(undo.writer, kin::TOOL_KINCLEAR);
    EXPECT_EQ(undo.run_arguments, std::vector<std::string>{"-x"});
    EXPECT_EQ(undo.indiv_length, before.size());
    std::vector<unsigned> rins;
    for (const kin::UndoEntry& e : undo.entries) {
      rins.push_back(e.rin);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.old_id), 2), "ID");
      EXPECT_TRUE(std::all_of(e.new_id, e.new_id + kin::ID_LENGTH,
                              [](unsigned char b) { return b == 0; }));
    }
    EXPECT_EQ(rins, c.undo_rins);
  }
}

}  // namespace
