// A writing run that fails leaves INDIV2.DAT and KINUNDO.DAT as they were,
// and one that is stopped half-way is finished exactly by kinundo: each on a
// database with hand-typed IDs and the undo file of an earlier run, with the
// binaries as the user runs them. Failures come from a file-size limit of
// the process and from strace; where either is missing those tests are
// reported as skipped.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/strace_run.h"
#include "tests/straced_test.h"
#include "tests/testdb.h"

namespace {

using kintest::RunResult;
using kintest::ScratchDir;

const char AS_IT_WAS[] = " INDIV2.DAT is as it was.";
const char RUN_KINUNDO[] = " Run kinundo to put back the IDs written so far.";
const char STOPPED[] =
    "A stop signal came before the first ID was written; nothing was "
    "written!";

// The RINs whose ID fields differ between two INDIV2.DATs.
std::vector<unsigned> changed_rins(const std::string& a, const std::string& b) {
  std::vector<unsigned> rins;
  for (unsigned rin = 1;; ++rin) {
    size_t at = static_cast<size_t>(kin::id_field_position(rin));
    if (at + kin::ID_LENGTH > a.size()) return rins;
    if (a.compare(at, kin::ID_LENGTH, b, at, kin::ID_LENGTH) != 0) {
      rins.push_back(rin);
    }
  }
}

// The directory before the run under test: the sample family with IDs typed
// by hand for its first twenty, and the rest numbered by an earlier
// `kinmark -o`, whose KINUNDO.DAT is there.
struct Start {
  std::string indiv;
  std::string marr;
  std::string undo;  // the earlier run's KINUNDO.DAT
};

const Start& start() {
  static const Start* made = [] {
    kintest::Database db = kintest::sample_family();
    for (size_t k = 0; k < db.people.size(); ++k) {
      db.people[k].id = k < 20 ? "HANDTYPED" + std::to_string(k % 10) : "";
    }
    ScratchDir dir;
    dir.write_database(db);
    RunResult r =
        kintest::run_tool(kintest::kinmark_binary(), {"-o"}, dir.path());
    if (r.status != 0) ADD_FAILURE() << r.err;
    return new Start{dir.indiv(), dir.marr(),
                     kintest::read_file(dir.file("KINUNDO.DAT"))};
  }();
  return *made;
}

void write_start(const ScratchDir& dir, const Start& s) {
  kintest::write_file(dir.file("INDIV2.DAT"), s.indiv);
  kintest::write_file(dir.file("MARR2.DAT"), s.marr);
  kintest::write_file(dir.file("KINUNDO.DAT"), s.undo);
}

// One tool's run from the start, or for kinundo, from the result of a
// kinmark run from it, with that run's undo file.
struct ToolCase {
  const char* what;
  const char* tool;
  std::vector<std::string> args;
  Start before;     // the directory the run starts from
  std::string out;  // a fault-free run's standard output
  std::string after;
  // The message of a failed write of `rin`'s field, without its second
  // sentence.
  std::string (*write_failed)(int error, unsigned rin);
  std::vector<unsigned> writes;  // the RINs it writes, in order
};

std::string write_failed_indiv(int error, unsigned) {
  return "Error #" + std::to_string(error) + " trying to write \"INDIV2.DAT\"!";
}

std::string clear_failed(int error, unsigned rin) {
  return "Error #" + std::to_string(error) + " trying to clear ID of RIN " +
         std::to_string(rin) + " of \"INDIV2.DAT\"!";
}

ToolCase fault_free(const char* what, const char* tool,
                    const std::vector<std::string>& args, const Start& before,
                    std::string (*write_failed)(int, unsigned)) {
  ScratchDir dir;
  write_start(dir, before);
  RunResult r = kintest::run_tool(tool, args, dir.path());
  EXPECT_EQ(r.status, 0) << what << ": " << r.err;
  return ToolCase{what,         tool,
                  args,         before,
                  r.out,        dir.indiv(),
                  write_failed, changed_rins(before.indiv, dir.indiv())};
}

const std::vector<ToolCase>& tool_cases() {
  static const std::vector<ToolCase>* made = [] {
    auto* cases = new std::vector<ToolCase>;
    cases->push_back(fault_free("kinmark", kintest::kinmark_binary(), {},
                                start(), write_failed_indiv));
    cases->push_back(fault_free("kinclear", kintest::kinclear_binary(), {},
                                start(), clear_failed));
    // kinundo starts from the result of the kinmark run, with its undo file.
    ScratchDir dir;
    write_start(dir, start());
    EXPECT_EQ(
        kintest::run_tool(kintest::kinmark_binary(), {}, dir.path()).status, 0);
    Start marked{dir.indiv(), dir.marr(),
                 kintest::read_file(dir.file("KINUNDO.DAT"))};
    cases->push_back(fault_free("kinundo", kintest::kinundo_binary(), {},
                                marked, write_failed_indiv));
    return cases;
  }();
  return *made;
}

// Both files byte for byte as the run found them, and no other file left.
void expect_as_before(const ScratchDir& dir, const Start& before) {
  EXPECT_EQ(kintest::indiv_difference(before.indiv, dir.indiv()), "");
  EXPECT_EQ(kintest::marr_difference(before.marr, dir.marr()), "");
  EXPECT_EQ(kintest::bytes_difference(
                before.undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
            "");
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                               "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));
}

TEST(Recovery, EveryToolWritesSomething) {
  for (const ToolCase& c : tool_cases()) {
    SCOPED_TRACE(c.what);
    EXPECT_GE(c.writes.size(), 10u);
  }
}

// A file-size limit that a write reaches: inside an ID field, the write is
// cut off there; between two fields, the next one fails whole. Either way
// the fields written before it are put back, and the earlier undo file.
TEST(Recovery, AFileSizeLimitLeavesBothFilesAsTheyWere) {
  if (const char* why = kintest::file_size_limit_unavailable()) {
    GTEST_SKIP() << why;
  }
  for (const ToolCase& c : tool_cases()) {
    SCOPED_TRACE(c.what);
    // Beyond the new undo file, so that it can be saved (a generous bound
    // of its size), and at several offsets around three of the written
    // fields.
    const long long undo_size =
        100 + static_cast<long long>(kin::UNDO_ENTRY_SIZE * c.writes.size());
    size_t first = 0;
    while (kin::id_field_position(c.writes[first]) < undo_size) ++first;
    ASSERT_LT(first + 2, c.writes.size());
    std::vector<long long> limits;
    for (size_t i :
         {first, (first + c.writes.size()) / 2, c.writes.size() - 1}) {
      long long field = kin::id_field_position(c.writes[i]);
      for (long long offset : {0, 1, 5, 9, 10, 40}) {
        limits.push_back(field + offset);
      }
    }
    for (long long limit : limits) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      // The first field the limit stops.
      unsigned failed = 0;
      for (unsigned rin : c.writes) {
        if (kin::id_field_end(rin) > limit) {
          failed = rin;
          break;
        }
      }
      if (failed == 0) continue;  // beyond every field written
      ScratchDir dir;
      write_start(dir, c.before);
      kintest::RunSetup setup;
      setup.file_size_limit = limit;
      setup.time_limit_seconds = 30;
      RunResult r = kintest::run_tool(c.tool, c.args, dir.path(), setup);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, c.tool == kintest::kinmark_binary() ? c.out : "");
      EXPECT_EQ(r.err, c.write_failed(27, failed) + AS_IT_WAS);
      expect_as_before(dir, c.before);
    }
  }
}

class StracedRecovery : public kintest::StracedTest {
 protected:
  RunResult traced(const ToolCase& c, const char* path,
                   const std::string& inject, const ScratchDir& dir,
                   const std::vector<std::string>* args = nullptr) {
    return kintest::run_with_fault(strace(), c.tool, path, inject.c_str(),
                                   dir.path(), args ? *args : c.args);
  }
};

// A full disk at the k-th ID write: the k - 1 before it are put back.
TEST_F(StracedRecovery, AFullDiskLeavesBothFilesAsTheyWere) {
  for (const ToolCase& c : tool_cases()) {
    SCOPED_TRACE(c.what);
    const size_t n = c.writes.size();
    for (size_t k : {size_t{1}, size_t{2}, n / 2, n}) {
      SCOPED_TRACE("write " + std::to_string(k));
      ScratchDir dir;
      write_start(dir, c.before);
      RunResult r =
          traced(c, "INDIV2.DAT",
                 "pwrite64:error=ENOSPC:when=" + std::to_string(k), dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.err, c.write_failed(28, c.writes[k - 1]) + AS_IT_WAS);
      expect_as_before(dir, c.before);
    }
  }
}

// A device that fails every write from the third on: the first two fields
// cannot be put back, and the run says so; the same command run again
// stops rather than take the half-written fields for the IDs from before,
// and kinundo then takes the file back to where the failed run found it.
TEST_F(StracedRecovery, FieldsThatCannotBePutBackAreLeftToKinundo) {
  for (const ToolCase& c : tool_cases()) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_start(dir, c.before);
    RunResult r = traced(c, "INDIV2.DAT", "pwrite64:error=EIO:when=3+", dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.write_failed(5, c.writes[2]) + RUN_KINUNDO);
    EXPECT_NE(dir.indiv(), c.before.indiv);
    if (c.tool != kintest::kinundo_binary()) {
      const std::string left = dir.indiv();
      RunResult again = kintest::run_tool(c.tool, c.args, dir.path());
      EXPECT_EQ(again.status, 1);
      EXPECT_EQ(again.err, std::string("A run of ") + c.what +
                               " was interrupted: run kinundo to put back "
                               "what it wrote, or kinundo --redo to finish "
                               "it!");
      EXPECT_EQ(dir.indiv(), left);
    }
    RunResult u = kintest::run_tool(kintest::kinundo_binary(), {}, dir.path());
    EXPECT_EQ(u.status, 0) << u.err;
    // kinundo's own failed run left part of its restore: the same command
    // finishes it.
    EXPECT_EQ(
        kintest::indiv_difference(
            c.tool == kintest::kinundo_binary() ? c.after : c.before.indiv,
            dir.indiv()),
        "");
  }
}

// The steps between the rename of the new undo file and the first ID
// write: the directory's open and its sync for the rename, and a stop
// signal there. Each puts the earlier undo file back, with nothing
// written.
TEST_F(StracedRecovery, AFailureBeforeTheFirstIdWritePutsTheUndoFileBack) {
  const struct {
    const char* what;
    std::string inject;  // on the directory
    std::string err;
  } steps[] = {
      {"the directory cannot be opened", "openat:error=EACCES:when=1",
       "Error #13 trying to write \"KINUNDO.DAT\"!"},
      {"the directory cannot be synced", "fsync:error=EIO:when=1",
       "Error #5 trying to write \"KINUNDO.DAT\"!"},
      {"SIGINT at the directory's open", "openat:signal=SIGINT:when=1",
       STOPPED},
      {"SIGTERM at the directory's sync", "fsync:signal=SIGTERM:when=1",
       STOPPED},
      {"SIGHUP at the directory's sync", "fsync:signal=SIGHUP:when=1", STOPPED},
  };
  for (const ToolCase& c : tool_cases()) {
    if (c.tool == kintest::kinundo_binary()) continue;  // it saves no file
    SCOPED_TRACE(c.what);
    for (const auto& step : steps) {
      SCOPED_TRACE(step.what);
      ScratchDir dir;
      write_start(dir, c.before);
      RunResult r = traced(c, ".", step.inject, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, c.out);
      EXPECT_EQ(r.err, step.err);
      expect_as_before(dir, c.before);
    }
  }
}

// A field cut off inside by hand, the new bytes first and the rest old or
// the other way round: kinundo restores it, kinundo --redo completes it, and
// kinlist --changes shows it as partly written.
TEST(Recovery, ATornFieldIsTheRunsOwn) {
  const ToolCase& mark = tool_cases()[0];
  const std::string& before = mark.before.indiv;
  const std::string& after = mark.after;
  const unsigned rin = mark.writes[3];
  const size_t at = static_cast<size_t>(kin::id_field_position(rin));
  // Where the two values differ from the cut on, so that the cut shows.
  size_t cut = 1;
  while (before[at + cut] == after[at + cut]) ++cut;
  ASSERT_LT(cut, kin::ID_LENGTH);
  for (bool new_first : {true, false}) {
    SCOPED_TRACE(new_first ? "new bytes first" : "old bytes first");
    // Every other field as the run left it.
    std::string torn = after;
    torn.replace(at, cut, new_first ? after : before, at, cut);
    torn.replace(at + cut, kin::ID_LENGTH - cut, new_first ? before : after,
                 at + cut, kin::ID_LENGTH - cut);
    ASSERT_NE(torn.compare(at, kin::ID_LENGTH, before, at, kin::ID_LENGTH), 0);
    ASSERT_NE(torn.compare(at, kin::ID_LENGTH, after, at, kin::ID_LENGTH), 0);

    ScratchDir dir;
    write_start(dir, mark.before);
    ASSERT_EQ(kintest::run_tool(mark.tool, mark.args, dir.path()).status, 0);
    kintest::write_file(dir.file("INDIV2.DAT"), torn);
    RunResult list =
        kintest::run_tool(kintest::kinlist_binary(), {"--changes"}, dir.path());
    EXPECT_EQ(list.status, 0);
    EXPECT_NE(list.out.find("  partly written\n"), std::string::npos)
        << list.out;
    const std::string n = std::to_string(mark.writes.size());
    const std::string rest = std::to_string(mark.writes.size() - 1);
    EXPECT_NE(list.out.find("changed IDs: " + n + "; INDIV2.DAT holds " + rest +
                            " after, 0 before, 1 partly written, 0 neither: "
                            "the run stands in part\n"),
              std::string::npos)
        << list.out;

    RunResult u = kintest::run_tool(kintest::kinundo_binary(), {}, dir.path());
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out,
              "Undid kinmark: restored the IDs of " + n + " individuals.\n");
    EXPECT_EQ(kintest::indiv_difference(before, dir.indiv()), "");

    kintest::write_file(dir.file("INDIV2.DAT"), torn);
    u = kintest::run_tool(kintest::kinundo_binary(), {"--redo"}, dir.path());
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out, "Redid kinmark: wrote the IDs of 1 individuals again.\n");
    EXPECT_EQ(kintest::indiv_difference(after, dir.indiv()), "");
  }
}

// kinundo and kinundo --redo killed after k of their writes: the same
// command again finishes the job exactly, writing only what is left, and a
// run after that finds nothing to do.
TEST_F(StracedRecovery, AKilledKinundoIsFinishedByTheSameCommand) {
  const ToolCase& undo = tool_cases()[2];
  const std::string& original = undo.after;       // before the kinmark run
  const std::string& result = undo.before.indiv;  // after it
  const size_t n = undo.writes.size();
  const struct {
    bool redo;
    const std::string* from;
    const std::string* to;
  } directions[] = {{false, &result, &original}, {true, &original, &result}};
  for (const auto& d : directions) {
    SCOPED_TRACE(d.redo ? "kinundo --redo" : "kinundo");
    const std::vector<std::string> args =
        d.redo ? std::vector<std::string>{"--redo"}
               : std::vector<std::string>{};
    for (size_t k : {size_t{1}, size_t{2}, n / 2, n}) {
      SCOPED_TRACE("killed at write " + std::to_string(k));
      ScratchDir dir;
      write_start(dir, Start{*d.from, undo.before.marr, undo.before.undo});
      RunResult r = traced(undo, "INDIV2.DAT",
                           "pwrite64:signal=SIGKILL:when=" + std::to_string(k),
                           dir, &args);
      EXPECT_EQ(r.status, -1);
      RunResult again = kintest::run_tool(undo.tool, args, dir.path());
      EXPECT_EQ(again.status, 0) << again.err;
      const std::string left = std::to_string(n - (k - 1));
      EXPECT_EQ(again.out, d.redo ? "Redid kinmark: wrote the IDs of " + left +
                                        " individuals again.\n"
                                  : "Undid kinmark: restored the IDs of " +
                                        left + " individuals.\n");
      EXPECT_EQ(kintest::indiv_difference(*d.to, dir.indiv()), "");
      RunResult third = kintest::run_tool(undo.tool, args, dir.path());
      EXPECT_EQ(third.status, 0);
      EXPECT_EQ(third.out,
                d.redo ? "Nothing to redo: the IDs are already those of "
                         "kinmark.\n"
                       : "Nothing to undo: the IDs are already as they were "
                         "before kinmark.\n");
      EXPECT_EQ(kintest::indiv_difference(*d.to, dir.indiv()), "");
      EXPECT_EQ(
          kintest::bytes_difference(
              undo.before.undo, kintest::read_file(dir.file("KINUNDO.DAT"))),
          "");
    }
  }
}

}  // namespace
