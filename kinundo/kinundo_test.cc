#include "kinundo/kinundo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "familydb/id_changes.h"
#include "tests/test_files.h"
#include "tests/test_streams.h"

namespace kin {
namespace {

// Five records, RIN r with the ID "OLDr"; the run gives RINs 2, 3 and 5
// "NEWr".
std::string before_run() {
  std::string bytes(6 * INDIV_RECORD_SIZE, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>('a' + i % 19);
  for (unsigned rin = 1; rin <= 5; ++rin) {
    std::string id = "OLD" + std::to_string(rin);
    id.resize(ID_LENGTH, '\0');
    bytes.replace(id_field_position(rin), ID_LENGTH, id);
  }
  return bytes;
}

void set_field(std::string* bytes, unsigned rin, const std::string& id) {
  std::string field = id;
  field.resize(ID_LENGTH, '\0');
  bytes->replace(id_field_position(rin), ID_LENGTH, field);
}

// The undo file of the run, as a writing tool would save it.
UndoFile run_undo() {
  UndoFile undo;
  undo.run_arguments = {"-r4"};
  undo.indiv_length = before_run().size();
  const std::string bytes = before_run();
  for (unsigned rin : {2u, 3u, 5u}) {
    const unsigned char* record =
        reinterpret_cast<const unsigned char*>(bytes.data()) +
        rin * INDIV_RECORD_SIZE;
    unsigned char new_id[ID_LENGTH] = {};
    std::string id = "NEW" + std::to_string(rin);
    memcpy(new_id, id.data(), id.size());
    note_id_change(static_cast<uint16_t>(rin), record, new_id, &undo.entries);
  }
  return undo;
}

std::string after_run() {
  std::string bytes = before_run();
  for (unsigned rin : {2u, 3u, 5u})
    set_field(&bytes, rin, "NEW" + std::to_string(rin));
  return bytes;
}

TEST(CheckUndoTest, ListsTheFieldsStillToRestoreOrNamesTheFault) {
  struct Case {
    const char* what;
    std::string indiv;
    bool ok;
    const char* message;
    std::vector<unsigned> to_write;
  };
  std::string interrupted = after_run();
  set_field(&interrupted, 3, "OLD3");  // an undo that stopped after RIN 3
  std::string edited_record = after_run();
  edited_record[3 * INDIV_RECORD_SIZE + 10] = 'D';  // RIN 3 skip-marked since
  std::string edited_id = after_run();
  set_field(&edited_id, 5, "MINE");
  std::string unlisted = after_run();
  set_field(&unlisted, 4, "MINE");  // RIN 4 is not the undo file's business
  unlisted[4 * INDIV_RECORD_SIZE] = '!';
  const Case cases[] = {
      {"right after the run", after_run(), true, "", {2, 3, 5}},
      {"part restored", interrupted, true, "", {2, 5}},
      {"all restored", before_run(), true, "", {}},
      {"grown by a record",
       after_run() + std::string(INDIV_RECORD_SIZE, 'n'),
       true,
       "",
       {2, 3, 5}},
      {"unlisted records edited", unlisted, true, "", {2, 3, 5}},
      {"a listed record edited",
       edited_record,
       false,
       "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: RIN 3 "
       "differs outside its ID field!",
       {}},
      {"a listed ID edited",
       edited_id,
       false,
       "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: the ID "
       "of "
       "RIN 5 is neither the one before the run nor the one after it!",
       {}},
      {"shorter",
       after_run().substr(0, 5 * INDIV_RECORD_SIZE),
       false,
       "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: it holds "
       "460 bytes, fewer than the 552 it had!",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InScratchDir dir;
    write_bytes("INDIV2.DAT", c.indiv);
    FILE* file = fopen("INDIV2.DAT", "rb");
    ASSERT_NE(file, nullptr);
    std::vector<UndoEntry> to_write;
    kintest::OutputCapture err;
    bool ok = check_undo(file, static_cast<long long>(c.indiv.size()),
                         run_undo(), &to_write, err.stream());
    fclose(file);
    EXPECT_EQ(err.text(), c.message);
    EXPECT_EQ(ok, c.ok);
    std::vector<unsigned> rins;
    for (const UndoEntry& e : to_write) {
      rins.push_back(e.rin);
      // What is written is the field before the run.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.new_id)),
                "OLD" + std::to_string(e.rin));
    }
    if (c.ok) {
      EXPECT_EQ(rins, c.to_write);
    }
  }
}

TEST(CheckUndoTest, ReversedUndoRedoesTheRun) {
  UndoFile undo = run_undo();
  UndoFile reverse = reversed_undo(undo, 600);
  EXPECT_EQ(reverse.writer, TOOL_KINUNDO);
  EXPECT_EQ(reverse.run_tool, TOOL_KINMARK);
  EXPECT_EQ(reverse.run_arguments, undo.run_arguments);
  EXPECT_TRUE(reverse.redoes_run);
  EXPECT_EQ(reverse.indiv_length, 600u);
  ASSERT_EQ(reverse.entries.size(), undo.entries.size());
  for (size_t i = 0; i < undo.entries.size(); ++i) {
    EXPECT_EQ(
        memcmp(reverse.entries[i].old_id, undo.entries[i].new_id, ID_LENGTH),
        0);
    EXPECT_EQ(
        memcmp(reverse.entries[i].new_id, undo.entries[i].old_id, ID_LENGTH),
        0);
    EXPECT_EQ(reverse.entries[i].rest_checksum, undo.entries[i].rest_checksum);
  }
  // Twice reversed is the undo file again, apart from its writer.
  UndoFile again = reversed_undo(reverse, 600);
  EXPECT_FALSE(again.redoes_run);
  EXPECT_EQ(memcmp(again.entries[0].old_id, undo.entries[0].old_id, ID_LENGTH),
            0);
}

}  // namespace
}  // namespace kin
