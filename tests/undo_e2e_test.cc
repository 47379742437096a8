// kinundo, and the undo file that kinmark and kinclear save before they
// write, run as the user runs them: on real files in a scratch directory,
// each on a database with hand-typed IDs. Runs killed or signalled in the
// middle of a store, and failed syncs, are made with strace; where it cannot
// be used those tests are reported as skipped.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "familydb/undo_file_for_testing.h"
#include "tests/expected_output.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/strace_run.h"
#include "tests/straced_test.h"
#include "tests/testdb.h"

namespace {

using kintest::changed_fields;
using kintest::Database;
using kintest::id_field;
using kintest::RunResult;
using kintest::ScratchDir;
using kintest::with_first_changes;
using kintest::with_id_field;

// The sample family, everyone with an ID typed by hand: most of them plain
// ones, one empty, one that fills the field, one with bytes after its end.
Database hand_typed() {
  Database db = kintest::sample_family();
  for (size_t k = 0; k < db.people.size(); ++k) {
    db.people[k].id = "HAND" + std::to_string(k + 1);
  }
  db.people[4].id = "";                         // RIN 5
  db.people[5].id = "ABCDEFGHIJ";               // RIN 6
  db.people[6].id = std::string("A\0junk", 6);  // RIN 7
  return db;
}

RunResult run(const char* tool, const ScratchDir& dir,
              const std::vector<std::string>& args = {}) {
  return kintest::run_tool(tool, args, dir.path());
}

RunResult kinundo(const ScratchDir& dir,
                  const std::vector<std::string>& args = {}) {
  return run(kintest::kinundo_binary(), dir, args);
}

RunResult redo(const ScratchDir& dir) { return kinundo(dir, {"--redo"}); }

// kinundo's answers, for the run `command` (the tool and its arguments).
std::string undid(const std::string& command, unsigned n) {
  return "Undid " + command + ": restored the IDs of " + std::to_string(n) +
         " individuals.\n";
}
std::string redid(const std::string& command, unsigned n) {
  return "Redid " + command + ": wrote the IDs of " + std::to_string(n) +
         " individuals again.\n";
}
std::string nothing_to_undo(const std::string& command) {
  return "Nothing to undo: the IDs are already as they were before " + command +
         ".\n";
}
std::string nothing_to_redo(const std::string& command) {
  return "Nothing to redo: the IDs are already those of " + command + ".\n";
}

// The message of plain kinundo (`redo_words`: of kinundo --redo) for the
// ID of RIN `rin`, edited since the run.
std::string edited_refusal(unsigned rin, bool redo_words) {
  return "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: the "
         "ID of RIN " +
         std::to_string(rin) +
         " is neither the one before the run nor the one after it! " +
         (redo_words ? "kinundo --redo --keep-edited"
                     : "kinundo --keep-edited") +
         " puts back the others and keeps it.";
}

struct ToolRun {
  const char* what;
  const char* tool;
  std::vector<std::string> args;
  const char* command;  // as kinundo names the run
};

std::vector<ToolRun> writing_runs() {
  return {
      {"kinmark", kintest::kinmark_binary(), {}, "kinmark"},
      {"kinmark -o, keeping the hand-typed IDs",
       kintest::kinmark_binary(),
       {"-o"},
       "kinmark -o"},
      {"kinmark -m5 -a",
       kintest::kinmark_binary(),
       {"-m5", "-a"},
       "kinmark -m5 -a"},
      {"kinclear", kintest::kinclear_binary(), {}, "kinclear"},
  };
}

TEST(UndoTest, UndoGivesBackTheOriginalAndRedoTheResult) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  const std::string marr = kintest::marr_file(db);
  for (const ToolRun& c : writing_runs()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write_database(db);
    RunResult r = run(c.tool, dir, c.args);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string result = dir.indiv();
    const unsigned n = changed_fields(original, result);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                 "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));

    // Undo, redo, and undo again, each twice: each time the exact bytes,
    // the second time with nothing to do. KINUNDO.DAT is never rewritten.
    const std::string undo = kintest::read_file(dir.file("KINUNDO.DAT"));
    const struct {
      bool redo;
      const std::string* expected;
      std::string out;
    } steps[] = {
        {false, &original, undid(c.command, n)},
        {false, &original, nothing_to_undo(c.command)},
        {true, &result, redid(c.command, n)},
        {true, &result, nothing_to_redo(c.command)},
        {false, &original, undid(c.command, n)},
    };
    for (const auto& step : steps) {
      SCOPED_TRACE(step.out);
      RunResult u = step.redo ? redo(dir) : kinundo(dir);
      EXPECT_EQ(u.status, 0);
      EXPECT_EQ(u.out, step.out);
      EXPECT_EQ(u.err, "");
      EXPECT_EQ(kintest::indiv_difference(*step.expected, dir.indiv()), "");
      EXPECT_EQ(kintest::marr_difference(marr, dir.marr()), "");
      EXPECT_EQ(kintest::bytes_difference(
                    undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
                "");
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                 "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));
  }
}

// The hand-typed family numbered by kinmark in `dir`: INDIV2.DAT before
// and after the run, the run's undo file, and the ID fields it changed.
struct NumberedFamily {
  std::string original;
  std::string result;
  std::string undo;
  unsigned changed;
};
NumberedFamily number_hand_typed(const ScratchDir& dir) {
  const Database db = hand_typed();
  dir.write_database(db);
  RunResult r = run(kintest::kinmark_binary(), dir);
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string original = kintest::indiv_file(db);
  return {original, dir.indiv(), kintest::read_file(dir.file("KINUNDO.DAT")),
          changed_fields(original, dir.indiv())};
}

// IDs typed since the run, in the genealogy application say, stay under
// --keep-edited, each named on its line, and every other field the run
// wrote goes back, a torn one included. Running it again writes nothing and
// names the same ones, so that a second run in a row still says which IDs
// are the user's; --redo --keep-edited is the same the other way. Plain
// kinundo refuses and says how to go on.
TEST(UndoTest, KeepEditedPutsBackTheOthersAndKeepsTheEdits) {
  ScratchDir dir;
  const auto [original, result, undo, n] = number_hand_typed(dir);
  // The run's ID of RIN 8, up to its zero byte.
  const std::string run_id_8 = id_field(result, 8).c_str();
  ASSERT_LE(run_id_8.size(), kin::ID_LENGTH - 2);
  const struct {
    unsigned rin;
    std::string field;  // typed since the run
    std::string shown;  // as its line names it
  } edits[] = {
      {2, "MINE", "MINE"},
      // What a terminal would act on is written out.
      {3, "\x1b[2J\\", "\\x1b[2J\\\\"},
      // RIN 6 held "ABCDEFGHIJ" before the run.
      {6, "", "(empty)"},
      // The run's ID up to the zero byte, and more after it: shown whole,
      // so that the line tells it from the run's.
      {8, run_id_8 + std::string("\0x", 2), run_id_8 + "\\x00x"},
  };
  std::string edited = result, undone = original, redone = result;
  std::string kept_lines;
  for (const auto& e : edits) {
    ASSERT_NE(id_field(original, e.rin), id_field(result, e.rin)) << e.rin;
    edited = with_id_field(edited, e.rin, e.field);
    undone = with_id_field(undone, e.rin, e.field);
    redone = with_id_field(redone, e.rin, e.field);
    kept_lines += "kept RIN " + std::to_string(e.rin) + ": " + e.shown +
                  ", edited since the run\n";
  }
  // A write cut off inside RIN 4's field: the run's first byte, then the
  // rest of the ID from before. It is the run's, and goes back.
  ASSERT_NE(id_field(original, 4)[1], id_field(result, 4)[1]);
  edited = with_id_field(
      edited, 4,
      id_field(result, 4).substr(0, 1) + id_field(original, 4).substr(1));
  kintest::write_file(dir.file("INDIV2.DAT"), edited);
  const unsigned written = n - 4;  // the torn field among them
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
    const std::string* indiv;  // after the run
  } steps[] = {
      {{}, 1, "", edited_refusal(2, false), &edited},
      {{"--redo"}, 1, "", edited_refusal(2, true), &edited},
      {{"--keep-edited"},
       0,
       kept_lines + "Undid kinmark: restored the IDs of " +
           std::to_string(written) + " individuals, kept 4 edited since.\n",
       "",
       &undone},
      {{"--keep-edited"},
       0,
       kept_lines +
           "Nothing to undo: the IDs are already as they were before kinmark, "
           "but for 4 edited since.\n",
       "",
       &undone},
      {{}, 1, "", edited_refusal(2, false), &undone},
      {{"--redo", "--keep-edited"},
       0,
       kept_lines + "Redid kinmark: wrote the IDs of " +
           std::to_string(written) +
           " individuals again, kept 4 edited since.\n",
       "",
       &redone},
      {{"--keep-edited", "--redo"},
       0,
       kept_lines +
           "Nothing to redo: the IDs are already those of kinmark, but for 4 "
           "edited since.\n",
       "",
       &redone},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(::testing::PrintToString(step.args));
    RunResult r = kinundo(dir, step.args);
    EXPECT_EQ(r.status, step.status);
    EXPECT_EQ(r.out, step.out);
    EXPECT_EQ(r.err, step.err);
    EXPECT_EQ(kintest::indiv_difference(*step.indiv, dir.indiv()), "");
    EXPECT_EQ(
        kintest::marr_difference(kintest::marr_file(hand_typed()), dir.marr()),
        "");
    EXPECT_EQ(kintest::bytes_difference(
                  undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
              "");
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                               "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));

  // With no ID edited, it is kinundo, word for word.
  ScratchDir plain;
  number_hand_typed(plain);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--keep-edited"},
        std::vector<std::string>{"--keep-edited"},
        std::vector<std::string>{"--redo", "--keep-edited"}}) {
    SCOPED_TRACE(::testing::PrintToString(args));
    const bool undoing = plain.indiv() == result;
    const bool redoing = args.size() == 2;
    RunResult r = kinundo(plain, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, redoing   ? redid("kinmark", n)
                     : undoing ? undid("kinmark", n)
                               : nothing_to_undo("kinmark"));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        kintest::indiv_difference(redoing ? result : original, plain.indiv()),
        "");
  }
}

// The undo files of version 1.0.0: as kinmark left them, and as its
// kinundo left them after undoing the run, reversed, with the direction
// byte that says so. Both still undo and redo the run they record.
TEST(UndoTest, ReadsTheUndoFilesOfVersion1) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  ScratchDir ref;
  ref.write_database(db);
  ASSERT_EQ(run(kintest::kinmark_binary(), ref, {"-m5", "-a"}).status, 0);
  const std::string result = ref.indiv();
  const std::string bytes = kintest::read_file(ref.file("KINUNDO.DAT"));
  kin::UndoFile undo;
  ASSERT_EQ(kin::decode_undo_file(
                reinterpret_cast<const unsigned char*>(bytes.data()),
                bytes.size(), &undo),
            nullptr);
  const unsigned n = changed_fields(original, result);
  kin::UndoFile reversed = undo;
  reversed.writer = kin::TOOL_KINUNDO;
  const struct {
    const char* what;
    std::string undo_file;
    const std::string* indiv;  // what the directory holds
  } cases[] = {
      {"as kinmark wrote it", kin::encode_undo_file_version1(undo, false),
       &result},
      {"reversed by kinundo", kin::encode_undo_file_version1(reversed, true),
       &original},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write_database(db);
    kintest::write_file(dir.file("INDIV2.DAT"), *c.indiv);
    kintest::write_file(dir.file("KINUNDO.DAT"), c.undo_file);
    const bool undone = c.indiv == &original;
    RunResult u = kinundo(dir);
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out, undone ? nothing_to_undo("kinmark -m5 -a")
                            : undid("kinmark -m5 -a", n));
    EXPECT_EQ(kintest::indiv_difference(original, dir.indiv()), "");
    u = redo(dir);
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out, redid("kinmark -m5 -a", n));
    EXPECT_EQ(kintest::indiv_difference(result, dir.indiv()), "");
    EXPECT_EQ(kintest::read_file(dir.file("KINUNDO.DAT")), c.undo_file);
  }
}

// A re-run that changes no field writes nothing, so the undo file of the
// run before stays and still undoes it.
TEST(UndoTest, ARunThatChangesNothingLeavesTheUndoFileAlone) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  for (const ToolRun& c : writing_runs()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write_database(db);
    RunResult first = run(c.tool, dir, c.args);
    ASSERT_EQ(first.status, 0);
    const std::string result = dir.indiv();
    const std::string undo = kintest::read_file(dir.file("KINUNDO.DAT"));

    RunResult again = run(c.tool, dir, c.args);
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.out, first.out);
    EXPECT_EQ(again.err, "");
    EXPECT_EQ(kintest::indiv_difference(result, dir.indiv()), "");
    EXPECT_EQ(kintest::bytes_difference(
                  undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
              "");

    EXPECT_EQ(kinundo(dir).status, 0);
    EXPECT_EQ(kintest::indiv_difference(original, dir.indiv()), "");
  }
}

TEST(UndoTest, UsageVersionAndNothingToUndo) {
  const Database db = hand_typed();
  // The usage text, as --help prints it, then as refusals do.
  {
    ScratchDir dir;
    RunResult help = run(kintest::kinundo_binary(), dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kintest::expected_help("kinundo", help.out));
  }
  const std::string USAGE = kintest::usage_text("kinundo");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool with_undo_file;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {"no undo file",
       {},
       false,
       1,
       "",
       "Nothing to undo: there is no KINUNDO.DAT."},
      {"no undo file to redo",
       {"--redo"},
       false,
       1,
       "",
       "Nothing to redo: there is no KINUNDO.DAT."},
      {"no undo file, keeping the edited",
       {"--keep-edited"},
       false,
       1,
       "",
       "Nothing to undo: there is no KINUNDO.DAT."},
      {"no undo file to redo, keeping the edited",
       {"--keep-edited", "--redo"},
       false,
       1,
       "",
       "Nothing to redo: there is no KINUNDO.DAT."},
      {"--redo with more", {"--redo", "--redo"}, true, 1, "", USAGE},
      {"--keep-edited twice",
       {"--redo", "--keep-edited", "--keep-edited"},
       true,
       1,
       "",
       USAGE},
      {"--help with a switch", {"--keep-edited", "--help"}, true, 1, "", USAGE},
      {"--help", {"--help"}, true, 0, USAGE + "\n", ""},
      {"--version", {"--version"}, true, 0, "kinundo 1.1.0\n", ""},
      {"a switch of kinmark", {"-x"}, true, 1, "", USAGE},
      {"two arguments", {"--help", "--version"}, true, 1, "", USAGE},
      {"a file name", {"KINUNDO.DAT"}, true, 1, "", USAGE},
      {"an empty argument", {""}, true, 1, "", USAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write_database(db);
    if (c.with_undo_file) {
      ASSERT_EQ(run(kintest::kinmark_binary(), dir).status, 0);
    }
    const std::string indiv = dir.indiv();
    const std::string undo = kintest::read_file(dir.file("KINUNDO.DAT"));
    RunResult r = run(kintest::kinundo_binary(), dir, c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(kintest::indiv_difference(indiv, dir.indiv()), "");
    EXPECT_EQ(kintest::bytes_difference(
                  undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
              "");
  }

  // Without an undo file nothing else is looked at, not even INDIV2.DAT.
  ScratchDir empty;
  RunResult r = kinundo(empty);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Nothing to undo: there is no KINUNDO.DAT.");
  EXPECT_TRUE(empty.entries().empty());
}

// What kinundo checks before it writes: the undo file is whole, and every
// record it lists is as the run left it, apart from IDs that are either old
// or new. A refused undo writes nothing at all.
TEST(UndoTest, RefusesADamagedOrOutdatedUndoFileAndWritesNothing) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  ScratchDir base;
  base.write_database(db);
  ASSERT_EQ(run(kintest::kinmark_binary(), base).status, 0);
  const std::string result = base.indiv();
  const std::string undo = kintest::read_file(base.file("KINUNDO.DAT"));
  const size_t rin1 = kin::INDIV_RECORD_SIZE;  // listed: it becomes "1"

  struct Case {
    const char* what;
    std::string indiv;
    std::string undo;
    std::string err;  // "": accepted
  };
  std::string flipped = undo, cut = undo.substr(0, undo.size() - 1);
  flipped[undo.size() / 2] ^= 0x10;
  std::string edited = result, typed = result, unlisted = result;
  edited[rin1 + 3] ^= 1;
  typed.replace(rin1 + kin::ID_OFFSET, 4, "MINE");
  // RIN 34 keeps its own ID "X7", so the run did not list it.
  const size_t rin34 = 34 * kin::INDIV_RECORD_SIZE;
  unlisted.replace(rin34, 4, "EDIT");
  unlisted.replace(rin34 + kin::ID_OFFSET, 2, "Y8");
  std::string grown = result + std::string(kin::INDIV_RECORD_SIZE, 'g');
  const std::string damaged = "\"KINUNDO.DAT\" is damaged: ";
  const std::string changed =
      "\"INDIV2.DAT\" has changed since \"KINUNDO.DAT\" was written: ";
  const Case cases[] = {
      {"a changed byte", result, flipped,
       damaged + "its checksum does not match its contents!"},
      {"cut short", result, cut,
       damaged + "its checksum does not match its contents!"},
      {"another file", result, "not an undo file",
       damaged + "it is not an undo file of these tools!"},
      {"a listed record edited", edited, undo,
       changed + "RIN 1 differs outside its ID field!"},
      {"a listed ID typed since", typed, undo, edited_refusal(1, false)},
      {"a record fewer",
       result.substr(0, result.size() - kin::INDIV_RECORD_SIZE), undo,
       changed + "it holds " + std::to_string(result.size() - 92) +
           " bytes, fewer than the " + std::to_string(result.size()) +
           " it had!"},
      {"an unlisted record edited", unlisted, undo, ""},
      {"a record added", grown, undo, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write_database(db);
    kintest::write_file(dir.file("INDIV2.DAT"), c.indiv);
    kintest::write_file(dir.file("KINUNDO.DAT"), c.undo);
    RunResult r = kinundo(dir);
    EXPECT_EQ(r.err, c.err);
    if (!c.err.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(kintest::indiv_difference(c.indiv, dir.indiv()), "");
      EXPECT_EQ(kintest::bytes_difference(
                    c.undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
                "");
      continue;
    }
    // Accepted: the listed fields are restored, and nothing else changes.
    EXPECT_EQ(r.status, 0);
    std::string expected = c.indiv;
    for (unsigned rin = 1; rin <= db.people.size(); ++rin) {
      size_t at = static_cast<size_t>(kin::id_field_position(rin));
      if (result.compare(at, kin::ID_LENGTH, original, at, kin::ID_LENGTH) != 0)
        expected.replace(at, kin::ID_LENGTH, original, at, kin::ID_LENGTH);
    }
    EXPECT_EQ(kintest::indiv_difference(expected, dir.indiv()), "");
  }
}

// Tests run as root, whom a directory's mode does not stop; the tools then
// run as an unprivileged user, for whom the directory is read-only while
// the database files are not.
TEST(UndoTest, ReadOnlyDirectoryStopsTheRunBeforeAnyIdIsWritten) {
  if (const char* why = kintest::read_only_directories_unavailable()) {
    GTEST_SKIP() << why;
  }
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  for (const ToolRun& c : writing_runs()) {
    SCOPED_TRACE(c.what);
    ScratchDir ref;
    ref.write_database(db);
    const RunResult fault_free = run(c.tool, ref, c.args);

    ScratchDir dir;
    dir.write_database(db);
    ASSERT_EQ(chmod(dir.file("INDIV2.DAT").c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.file("MARR2.DAT").c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    RunResult r = kintest::run_tool_unprivileged(c.tool, c.args, dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, fault_free.out);
    EXPECT_EQ(r.err, "Error #13 trying to write \"KINUNDO.DAT\"!");
    EXPECT_EQ(kintest::indiv_difference(original, dir.indiv()), "");
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT"}));
  }
}

// kinundo writes no file of its own, so a directory that takes no new file
// does not keep it from restoring the IDs, and KINUNDO.DAT stays as it was.
TEST(UndoTest, KinundoNeedsNoWriteRightInTheDirectory) {
  if (const char* why = kintest::read_only_directories_unavailable()) {
    GTEST_SKIP() << why;
  }
  const Database db = hand_typed();
  ScratchDir dir;
  dir.write_database(db);
  ASSERT_EQ(run(kintest::kinmark_binary(), dir).status, 0);
  const std::string result = dir.indiv();
  const std::string undo = kintest::read_file(dir.file("KINUNDO.DAT"));
  ASSERT_EQ(chmod(dir.file("INDIV2.DAT").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.file("KINUNDO.DAT").c_str(), 0666), 0);
  ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
  RunResult r =
      kintest::run_tool_unprivileged(kintest::kinundo_binary(), {}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            undid("kinmark", changed_fields(kintest::indiv_file(db), result)));
  EXPECT_EQ(kintest::indiv_difference(kintest::indiv_file(db), dir.indiv()),
            "");
  EXPECT_EQ(kintest::bytes_difference(
                undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
            "");
}

// A second name of the database left under the undo file's temporary name
// is replaced, never written through: the run ends as it would without it.
// A symbolic link there is no file of the tools, and stops the run before
// anything is written.
TEST(UndoTest, ALinkUnderTheTemporaryNameIsNotWrittenThrough) {
  const Database db = hand_typed();
  ScratchDir ref;
  ref.write_database(db);
  const RunResult fault_free = run(kintest::kinmark_binary(), ref);
  ASSERT_EQ(fault_free.status, 0);
  for (bool hard : {false, true}) {
    SCOPED_TRACE(hard ? "a hard link" : "a symbolic link");
    if (!hard && kintest::symlinks_unavailable()) continue;
    ScratchDir dir;
    dir.write_database(db);
    std::error_code ec;
    if (hard) {
      std::filesystem::create_hard_link(dir.file("INDIV2.DAT"),
                                        dir.file("KINUNDO.TMP"), ec);
    } else {
      std::filesystem::create_symlink("INDIV2.DAT", dir.file("KINUNDO.TMP"),
                                      ec);
    }
    if (ec) continue;  // not on this file system; nothing to show
    RunResult r = run(kintest::kinmark_binary(), dir);
    if (!hard) {
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err,
                "\"KINUNDO.TMP\" is not a regular file; nothing was written!");
      EXPECT_TRUE(dir.indiv() == kintest::indiv_file(db));
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                   "INDIV2.DAT", "KINUNDO.TMP", "MARR2.DAT"}));
      continue;
    }
    if (!kintest::open_files_may_lose_a_name()) {
      // Windows keeps the second name of the open database: the undo file
      // cannot be made afresh, and the run stops before any ID is written.
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, fault_free.out);
      EXPECT_EQ(r.err, "Error #17 trying to write \"KINUNDO.DAT\"!");
      EXPECT_TRUE(dir.indiv() == kintest::indiv_file(db));
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                   "INDIV2.DAT", "KINUNDO.TMP", "MARR2.DAT"}));
      continue;
    }
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, fault_free.out);
    EXPECT_EQ(kintest::indiv_difference(ref.indiv(), dir.indiv()), "");
    EXPECT_EQ(
        kintest::bytes_difference(kintest::read_file(ref.file("KINUNDO.DAT")),
                                  kintest::read_file(dir.file("KINUNDO.DAT"))),
        "");
    EXPECT_EQ(dir.entries(), ref.entries());
  }
}

// An undo file that is no regular file is refused, without waiting on it.
TEST(UndoTest, AnUndoFileThatIsNoRegularFileIsRefused) {
  if (const char* why = kintest::special_files_unavailable()) {
    GTEST_SKIP() << why;
  }
  ScratchDir dir;
  dir.write_database(hand_typed());
  ASSERT_EQ(run(kintest::kinmark_binary(), dir).status, 0);
  const std::string result = dir.indiv();
  ASSERT_EQ(std::remove(dir.file("KINUNDO.DAT").c_str()), 0);
  ASSERT_TRUE(kintest::make_fifo(dir.file("KINUNDO.DAT")));
  for (const char* tool :
       {kintest::kinundo_binary(), kintest::kinlist_binary()}) {
    SCOPED_TRACE(tool);
    std::vector<std::string> args;
    if (tool == kintest::kinlist_binary()) args = {"--changes"};
    kintest::RunSetup waiting_at_most;
    waiting_at_most.time_limit_seconds = 10;
    RunResult r = kintest::run_tool(tool, args, dir.path(), waiting_at_most);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\"KINUNDO.DAT\" is not a regular file!");
    EXPECT_EQ(kintest::indiv_difference(result, dir.indiv()), "");
  }
}

// kinundo takes the lock that the writing tools take, and makes sure of its
// standard descriptors as they do.
TEST(UndoTest, TakesTheLockAndItsStandardDescriptors) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  ScratchDir dir;
  dir.write_database(db);
  ASSERT_EQ(run(kintest::kinmark_binary(), dir).status, 0);
  const std::string result = dir.indiv();
  const std::string undo = kintest::read_file(dir.file("KINUNDO.DAT"));
  for (bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "held exclusive" : "held shared");
    RunResult r;
    {
      kintest::HeldLock held(dir.file("INDIV2.DAT"), exclusive);
      ASSERT_TRUE(held.taken());
      r = kinundo(dir);
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "\"INDIV2.DAT\" is in use by another run!");
    EXPECT_EQ(kintest::indiv_difference(result, dir.indiv()), "");
    EXPECT_EQ(kintest::bytes_difference(
                  undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
              "");
  }
  // With each standard descriptor closed in turn, undo and redo work as
  // with all three open, and nothing the tool prints lands in a file.
  const unsigned n = changed_fields(original, result);
  for (int closed : {0, 1, 2, 0}) {
    SCOPED_TRACE("descriptor " + std::to_string(closed) + " closed");
    const bool undoing = dir.indiv() == result;
    kintest::RunSetup setup;
    setup.closed_descriptor = closed;
    std::vector<std::string> args;
    if (!undoing) args.push_back("--redo");
    RunResult r =
        kintest::run_tool(kintest::kinundo_binary(), args, dir.path(), setup);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, closed == 1 ? ""
                     : undoing   ? undid("kinmark", n)
                                 : redid("kinmark", n));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        kintest::indiv_difference(undoing ? original : result, dir.indiv()),
        "");
    EXPECT_EQ(kintest::marr_difference(kintest::marr_file(db), dir.marr()), "");
  }
}

class UndoFaultTest : public kintest::StracedTest {
 protected:
  RunResult traced(const char* tool, const std::string& inject,
                   const ScratchDir& dir,
                   const std::vector<std::string>& args = {}) {
    return kintest::run_with_fault(strace(), tool, "INDIV2.DAT", inject.c_str(),
                                   dir.path(), args);
  }
};

// A run killed after k of its writes leaves part of the new IDs; kinundo
// takes the file back to the original, byte for byte, and a kinundo killed
// in turn is finished by running it again.
TEST_F(UndoFaultTest, KilledRunIsUndoneExactly) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  for (const char* tool :
       {kintest::kinmark_binary(), kintest::kinclear_binary()}) {
    SCOPED_TRACE(tool);
    ScratchDir ref;
    ref.write_database(db);
    ASSERT_EQ(run(tool, ref).status, 0);
    const std::string result = ref.indiv();
    const unsigned n = changed_fields(original, result);
    ASSERT_GE(n, 4u);
    for (unsigned k : {1u, 2u, n / 2, n - 1, n}) {
      SCOPED_TRACE("killed at write " + std::to_string(k));
      ScratchDir dir;
      dir.write_database(db);
      RunResult r = traced(
          tool, "pwrite64:signal=SIGKILL:when=" + std::to_string(k), dir);
      EXPECT_EQ(r.status, -1);
      // The kill comes as the k-th write begins.
      EXPECT_EQ(kintest::indiv_difference(
                    with_first_changes(original, result, k - 1), dir.indiv()),
                "");

      // Only the fields that the run wrote are written back. A run killed
      // at its first write wrote none: the empty KINUNDO.OLD it left says
      // that it had no undo file before it, and so there is none now.
      const std::string command =
          tool == kintest::kinmark_binary() ? "kinmark" : "kinclear";
      RunResult u = kinundo(dir);
      EXPECT_EQ(u.status, k == 1 ? 1 : 0) << u.err;
      EXPECT_EQ(u.out, k == 1 ? "" : undid(command, k - 1));
      EXPECT_EQ(u.err,
                k == 1 ? "Nothing to undo: there is no KINUNDO.DAT." : "");
      EXPECT_EQ(kintest::indiv_difference(original, dir.indiv()), "");
      EXPECT_EQ(dir.entries(),
                k == 1 ? (std::vector<std::string>{"INDIV2.DAT", "MARR2.DAT"})
                       : (std::vector<std::string>{"INDIV2.DAT", "KINUNDO.DAT",
                                                   "MARR2.DAT"}));

      // Redo killed half-way, then finished by a second run.
      if (k != n / 2) continue;
      r = traced(kintest::kinundo_binary(), "pwrite64:signal=SIGKILL:when=2",
                 dir, {"--redo"});
      EXPECT_EQ(r.status, -1);
      EXPECT_EQ(kintest::indiv_difference(
                    with_first_changes(original, result, 1), dir.indiv()),
                "");
      u = redo(dir);
      EXPECT_EQ(u.status, 0) << u.err;
      EXPECT_EQ(u.out, redid(command, n - 1));
      EXPECT_EQ(kintest::indiv_difference(result, dir.indiv()), "");
    }
  }
}

// A stop signal that arrives during the store waits until the last field is
// written and synced; one that arrives before it stops the run with nothing
// written.
TEST_F(UndoFaultTest, StopSignalsLeaveTheOriginalOrTheWholeResult) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  for (const char* tool :
       {kintest::kinmark_binary(), kintest::kinclear_binary(),
        kintest::kinundo_binary()}) {
    SCOPED_TRACE(tool);
    ScratchDir ref;
    ref.write_database(db);
    const char* writer =
        tool == kintest::kinundo_binary() ? kintest::kinmark_binary() : tool;
    ASSERT_EQ(run(writer, ref).status, 0);
    const std::string result = ref.indiv();
    const std::string undo = kintest::read_file(ref.file("KINUNDO.DAT"));
    // What kinundo starts from, and what it leaves.
    const bool undoing = tool == kintest::kinundo_binary();
    const std::string& start = undoing ? result : original;
    const std::string& end = undoing ? original : result;
    for (const char* sig : {"SIGINT", "SIGTERM", "SIGHUP", "SIGQUIT"}) {
      SCOPED_TRACE(sig);
      struct {
        std::string inject;
        bool during_store;
      } cases[] = {
          {std::string("pwrite64:signal=") + sig + ":when=2", true},
          {std::string("fsync:signal=") + sig, true},
          // The first read of INDIV2.DAT comes before any write.
          {std::string(undoing ? "pread64" : "read") + ":signal=" + sig +
               ":when=1",
           false},
      };
      for (const auto& c : cases) {
        SCOPED_TRACE(c.inject);
        ScratchDir dir;
        dir.write_database(db);
        if (undoing) {
          kintest::write_file(dir.file("INDIV2.DAT"), result);
          kintest::write_file(dir.file("KINUNDO.DAT"), undo);
        }
        RunResult r = traced(tool, c.inject, dir);
        EXPECT_EQ(r.status, -1) << "the signal ended the run";
        EXPECT_EQ(kintest::indiv_difference(c.during_store ? end : start,
                                            dir.indiv()),
                  "");
      }
    }
  }
}

// An undo file that cannot be saved (a full disk, a failing device) stops
// the run before the first ID field is written, and leaves the undo file
// of the run before as it was.
TEST_F(UndoFaultTest, AnUndoFileThatCannotBeSavedStopsTheRunFirst) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  const struct {
    const char* inject;  // on KINUNDO.TMP only
    const char* err;
  } cases[] = {
      {"write:error=ENOSPC", "Error #28 trying to write \"KINUNDO.DAT\"!"},
      {"fsync:error=EIO", "Error #5 trying to write \"KINUNDO.DAT\"!"},
      {"rename:error=EIO", "Error #5 trying to write \"KINUNDO.DAT\"!"},
  };
  for (const char* tool :
       {kintest::kinmark_binary(), kintest::kinclear_binary()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool) + " " + c.inject);
      ScratchDir dir;
      dir.write_database(db);
      kintest::write_file(dir.file("KINUNDO.DAT"), "an earlier undo file");
      // Left by a run that was killed while saving its undo file. (strace
      // follows a path only when it exists as the trace begins.)
      kintest::write_file(dir.file("KINUNDO.TMP"), "half an undo file");
      RunResult r = kintest::run_with_fault(strace(), tool, "KINUNDO.TMP",
                                            c.inject, dir.path());
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.err);
      EXPECT_EQ(kintest::indiv_difference(original, dir.indiv()), "");
      EXPECT_EQ(kintest::read_file(dir.file("KINUNDO.DAT")),
                "an earlier undo file");
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                   "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));
    }
  }
}

// kinundo's own failed sync: the restored fields are put back, or when the
// device keeps failing, left for a second kinundo; KINUNDO.DAT is never
// touched.
TEST_F(UndoFaultTest, FailedSyncOfKinundoKeepsTheUndoFile) {
  const Database db = hand_typed();
  const std::string original = kintest::indiv_file(db);
  const struct {
    const char* inject;
    std::string err;
    bool put_back;
  } cases[] = {
      {"fsync:error=EIO:when=1",
       "Error #5 trying to write \"INDIV2.DAT\"! INDIV2.DAT is as it was.",
       true},
      {"fsync:error=EIO",
       "Error #5 trying to write \"INDIV2.DAT\"! Run kinundo to put back the "
       "IDs written so far.",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inject);
    ScratchDir dir;
    dir.write_database(db);
    ASSERT_EQ(run(kintest::kinmark_binary(), dir).status, 0);
    const std::string result = dir.indiv();
    const std::string undo = kintest::read_file(dir.file("KINUNDO.DAT"));
    RunResult r = traced(kintest::kinundo_binary(), c.inject, dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    // The bytes put back are there, whether or not the device kept them.
    EXPECT_EQ(kintest::indiv_difference(result, dir.indiv()), "");
    EXPECT_EQ(kintest::bytes_difference(
                  undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
              "");
    RunResult u = kinundo(dir);
    EXPECT_EQ(u.status, 0);
    EXPECT_EQ(kintest::indiv_difference(original, dir.indiv()), "");
  }
}

// --keep-edited writes as kinundo does: a failed write puts back what it
// wrote and names no kept ID, since the run did not do its work; one that
// cannot be put back, or a kill, is finished by running the same command
// again. The edited ID is never written.
TEST_F(UndoFaultTest, KeepEditedThatFailsIsPutBackOrFinishedByRunningAgain) {
  ScratchDir ref;
  const auto [original, result, undo, n] = number_hand_typed(ref);
  // RIN 1, the first field kinundo would write, is typed since the run.
  ASSERT_NE(id_field(original, 1), id_field(result, 1));
  const std::string edited = with_id_field(result, 1, "MINE");
  const std::string undone = with_id_field(original, 1, "MINE");
  const struct {
    const char* inject;
    int status;
    std::string err;
    unsigned written;  // fields that hold their ID from before the run
  } cases[] = {
      {"pwrite64:error=ENOSPC:when=3", 1,
       "Error #28 trying to write \"INDIV2.DAT\"! INDIV2.DAT is as it was.", 0},
      {"pwrite64:error=EIO:when=3+", 1,
       "Error #5 trying to write \"INDIV2.DAT\"! Run kinundo to put back the "
       "IDs written so far.",
       2},
      {"pwrite64:signal=SIGKILL:when=3", -1, "", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.inject);
    ScratchDir dir;
    dir.write_database(hand_typed());
    kintest::write_file(dir.file("INDIV2.DAT"), edited);
    kintest::write_file(dir.file("KINUNDO.DAT"), undo);
    RunResult r =
        traced(kintest::kinundo_binary(), c.inject, dir, {"--keep-edited"});
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(kintest::indiv_difference(
                  with_first_changes(edited, undone, c.written), dir.indiv()),
              "");
    EXPECT_EQ(kintest::bytes_difference(
                  undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
              "");

    RunResult again = kinundo(dir, {"--keep-edited"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(again.out,
              "kept RIN 1: MINE, edited since the run\nUndid kinmark: "
              "restored the IDs of " +
                  std::to_string(n - 1 - c.written) +
                  " individuals, kept 1 edited since.\n");
    EXPECT_EQ(kintest::indiv_difference(undone, dir.indiv()), "");
  }
}

}  // namespace
