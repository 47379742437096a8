/*
 * Runs check_undo over images of INDIV2.DAT built in memory, and field_state over single fields.
 * before_run and after_run give the file on either side of a run and run_undo the undo file
 * between them; the cases use these images whole or altered by set_field and direct byte edits.
 * Each image goes into a scratch directory and is checked for undo and redo, with and without
 * keep_edited, with a fresh plan each time. No ID is written back: the tests look at the plan and
 * the message.
 */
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
  // Six records' worth for five people: RIN r starts at byte r * INDIV_RECORD_SIZE, so the first
  // slot is no one's.
  std::string bytes(6 * INDIV_RECORD_SIZE, '\0');
  // A record's 92 bytes leave 16 over after whole rounds of 19 letters, so each of the six records
  // starts on a different letter and none repeats another's filler.
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>('a' + i % 19);
  for (unsigned rin = 1; rin <= 5; ++rin) {
    std::string id = "OLD" + std::to_string(rin);
    id.resize(ID_LENGTH, '\0');
    bytes.replace(id_field_position(rin), ID_LENGTH, id);
  }
  return bytes;
}

// Pads with zero bytes or cuts to ID_LENGTH, so the file keeps its length and an empty id clears
// the field.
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
  // Ascending, as check_undo needs: it reads its blocks forwards and finds a record by its
  // distance from the block's first RIN.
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

TEST(CheckUndoTest, ListsTheFieldsStillToWriteOrNamesTheFault) {
  struct Case {
    const char* what;
    std::string indiv;
    bool ok;
    const char* message;
    std::vector<unsigned> to_undo;  // the fields to write for kinundo
    std::vector<unsigned> to_redo;  // and for kinundo --redo
    // IDs edited since the run: kept with --keep-edited, which writes the
    // fields above; refused without, naming the first.
    std::vector<unsigned> edited = {};
  };
  std::string interrupted = after_run();
  set_field(&interrupted, 3, "OLD3");  // an undo that stopped after RIN 3
  std::string torn = after_run();
  set_field(&torn, 2, "OLD2");
  torn.replace(id_field_position(2), 2, "NE");  // "NED2": cut after 2 bytes
  // A cut that leaves no byte of the other value reads as that value.
  std::string torn_back = before_run();
  // Old and new ID end in the same digit, so three bytes already make the whole new ID: redo has
  // nothing to write for RIN 5, while RIN 3 is written in either direction.
  torn_back.replace(id_field_position(5), 3, "NEW");  // "NEW5": the new ID
  torn_back.replace(id_field_position(3), 1, "N");    // "NLD3"
  std::string edited_record = after_run();
  // The filler here is the letter b (byte 286, and 286 % 19 is 1), so the D is a real change to
  // the record.
  edited_record[3 * INDIV_RECORD_SIZE + 10] = 'D';  // RIN 3 skip-marked since
  std::string edited_id = after_run();
  set_field(&edited_id, 5, "MINE");
  std::string edited_ids = interrupted;
  // Ten zero bytes are an edit and not a cut: the first is neither the O of OLD2 nor the N of
  // NEW2.
  set_field(&edited_ids, 2, "");  // emptied by hand
  set_field(&edited_ids, 5, "MINE");
  std::string unlisted = after_run();
  set_field(&unlisted, 4, "MINE");  // RIN 4 is not the undo file's business
  unlisted[4 * INDIV_RECORD_SIZE] = '!';
  const Case cases[] = {
      {"right after the run", after_run(), true, "", {2, 3, 5}, {}},
      {"part restored", interrupted, true, "", {2, 5}, {3}},
      {"all restored", before_run(), true, "", {}, {2, 3, 5}},
      {"a field cut off inside", torn, true, "", {2, 3, 5}, {2}},
      {"fields cut off on the way back", torn_back, true, "", {3, 5}, {2, 3}},
      {"grown by a record",
       after_run() + std::string(INDIV_RECORD_SIZE, 'n'),
       true,
       "",
       {2, 3, 5},
       {}},
      {"unlisted records edited", unlisted, true, "", {2, 3, 5}, {}},
      {"a listed record edited",
       edited_record,
       false,
       "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: RIN 3 "
       "differs outside its ID field!",
       {},
       {}},
      {"a listed ID edited", edited_id, true, "", {2, 3}, {}, {5}},
      {"two edited, one restored already",
       edited_ids,
       true,
       "",
       {},
       {3},
       {2, 5}},
      {"shorter",
       after_run().substr(0, 5 * INDIV_RECORD_SIZE),
       false,
       "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: it holds "
       "460 bytes, fewer than the 552 it had!",
       {},
       {}},
  };
  // Each entry's target, and what it holds now.
  auto rins_of = [](const std::vector<UndoEntry>& entries, bool redo,
                    const std::string& indiv) {
    std::vector<unsigned> rins;
    for (const UndoEntry& e : entries) {
      rins.push_back(e.rin);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.new_id)),
                (redo ? "NEW" : "OLD") + std::to_string(e.rin));
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.old_id), ID_LENGTH),
                indiv.substr(id_field_position(e.rin), ID_LENGTH));
    }
    return rins;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (bool keep_edited : {false, true}) {
      for (bool redo : {false, true}) {
        SCOPED_TRACE(std::string(redo ? "redo" : "undo") +
                     (keep_edited ? " --keep-edited" : ""));
        InScratchDir dir;
        write_bytes("INDIV2.DAT", c.indiv);
        FILE* file = fopen("INDIV2.DAT", "rb");
        ASSERT_NE(file, nullptr);
        UndoRequest request;
        request.redo = redo;
        request.keep_edited = keep_edited;
        UndoPlan plan;
        kintest::OutputCapture err;
        bool ok = check_undo(file, static_cast<long long>(c.indiv.size()),
                             run_undo(), request, &plan, err.stream());
        fclose(file);
        // The cases with edited IDs are marked ok because they pass with keep_edited; without it
        // the same file must be refused.
        const bool refused = !keep_edited && !c.edited.empty();
        std::string message = c.message;
        if (refused) {
          message =
              "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: "
              "the ID of RIN " +
              std::to_string(c.edited[0]) +
              " is neither the one before the run nor the one after it! " +
              (redo ? "kinundo --redo --keep-edited"
                    : "kinundo --keep-edited") +
              " puts back the others and keeps it.";
        }
        EXPECT_EQ(err.text(), message);
        EXPECT_EQ(ok, c.ok && !refused);
        // A refused check can leave a part-filled plan: with RIN 3's record edited, undo has
        // already listed RIN 2. Only the plan of a successful check is compared.
        if (!ok) continue;
        EXPECT_EQ(rins_of(plan.to_write, redo, c.indiv),
                  redo ? c.to_redo : c.to_undo);
        EXPECT_EQ(rins_of(plan.kept, redo, c.indiv), c.edited);
      }
    }
  }
}

TEST(FieldStateTest, APrefixOfOneAndTheRestOfTheOtherIsTorn) {
  UndoEntry e;
  memcpy(e.old_id, "HANDTYPED7", ID_LENGTH);
  memcpy(e.new_id, "1.2A\0\0\0\0\0\0", ID_LENGTH);
  auto state = [&e](const std::string& bytes) {
    unsigned char field[ID_LENGTH];
    memcpy(field, bytes.data(), ID_LENGTH);
    return field_state(field, e);
  };
  const std::string old_id("HANDTYPED7", 10), new_id("1.2A\0\0\0\0\0\0", 10);
  EXPECT_EQ(state(old_id), FIELD_BEFORE);
  EXPECT_EQ(state(new_id), FIELD_AFTER);
  // Cuts after 1 to 9 bytes, so that both IDs give at least one byte; at k = 2 the fields are
  // "1.NDTYPED7" and "HA2A" with six zero bytes.
  for (size_t k = 1; k < ID_LENGTH; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(state(new_id.substr(0, k) + old_id.substr(k)), FIELD_TORN);
    EXPECT_EQ(state(old_id.substr(0, k) + new_id.substr(k)), FIELD_TORN);
  }
  // Bytes of neither, or the two halves swapped round, are edits.
  EXPECT_EQ(state(std::string("HANDTYPED8", 10)), FIELD_OTHER);
  // After the "1." that starts the new ID, the zero bytes match neither its "2A" nor the old ID's
  // "ND".
  EXPECT_EQ(state(std::string("1.\0\0\0\0\0\0\0\0", 10)), FIELD_OTHER);
  EXPECT_EQ(state(old_id.substr(5) + old_id.substr(0, 5)), FIELD_OTHER);
}

}  // namespace
}  // namespace kin
