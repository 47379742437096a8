/*
 * Tests the undo journal at two levels. The pure judgements, run_written and judge_undo_files, are
 * fed tables of made-up states; the functions that work on names are run on real files, which each
 * case writes beforehand and reads back afterwards. the_run() is the undo record that both levels
 * share, and field() and indiv_holding() build the ID fields that are measured against it, so a
 * change to its entries must be carried into those tables. Messages go to a captured stream and
 * are compared whole, punctuation included.
 */
#include "familydb/undo_journal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/undo_file_for_testing.h"
#include "tests/test_files.h"
#include "tests/test_streams.h"

namespace kin {
namespace {

// Takes the IDs as plain text and leaves it to set_id to lay them out in the entry's fields.
UndoEntry entry(uint16_t rin, const char* old_id, const char* new_id) {
  UndoEntry e;
  e.rin = rin;
  set_id(e.old_id, old_id);
  set_id(e.new_id, new_id);
  return e;
}

// A run that gave RINs 1, 2 and 4 new IDs.
UndoFile the_run() {
  UndoFile undo;
  undo.run_arguments = {"-r2"};
  // RIN 3 is left out on purpose, so that an entry's index and its RIN differ: index 2 is RIN 4.
  // run_written hands its callback the index, not the RIN.
  undo.entries = {entry(1, "OLD1", "1"), entry(2, "OLD2", "2"),
                  entry(4, "", "2.1")};
  return undo;
}

// Pads an ID with zero bytes to the full width of the field, because field_state gets a bare
// pointer and no length. "2.1" becomes its three characters and seven zero bytes.
std::string field(const char* id) {
  std::string f = id;
  f.resize(ID_LENGTH, '\0');
  return f;
}

// One stray field is enough to spoil both answers. In "the first written", RIN 1 holds its new ID
// and clears all_before, then RIN 2 holds its old one and clears all_after, so run_written returns
// RUN_IN_PART at index 1 without asking for RIN 4. A torn, retyped or unreachable field is neither
// before nor after, and clears both flags at once.
TEST(RunWrittenTest, FromWhatEachListedFieldHolds) {
  // RIN 4's "2.1" cut off after its first byte, over an empty field.
  const std::string torn = field("2");
  struct Case {
    const char* what;
    std::vector<std::string> now;  // fields of RINs 1, 2 and 4; "-": none
    RunWritten written;
  } cases[] = {
      {"nothing written",
       {field("OLD1"), field("OLD2"), field("")},
       RUN_NOT_WRITTEN},
      {"all written", {field("1"), field("2"), field("2.1")}, RUN_WRITTEN},
      {"the first written",
       {field("1"), field("OLD2"), field("")},
       RUN_IN_PART},
      {"the last left", {field("1"), field("2"), field("")}, RUN_IN_PART},
      {"a field cut off inside", {field("1"), field("2"), torn}, RUN_IN_PART},
      {"a field typed since",
       {field("1"), field("MINE"), field("2.1")},
       RUN_IN_PART},
      {"a record the file no longer reaches",
       {field("OLD1"), field("OLD2"), "-"},
       RUN_IN_PART},
  };
  const UndoFile undo = the_run();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pointer leads into the strings of the table, which outlive the call. A padded field is
    // ID_LENGTH bytes long, so none can be mistaken for the one-character "-".
    auto now = [&](size_t i) -> const unsigned char* {
      if (c.now[i] == "-") return nullptr;
      return reinterpret_cast<const unsigned char*>(c.now[i].data());
    };
    EXPECT_EQ(run_written(undo, now), c.written);
  }
  // With no entries the loop never runs and both flags stay true; the answer then depends on
  // run_written testing all_before first. The callback is not called, so its null does no harm.
  EXPECT_EQ(run_written(UndoFile(),
                        [](size_t) -> const unsigned char* { return nullptr; }),
            RUN_NOT_WRITTEN);
}

// `written` must count only when KINUNDO.DAT was read and KINUNDO.OLD is a marker or an earlier
// file. The rows with EARLIER_NONE and EARLIER_SAME that pass RUN_IN_PART check this: if the value
// were heeded there, they would come out as RECOVERY_INTERRUPTED.
TEST(JudgeUndoFilesTest, OneJudgementForEveryState) {
  struct Case {
    const char* what;
    UndoReadResult current;
    EarlierRecord earlier;
    RunWritten written;
    Recovery recovery;
    RunRecord record;
  } cases[] = {
      {"no run under way", UNDO_READ, EARLIER_NONE, RUN_IN_PART, RECOVERY_NONE,
       RECORD_CURRENT},
      {"no undo file at all", UNDO_MISSING, EARLIER_NONE, RUN_NOT_WRITTEN,
       RECOVERY_NONE, RECORD_NONE},
      {"stopped before its own file took the name", UNDO_READ, EARLIER_SAME,
       RUN_IN_PART, RECOVERY_FORGET, RECORD_CURRENT},
      {"stopped between the renames", UNDO_MISSING, EARLIER_FILE,
       RUN_NOT_WRITTEN, RECOVERY_PUT_BACK, RECORD_EARLIER},
      {"stopped before its first ID", UNDO_READ, EARLIER_FILE, RUN_NOT_WRITTEN,
       RECOVERY_PUT_BACK, RECORD_EARLIER},
      {"stopped before its first ID, with none before", UNDO_READ,
       EARLIER_MARKER, RUN_NOT_WRITTEN, RECOVERY_PUT_BACK, RECORD_NONE},
      {"the marker alone", UNDO_MISSING, EARLIER_MARKER, RUN_NOT_WRITTEN,
       RECOVERY_PUT_BACK, RECORD_NONE},
      {"finished, KINUNDO.OLD not removed", UNDO_READ, EARLIER_FILE,
       RUN_WRITTEN, RECOVERY_FORGET, RECORD_CURRENT},
      {"finished, with none before", UNDO_READ, EARLIER_MARKER, RUN_WRITTEN,
       RECOVERY_FORGET, RECORD_CURRENT},
      {"stopped half-way", UNDO_READ, EARLIER_FILE, RUN_IN_PART,
       RECOVERY_INTERRUPTED, RECORD_CURRENT},
      {"stopped half-way, with none before", UNDO_READ, EARLIER_MARKER,
       RUN_IN_PART, RECOVERY_INTERRUPTED, RECORD_CURRENT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The entries stay empty and `temporary` stays false: the judgement is to follow from the two
    // states and `written` alone.
    UndoOnDisk disk;
    disk.current = c.current;
    disk.earlier = c.earlier;
    UndoJudgement judged = judge_undo_files(disk, c.written);
    EXPECT_EQ(judged.recovery, c.recovery);
    EXPECT_EQ(judged.record, c.record);
  }
}

// An INDIV2.DAT of four records, RIN r holding the field `ids[r - 1]`.
std::string indiv_holding(const std::vector<const char*>& ids) {
  // Holds one record more than there are IDs, since RINs count from 1: four IDs make five records.
  // Bytes outside the ID fields are all 'r'.
  std::string bytes((ids.size() + 1) * INDIV_RECORD_SIZE, 'r');
  for (size_t r = 1; r <= ids.size(); ++r) {
    // Replaces ID_LENGTH bytes by just as many, so the records behind keep their positions.
    bytes.replace(id_field_position(static_cast<unsigned>(r)), ID_LENGTH,
                  field(ids[r - 1]));
  }
  return bytes;
}

// Everything a recovery does, from each state a stopped run can leave, on
// the files themselves.
TEST(RecoverInterruptedRunTest, CompletesWhatAStoppedRunLeft) {
  // Not the encoding of an undo file, and no case expects a complaint about that: the recovery has
  // to compare, move or remove the earlier file without decoding it.
  const std::string earlier = "the earlier undo file";
  const std::string own = encode_undo_file(the_run());
  // RIN 3 holds "X" in all three versions. The run does not list it, so it must not sway the
  // judgement. In `half` only RIN 1 has its new ID, which makes the run RUN_IN_PART.
  const std::string before = indiv_holding({"OLD1", "OLD2", "X", ""});
  const std::string after = indiv_holding({"1", "2", "X", "2.1"});
  const std::string half = indiv_holding({"1", "OLD2", "X", ""});
  // What read_bytes gives for a name with no file, so one value serves both as the starting state
  // and as the expected result.
  const char* none = "<missing>";
  struct Case {
    const char* what;
    std::string indiv;
    std::string current, old;  // KINUNDO.DAT and KINUNDO.OLD; none: absent
    RecoveringTool tool;
    bool ok;
    bool interrupted;  // KINUNDO.OLD left for kinundo to forget
    std::string err;
    std::string current_after, old_after;
  } cases[] = {
      {"nothing under way", half, own, none, RECOVERY_BY_WRITER, true, false,
       "", own, none},
      {"before the first ID", before, own, earlier, RECOVERY_BY_WRITER, true,
       false, "", earlier, none},
      {"before the first ID, none before", before, own, "", RECOVERY_BY_WRITER,
       true, false, "", none, none},
      {"between the renames", before, none, earlier, RECOVERY_BY_KINUNDO, true,
       false, "", earlier, none},
      {"before the new file took the name", half, earlier, earlier,
       RECOVERY_BY_WRITER, true, false, "", earlier, none},
      {"finished", after, own, earlier, RECOVERY_BY_WRITER, true, false, "",
       own, none},
      {"half-way, for a writer", half, own, earlier, RECOVERY_BY_WRITER, false,
       true,
       "A run of kinmark was interrupted: run kinundo to put back what it "
       "wrote, or kinundo --redo to finish it!",
       own, earlier},
      {"half-way, none before, for a writer", half, own, "", RECOVERY_BY_WRITER,
       false, true,
       "A run of kinmark was interrupted: run kinundo to put back what it "
       "wrote, or kinundo --redo to finish it!",
       own, ""},
      // kinundo forgets KINUNDO.OLD only once its own work is done.
      {"half-way, for kinundo", half, own, earlier, RECOVERY_BY_KINUNDO, true,
       true, "", own, earlier},
      // The run's own file cannot be judged.
      {"half-way, KINUNDO.DAT damaged", half, own.substr(1), earlier,
       RECOVERY_BY_KINUNDO, false, false,
       "\"KINUNDO.DAT\" is damaged: it is not an undo file of these tools!",
       own.substr(1), earlier},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InScratchDir dir;
    write_bytes("INDIV2.DAT", c.indiv);
    // An absent file and an empty one are different states here: `none` creates nothing, while an
    // empty `old` creates the empty KINUNDO.OLD that marks a run with no earlier undo file.
    if (c.current != none) write_bytes(UNDO_FILE_NAME, c.current);
    if (c.old != none) write_bytes(UNDO_EARLIER_NAME, c.old);
    // Freshly opened, the stream is at its start with nothing buffered, as recover_interrupted_run
    // requires.
    FILE* indiv = fopen("INDIV2.DAT", "rb");
    ASSERT_NE(indiv, nullptr);
    kintest::OutputCapture err;
    bool interrupted = false;
    EXPECT_EQ(recover_interrupted_run(indiv, c.tool, print_undo_no_memory,
                                      &interrupted, err.stream()),
              c.ok);
    EXPECT_EQ(interrupted, c.interrupted);
    // Left at its start, for a header read through the stream.
    EXPECT_EQ(ftell(indiv), 0);
    fclose(indiv);
    EXPECT_EQ(err.text(), c.err);
    // Checked after refusals too: a recovery that returns false in these cases must have left both
    // names as they were.
    EXPECT_EQ(read_bytes(UNDO_FILE_NAME), c.current_after);
    EXPECT_EQ(read_bytes(UNDO_EARLIER_NAME), c.old_after);
    // The recovery reads the ID fields to judge the run but leaves writing them to kinundo, so
    // INDIV2.DAT must keep its bytes in every case.
    EXPECT_EQ(read_bytes("INDIV2.DAT"), c.indiv);
  }
}

// Anything but a regular file under one of the three names stops every
// tool before it renames or removes a thing, in the words of the tool.
TEST(LookAtUndoFilesTest, OnlyRegularFilesOrNothing) {
  for (const char* name : {UNDO_FILE_NAME, UNDO_EARLIER_NAME, UNDO_TEMP_NAME}) {
    for (UndoNameWords words : {WRITER_WORDS, READER_WORDS}) {
      SCOPED_TRACE(name);
      InScratchDir dir;
      std::error_code error;
      // A directory is an easy example of a name that exists without being a regular file.
      ASSERT_TRUE(std::filesystem::create_directory(name, error));
      kintest::OutputCapture err;
      UndoOnDisk disk;
      EXPECT_FALSE(look_at_undo_files(words, print_undo_no_memory, true, &disk,
                                      err.stream()));
      EXPECT_EQ(err.text(),
                "\"" + std::string(name) + "\" is not a regular file" +
                    (words == WRITER_WORDS ? "; nothing was written!" : "!"));
      // The refusal must also leave the thing itself alone, not merely report it.
      EXPECT_TRUE(std::filesystem::is_directory(name));
    }
  }
}

// The three ways a run keeps the earlier undo file, and what a put-back
// and the forgetting after a finished run leave of each.
TEST(CommitUndoFileTest, KeepsTheEarlierFileAndPutsItBack) {
  // A valid undo file without entries. Its bytes differ from those of `own`, so the checks below
  // can tell which of the two stands under a name.
  const std::string earlier = encode_undo_file(UndoFile());
  const std::string own = encode_undo_file(the_run());
  const char* none = "<missing>";
  for (bool with_earlier : {true, false}) {
    for (bool finished : {true, false}) {
      SCOPED_TRACE(std::string(with_earlier ? "an earlier file" : "none") +
                   (finished ? ", finished" : ", put back"));
      InScratchDir dir;
      if (with_earlier) write_bytes(UNDO_FILE_NAME, earlier);
      kintest::OutputCapture err;
      // The order is fixed: commit_undo_file renames the file that prepare_undo_file wrote, so the
      // preparation has to come first.
      ASSERT_TRUE(
          prepare_undo_file(the_run(), print_undo_no_memory, err.stream()));
      EarlierUndoFile kept;
      ASSERT_TRUE(commit_undo_file(&kept, err.stream()));
      EXPECT_EQ(err.text(), "");
      // `kept.kept` is not checked, since whether the earlier file was linked or moved depends on
      // the file system. The bytes under each name must be the same either way.
      EXPECT_TRUE(kept.committed);
      EXPECT_EQ(read_bytes(UNDO_FILE_NAME), own);
      EXPECT_EQ(read_bytes(UNDO_TEMP_NAME), none);
      // A second name where the file system has them; empty, for none.
      EXPECT_EQ(read_bytes(UNDO_EARLIER_NAME), with_earlier ? earlier : "");
      if (finished) {
        forget_earlier_undo_file();
        EXPECT_EQ(read_bytes(UNDO_FILE_NAME), own);
      } else {
        // Needs the `kept` that the commit filled in: it tells whether there is an earlier file to
        // bring back or only the run's own to remove. With none before, KINUNDO.DAT must be
        // missing afterwards, not empty.
        EXPECT_EQ(put_back_earlier_undo_file(kept), UNDO_PUT_BACK);
        EXPECT_EQ(read_bytes(UNDO_FILE_NAME), with_earlier ? earlier : none);
      }
      EXPECT_EQ(read_bytes(UNDO_EARLIER_NAME), none);
    }
  }
}

// A KINUNDO.OLD that the recovery did not take away is no run's own: the
// commit refuses to go on rather than rename the undo file aside over it.
TEST(CommitUndoFileTest, NeverReplacesAKinundoOldItDidNotMake) {
  InScratchDir dir;
  write_bytes(UNDO_FILE_NAME, "the earlier file");
  // Breaks the commit's precondition on purpose, as if no recovery had been run.
  write_bytes(UNDO_EARLIER_NAME, "someone else's");
  kintest::OutputCapture err;
  ASSERT_TRUE(prepare_undo_file(the_run(), print_undo_no_memory, err.stream()));
  EarlierUndoFile kept;
  EXPECT_FALSE(commit_undo_file(&kept, err.stream()));
  // The number is built from EEXIST because its value is the platform's. The message names
  // KINUNDO.DAT, the file the run wanted to write, though the name in the way is KINUNDO.OLD.
  EXPECT_EQ(err.text(), "Error #" + std::to_string(EEXIST) +
                            " trying to write \"KINUNDO.DAT\"!");
  EXPECT_EQ(read_bytes(UNDO_FILE_NAME), "the earlier file");
  EXPECT_EQ(read_bytes(UNDO_EARLIER_NAME), "someone else's");
  // The failed commit removes the prepared file itself, so its caller need not call
  // abandon_undo_file.
  EXPECT_EQ(read_bytes(UNDO_TEMP_NAME), "<missing>");
}

// `say_as_it_was` matters only after a clean UNDO_PUT_BACK. In the other outcomes the sentence
// about INDIV2.DAT comes even when it is false, because the rest of the ending hangs on it. `kept`
// then picks the wording: EARLIER_MARKED speaks of this run's file, the other two of the earlier
// one.
TEST(PrintPutBackEndingTest, SaysWhereTheUndoFilesStand) {
  // Has no full stop, since the longer endings go on with a semicolon.
  const char* as_it_was = " INDIV2.DAT is as it was";
  struct Case {
    UndoPutBack back;
    EarlierKept kept;
    bool say_as_it_was;
    std::string ending;
  } cases[] = {
      {UNDO_PUT_BACK, EARLIER_LINKED, true, " INDIV2.DAT is as it was."},
      {UNDO_PUT_BACK, EARLIER_MARKED, false, ""},
      {UNDO_NOT_PUT_BACK, EARLIER_MOVED, false,
       std::string(as_it_was) +
           "; the earlier KINUNDO.DAT is kept as KINUNDO.OLD, and running the "
           "same command again puts it back."},
      {UNDO_BACK_UNSYNCED, EARLIER_LINKED, true,
       std::string(as_it_was) +
           "; the earlier KINUNDO.DAT is back, but the disk did not confirm "
           "it."},
      {UNDO_NOT_PUT_BACK, EARLIER_MARKED, true,
       std::string(as_it_was) +
           "; the KINUNDO.DAT of this run is still there, and running the "
           "same command again removes it."},
      {UNDO_BACK_UNSYNCED, EARLIER_MARKED, false,
       std::string(as_it_was) +
           "; the KINUNDO.DAT of this run is removed, but the disk did not "
           "confirm it."},
  };
  for (const Case& c : cases) {
    kintest::OutputCapture err;
    EarlierUndoFile earlier;
    earlier.kept = c.kept;
    print_put_back_ending(c.back, earlier, c.say_as_it_was, err.stream());
    EXPECT_EQ(err.text(), c.ending);
  }
}

}  // namespace
}  // namespace kin
