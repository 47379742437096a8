// The tools in the corners that a run rarely reaches: a closed pipe on their
// output, too little memory, more arguments than 16 bits count, a lock that
// fails or whose open fails, a hold of the stop signals that cannot be set
// up, a database swapped for another between the lock and the load, and a
// listing whose write fails in the middle.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "tests/family_gen.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/strace_run.h"
#include "tests/straced_test.h"
#include "tests/testdb.h"

namespace {

using kintest::Database;
using kintest::RunResult;
using kintest::RunSetup;
using kintest::ScratchDir;

const char* kinmark() { return kintest::kinmark_binary(); }
const char* kinclear() { return kintest::kinclear_binary(); }
const char* kinlist() { return kintest::kinlist_binary(); }
const char* kinundo() { return kintest::kinundo_binary(); }

// The sample family with an ID typed by hand for everyone.
Database hand_typed() {
  Database db = kintest::sample_family();
  for (size_t k = 0; k < db.people.size(); ++k) {
    db.people[k].id = "TYPED" + std::to_string(k + 1);
  }
  return db;
}

struct Files {
  std::string indiv;
  std::string undo;  // KINUNDO.DAT; empty when there is none
};

Files files_of(const ScratchDir& dir) {
  std::string undo = kintest::read_file(dir.file("KINUNDO.DAT"));
  return Files{dir.indiv(), undo == kintest::MISSING ? "" : undo};
}

void expect_files(const ScratchDir& dir, const Files& files) {
  Files now = files_of(dir);
  EXPECT_EQ(kintest::indiv_difference(files.indiv, now.indiv), "");
  EXPECT_EQ(kintest::bytes_difference(files.undo, now.undo), "");
}

// A directory with `db` and, for kinundo and kinlist, the result of a
// kinmark run on it.
void prepare(const ScratchDir& dir, const Database& db, const char* tool) {
  dir.write_database(db);
  if (tool == kinundo() || tool == kinlist()) {
    ASSERT_EQ(kintest::run_tool(kinmark(), {}, dir.path()).status, 0);
  }
}

struct ToolRun {
  const char* tool;
  std::vector<std::string> args;
};

const std::vector<ToolRun>& writing_runs() {
  static const std::vector<ToolRun> runs = {
      {kinmark(), {"-d"}},  // progress dots and lines
      {kinclear(), {}},
      {kinundo(), {}},
      {kinundo(), {"--redo"}},
  };
  return runs;
}

std::string what(const ToolRun& run) {
  std::string text = run.tool;
  for (const std::string& a : run.args) text += " " + a;
  return text;
}

// Files of a fault-free run of `run` on `db`.
Files fault_free(const ToolRun& run, const Database& db) {
  ScratchDir dir;
  prepare(dir, db, run.tool);
  if (run.args == std::vector<std::string>{"--redo"}) {
    EXPECT_EQ(kintest::run_tool(kinundo(), {}, dir.path()).status, 0);
  }
  RunResult r = kintest::run_tool(run.tool, run.args, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return files_of(dir);
}

// The state a run of `run` starts from.
Files start_of(const ToolRun& run, const Database& db, const ScratchDir& dir) {
  prepare(dir, db, run.tool);
  if (run.args == std::vector<std::string>{"--redo"}) {
    EXPECT_EQ(kintest::run_tool(kinundo(), {}, dir.path()).status, 0);
  }
  return files_of(dir);
}

// The writing tools finish their work, and say so by their exit status,
// when nobody reads their output any more; kinlist, a listing program,
// ends as such programs do.
TEST(ClosedPipe, TheWritingToolsFinishTheirRun) {
  if (const char* why = kintest::closed_pipes_unavailable()) {
    GTEST_SKIP() << why;
  }
  const Database db = hand_typed();
  for (const ToolRun& run : writing_runs()) {
    SCOPED_TRACE(what(run));
    const Files expected = fault_free(run, db);
    ScratchDir dir;
    start_of(run, db, dir);
    RunSetup setup;
    setup.stdout_to_closed_pipe = true;
    setup.time_limit_seconds = 30;
    RunResult r = kintest::run_tool(run.tool, run.args, dir.path(), setup);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    expect_files(dir, expected);
  }
  ScratchDir dir;
  dir.write_database(db);
  RunSetup setup;
  setup.stdout_to_closed_pipe = true;
  setup.time_limit_seconds = 30;
  EXPECT_EQ(kintest::run_tool(kinlist(), {}, dir.path(), setup).status, -1)
      << "kinlist ends by SIGPIPE";
}

// A family of 65,535, the most a database holds, so that the tables and
// the undo record are the largest a run needs.
Database largest_family() {
  kintest::FamilyShape shape;
  shape.founder_couples = 64;
  shape.generations = 40;
  shape.generation_width = 4000;
  shape.max_individuals = 65535;
  shape.max_marriages = 30000;
  shape.old_id_percent = 50;
  return kintest::generate_family(shape, 7);
}

// Under an address-space limit that leaves room for the tool itself but
// not for all it needs, every tool stops with its own message about memory
// and exit status 1, and writes nothing; with room enough it does its run.
// The limits climb in steps from the least in which the tool starts at all.
TEST(OutOfMemory, EveryToolSaysSoAndWritesNothing) {
  if (const char* why = kintest::address_space_limit_unavailable()) {
    GTEST_SKIP() << why;
  }
  const Database db = largest_family();
  ASSERT_EQ(db.people.size(), 65535u);
  const std::string insufficient = "!  You'll have to use the slow version.";
  struct Case {
    ToolRun run;
    std::vector<std::string> messages;  // what an allocation failure says
  };
  const Case cases[] = {
      {{kinmark(), {}},
       {"Insufficient memory for INDIV2.DAT" + insufficient,
        "Insufficient memory for MARR2.DAT" + insufficient}},
      {{kinclear(), {}},
       {"Not enough memory to clear the IDs of \"INDIV2.DAT\"!"}},
      {{kinundo(), {}},
       {"Not enough memory to read \"KINUNDO.DAT\"!",
        "Not enough memory to check the IDs of \"INDIV2.DAT\"!"}},
      {{kinlist(), {"--changes"}},
       {"Insufficient memory for INDIV2.DAT" + insufficient,
        "Insufficient memory for KINUNDO.DAT" + insufficient}},
      // The check's tables are indexed like the file whose records they
      // follow, and take its name.
      {{kinlist(), {"--check"}},
       {"Insufficient memory for INDIV2.DAT" + insufficient,
        "Insufficient memory for MARR2.DAT" + insufficient}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(what(c.run));
    ScratchDir dir;
    const Files start = start_of(c.run, db, dir);
    // The least limit under which the tool starts and answers --version
    // (kinmark, which has no such switch, with its usage text): below it
    // the system cannot even load the program.
    long long low = 1 << 20, high = 1ll << 32;
    while (high - low > (64 << 10)) {
      long long mid = (low + high) / 2;
      RunSetup setup;
      setup.address_space_limit = mid;
      RunResult r =
          kintest::run_tool(c.run.tool, {"--version"}, dir.path(), setup);
      (r.status == 0 || r.status == 1 ? high : low) = mid;
    }
    unsigned out_of_memory = 0;
    bool succeeded = false;
    for (long long limit = high; !succeeded && limit < high + (256ll << 20);
         limit += 256 << 10) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      RunSetup setup;
      setup.address_space_limit = limit;
      setup.time_limit_seconds = 60;
      RunResult r =
          kintest::run_tool(c.run.tool, c.run.args, dir.path(), setup);
      if (r.status == 0) {
        succeeded = true;
        break;
      }
      EXPECT_EQ(r.status, 1) << r.err;
      bool known = false;
      for (const std::string& m : c.messages) known |= r.err == m;
      EXPECT_TRUE(known) << r.err;
      if (known) ++out_of_memory;
      expect_files(dir, start);
    }
    EXPECT_TRUE(succeeded);
    EXPECT_GT(out_of_memory, 0u);
  }
}

// 65,536 arguments, one more than 16 bits count: the undo file records
// them all, and kinundo reads it and names the run in one line.
TEST(ManyArguments, TheUndoFileRecordsThemAll) {
  if (const char* why = kintest::huge_command_lines_unavailable()) {
    GTEST_SKIP() << why;
  }
  const Database db = hand_typed();
  ScratchDir dir;
  dir.write_database(db);
  const std::vector<std::string> args(65536, "+d");
  RunResult r = kintest::run_tool(kinmark(), args, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  RunResult u = kintest::run_tool(kinundo(), {}, dir.path());
  EXPECT_EQ(u.status, 0) << u.err;
  std::string command = "kinmark";
  for (int i = 0; i < 15; ++i) command += " +d";
  EXPECT_EQ(u.out, "Undid " + command +
                       " ... (65521 more switches): restored the IDs of 32 "
                       "individuals.\n");
  kin::UndoFile recorded;
  ASSERT_EQ(kin::read_undo_file(&recorded, stderr, kin::print_undo_no_memory,
                                dir.file("KINUNDO.DAT").c_str()),
            kin::UNDO_READ);
  EXPECT_EQ(recorded.run_arguments, args);
  EXPECT_EQ(kintest::indiv_difference(kintest::indiv_file(db), dir.indiv()),
            "");
}

// The skip mark is an upper-case D only: a lower-case d is no mark, and its
// individual is numbered.
TEST(SkipMark, ALowerCaseDIsNoMark) {
  Database db = kintest::sample_family();
  for (kintest::Person& p : db.people) p.id = "";
  const struct {
    char mark;
    bool numbered;
  } cases[] = {{'d', true}, {'D', false}, {' ', true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.mark));
    Database marked = db;
    marked.people[1].mark = c.mark;  // RIN 2, Johann's father
    ScratchDir dir;
    dir.write_database(marked);
    RunResult r = kintest::run_tool(kinmark(), {}, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kintest::id_of(dir.indiv(), 2), c.numbered ? "2" : "");
  }
}

class StracedHardening : public kintest::StracedTest {};

// Only a file system without locks lets a run go on unlocked; any other
// failure of the lock stops every tool before it reads the database.
TEST_F(StracedHardening, OnlyAFileSystemWithoutLocksGoesOnUnlocked) {
  const Database db = hand_typed();
  std::vector<ToolRun> runs = writing_runs();
  runs.push_back({kinlist(), {}});
  for (const ToolRun& run : runs) {
    SCOPED_TRACE(what(run));
    for (const char* error :
         {"EIO", "EBADF", "ENOLCK", "EOPNOTSUPP", "ENOSYS"}) {
      SCOPED_TRACE(error);
      const bool unlocked =
          std::string(error) != "EIO" && std::string(error) != "EBADF";
      ScratchDir dir;
      const Files start = start_of(run, db, dir);
      RunResult r = kintest::run_with_fault(
          strace(), run.tool, "INDIV2.DAT",
          (std::string("flock:error=") + error).c_str(), dir.path(), run.args);
      if (unlocked) {
        EXPECT_EQ(r.status, 0) << r.err;
        continue;
      }
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, std::string("Error #") +
                           (std::string(error) == "EIO" ? "5" : "9") +
                           " trying to lock \"INDIV2.DAT\"!");
      expect_files(dir, start);
    }
  }
}

// The open that takes the lock fails in any of its calls: every tool stops
// with the error of that open and writes nothing, rather than read the
// database without the lock and misname what went wrong. kinmark says it
// after its reading lines, where its loading, which succeeds here, reports
// an open that fails.
TEST_F(StracedHardening, ALockWhoseOpenFailsStopsTheRun) {
  const Database db = hand_typed();
  std::vector<ToolRun> runs = writing_runs();
  runs.push_back({kinlist(), {}});
  // The calls of INDIV2.DAT's first open, in their order: a look at the
  // name and one that follows links come before it.
  const struct {
    const char* what;
    const char* inject;
  } calls[] = {
      {"the open", "openat:error=EIO:when=1"},
      {"the look at what was opened", "newfstatat:error=EIO:when=3"},
      {"the change to a blocking descriptor", "fcntl:error=EIO:when=1"},
      {"the stream made on it", "fcntl:error=EIO:when=3"},
  };
  for (const ToolRun& run : runs) {
    SCOPED_TRACE(what(run));
    const bool loads_first = run.tool == kinmark();
    const std::string err = run.tool == kinclear()
                                ? "Error #5 trying to open \"INDIV2.DAT\" for "
                                  "writing!"
                                : "Error #5 trying to open \"INDIV2.DAT\"!";
    for (const auto& call : calls) {
      SCOPED_TRACE(call.what);
      ScratchDir dir;
      const Files start = start_of(run, db, dir);
      RunResult r = kintest::run_with_fault(strace(), run.tool, "INDIV2.DAT",
                                            call.inject, dir.path(), run.args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out,
                loads_first ? "Reading INDIV2.DAT.\nReading MARR2.DAT.\n" : "");
      EXPECT_EQ(r.err, err);
      expect_files(dir, start);
      EXPECT_EQ(dir.entries().size(), start.undo.empty() ? 2u : 3u)
          << "a file was left behind";
    }
  }
}

// A hold of the stop signals that the system refuses stops the run before
// its first write, with the earlier undo file in place.
TEST_F(StracedHardening, AHoldThatCannotBeSetUpStopsBeforeAnyWrite) {
  const Database db = hand_typed();
  for (const ToolRun& run : writing_runs()) {
    SCOPED_TRACE(what(run));
    ScratchDir dir;
    const Files start = start_of(run, db, dir);
    // The hold is the call that blocks the four stop signals; a sanitizer's
    // runtime may block signals of its own before it.
    ScratchDir traced;
    start_of(run, db, traced);
    std::vector<std::string> calls =
        kintest::traced_calls(strace(), run.tool, traced.path(), run.args);
    unsigned when = 0;
    bool found = false;
    for (const std::string& line : calls) {
      if (kintest::call_name(line) != "rt_sigprocmask") continue;
      ++when;
      if (line.find("SIG_BLOCK, [HUP INT QUIT TERM]") != std::string::npos) {
        found = true;
        break;
      }
    }
    ASSERT_TRUE(found);
    RunResult r = kintest::run_with_fault(
        strace(), run.tool, nullptr,
        ("rt_sigprocmask:error=EINVAL:when=" + std::to_string(when)).c_str(),
        dir.path(), run.args, RunSetup());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error #22 trying to hold the stop signals!");
    expect_files(dir, start);
    EXPECT_EQ(kintest::read_file(dir.file("KINUNDO.TMP")), kintest::MISSING);
  }
}

// INDIV2.DAT put in place of the locked file between the lock and the load:
// the lock keeps other runs away from the file it is on only, so the run
// must not take the loaded file for the locked one. The lock's call is
// held up under strace while the test swaps the file. kinlist says so in
// its own words in every view, whichever files the view reads.
TEST_F(StracedHardening, AFileSwappedInBetweenLockAndLoadIsRefused) {
  const Database db = hand_typed();
  Database other = db;
  other.people[0].id = "SWAPPED";
  const std::string listed =
      "\"INDIV2.DAT\" was replaced while it was read; nothing was listed!";
  const struct {
    const char* tool;
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {kinmark(),
       {},
       "\"INDIV2.DAT\" changed while the IDs were computed; nothing was "
       "written!"},
      {kinlist(), {}, listed},
      {kinlist(), {"--explain"}, listed},
      {kinlist(), {"--changes"}, listed},
      {kinlist(), {"--relation"}, listed},
      {kinlist(), {"--tree"}, listed},
      {kinlist(), {"--preview"}, listed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool + (c.args.empty() ? "" : " " + c.args[0]));
    ScratchDir dir;
    dir.write_database(db);
    // --changes lists nothing without a record of a run.
    std::string undo = kintest::MISSING;
    if (c.args == std::vector<std::string>{"--changes"}) {
      ASSERT_EQ(kintest::run_tool(kinclear(), {}, dir.path()).status, 0);
      dir.write_database(db);
      undo = kintest::read_file(dir.file("KINUNDO.DAT"));
    }
    kintest::write_file(dir.file("SWAP"), kintest::indiv_file(other));
    RunResult r;
    std::thread run([&] {
      r = kintest::run_with_fault(strace(), c.tool, "INDIV2.DAT",
                                  "flock:delay_exit=1500000", dir.path(),
                                  c.args);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    ASSERT_EQ(
        std::rename(dir.file("SWAP").c_str(), dir.file("INDIV2.DAT").c_str()),
        0);
    run.join();
    EXPECT_EQ(r.status, 1);
    if (c.tool == kinlist()) {
      EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(
        kintest::indiv_difference(kintest::indiv_file(other), dir.indiv()), "");
    EXPECT_EQ(kintest::read_file(dir.file("KINUNDO.DAT")), undo);
  }
}

// One write of the listing that fails in the middle, while the ones after
// it and the final flush succeed: glibc drops what the failed write held,
// so the listing is cut, and kinlist must say so.
TEST_F(StracedHardening, AListingWriteThatFailsInTheMiddleIsReported) {
  const Database db = kintest::long_listing_family();
  ScratchDir dir;
  dir.write_database(db);
  RunSetup setup;
  setup.stdout_path = dir.path() + ".listing";
  RunResult whole = kintest::run_tool(kinlist(), {}, dir.path(), setup);
  ASSERT_EQ(whole.status, 0);
  ASSERT_GT(kintest::read_file(setup.stdout_path).size(), 3u * 4096);
  std::remove(setup.stdout_path.c_str());
  kintest::write_file(setup.stdout_path, "");
  RunResult r =
      kintest::run_with_fault(strace(), kinlist(), setup.stdout_path.c_str(),
                              "write:error=EIO:when=2", dir.path(), {}, setup);
  std::remove(setup.stdout_path.c_str());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error #5 trying to write the listing!");
}

}  // namespace
