// The undo file when the safety net itself is hit, run as the user runs
// the tools: a put-back that fails, a run stopped between putting its undo
// file in place and finishing, INDIV2.DAT saved over by another program
// while the IDs are written, names that hold no regular file, files left
// behind, the recorded command line, and the order of the calls that make
// all of it safe. Faults come from strace; where it cannot be used those
// tests are reported as skipped.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "familydb/layout.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/strace_run.h"
#include "tests/straced_test.h"
#include "tests/testdb.h"
#include "tests/undo_files.h"

namespace {

using kintest::changed_fields;
using kintest::RunResult;
using kintest::ScratchDir;

using kintest::MISSING;
const char AS_IT_WAS[] = " INDIV2.DAT is as it was";
const char STOPPED[] =
    "A stop signal came before the first ID was written; nothing was "
    "written!";
const char WRITE_FAILED[] = "Error #5 trying to write \"INDIV2.DAT\"!";

const char* kinmark() { return kintest::kinmark_binary(); }
const char* kinclear() { return kintest::kinclear_binary(); }
const char* kinundo() { return kintest::kinundo_binary(); }

// INDIV2.DAT, KINUNDO.DAT and KINUNDO.OLD as a directory holds them.
using Files = kintest::UndoFiles;

// The sample family with hand-typed IDs (the first twenty), numbered once
// by `kinmark -o` unless `bare`, with that run's undo file: `typed` is the
// INDIV2.DAT before that run.
struct Start {
  std::string typed;
  std::string marr;
  Files files;
};

Start make_start(bool numbered) {
  kintest::Database db = kintest::sample_family();
  for (size_t k = 0; k < db.people.size(); ++k) {
    db.people[k].id = k < 20 ? "TYPED" + std::to_string(k + 1) : "";
  }
  ScratchDir dir;
  dir.write_database(db);
  Start s{dir.indiv(), dir.marr(), Files{}};
  if (numbered) {
    EXPECT_EQ(kintest::run_tool(kinmark(), {"-o"}, dir.path()).status, 0);
  }
  s.files = kintest::undo_files_of(dir);
  return s;
}

const Start& numbered_start() {
  static const Start* made = new Start(make_start(true));
  return *made;
}
const Start& bare_start() {
  static const Start* made = new Start(make_start(false));
  return *made;
}

// What a fault-free run of `tool` makes of a start.
struct Result {
  std::string out;
  Files files;
};

Result fault_free(const char* tool, const Start& s) {
  ScratchDir dir;
  kintest::write_undo_files(dir, s.marr, s.files);
  RunResult r = kintest::run_tool(tool, {}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return Result{r.out, kintest::undo_files_of(dir)};
}

RunResult run(const char* tool, const ScratchDir& dir,
              const std::vector<std::string>& args = {}) {
  return kintest::run_tool(tool, args, dir.path());
}

std::string undid(const char* command, size_t n) {
  return std::string("Undid ") + command + ": restored the IDs of " +
         std::to_string(n) + " individuals.\n";
}

// The number, among the calls of its name, of the first call whose trace
// line begins with `prefix`; 0 when there is none.
unsigned call_number(const std::vector<std::string>& calls,
                     const std::string& prefix) {
  std::map<std::string, unsigned> seen;
  for (const std::string& line : calls) {
    unsigned n = ++seen[kintest::call_name(line)];
    if (line.compare(0, prefix.size(), prefix) == 0) return n;
  }
  return 0;
}

// The number of the call at `index` among the calls of its name.
unsigned number_of(const std::vector<std::string>& calls, size_t index) {
  const std::string name = kintest::call_name(calls[index]);
  unsigned n = 0;
  for (size_t i = 0; i <= index; ++i) n += kintest::call_name(calls[i]) == name;
  return n;
}

// The index of that call in the trace, or calls.size().
size_t call_index(const std::vector<std::string>& calls,
                  const std::string& prefix, size_t from = 0) {
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i].compare(0, prefix.size(), prefix) == 0) return i;
  }
  return calls.size();
}

const char DIRECTORY_OPEN[] = "openat(AT_FDCWD, \".\", O_RDONLY";

class JournalTest : public kintest::StracedTest {
 protected:
  RunResult faulted(const char* tool, const std::vector<std::string>& injects,
                    const ScratchDir& dir,
                    const std::vector<std::string>& args = {}) {
    kintest::RunSetup setup;
    setup.time_limit_seconds = 30;
    return kintest::run_with_faults(strace(), tool, injects, dir.path(), args,
                                    setup);
  }
  std::vector<std::string> trace(const char* tool, const Start& s,
                                 const std::vector<std::string>& injects) {
    ScratchDir dir;
    kintest::write_undo_files(dir, s.marr, s.files);
    return kintest::traced_calls(strace(), tool, dir.path(), {}, injects);
  }
  // The inject= expression that makes the first call beginning with
  // `prefix` of a run with `before` fail.
  std::string fail_at(const char* tool, const Start& s,
                      const std::vector<std::string>& before,
                      const std::string& prefix, const char* error = "EIO") {
    const std::vector<std::string> calls = trace(tool, s, before);
    const unsigned n = call_number(calls, prefix);
    EXPECT_NE(n, 0u) << prefix;
    return kintest::call_name(prefix) + ":error=" + error +
           ":when=" + std::to_string(n);
  }
};

// Each writer's first ID write fails, and then the put-back of the undo
// file too: the message ends with where both files stand, and running the
// same command again completes it.
TEST_F(JournalTest, AFailedPutBackIsToldAndCompletedByTheNextRun) {
  const std::string kept =
      "; the earlier KINUNDO.DAT is kept as KINUNDO.OLD, and running the same "
      "command again puts it back.";
  const std::string unconfirmed =
      "; the earlier KINUNDO.DAT is back, but the disk did not confirm it.";
  const std::string own_left =
      "; the KINUNDO.DAT of this run is still there, and running the same "
      "command again removes it.";
  const std::string own_unconfirmed =
      "; the KINUNDO.DAT of this run is removed, but the disk did not confirm "
      "it.";
  const struct {
    const char* what;
    bool earlier;
    const char* second;  // the call of the put-back that fails
    std::string ending;
  } cases[] = {
      {"the rename back", true, "rename(\"KINUNDO.OLD\", \"KINUNDO.DAT\")",
       kept},
      {"the directory's sync", true, "fsync(", unconfirmed},
      {"the removal of the run's file", false, "unlink(\"KINUNDO.DAT\")",
       own_left},
      {"the directory's sync, none before", false, "fsync(", own_unconfirmed},
  };
  for (const char* tool : {kinmark(), kinclear()}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(tool) + ", " + c.what);
      const Start& s = c.earlier ? numbered_start() : bare_start();
      const Result done = fault_free(tool, s);
      const std::string first = "pwrite64:error=EIO:when=1";
      // The put-back's sync is the one after the failed write.
      std::vector<std::string> calls = trace(tool, s, {first});
      size_t from = call_index(calls, "pwrite64(");
      std::string second;
      if (std::string(c.second) == "fsync(") {
        const size_t at = call_index(calls, "fsync(",
                                     call_index(calls, DIRECTORY_OPEN, from));
        ASSERT_LT(at, calls.size());
        second = "fsync:error=EIO:when=" + std::to_string(number_of(calls, at));
      } else {
        second = fail_at(tool, s, {first}, c.second);
      }
      ScratchDir dir;
      kintest::write_undo_files(dir, s.marr, s.files);
      RunResult r = faulted(tool, {first, second}, dir);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, done.out);
      const std::string failed =
          tool == kinmark() ? WRITE_FAILED
                            : "Error #5 trying to clear ID of RIN 1 of "
                              "\"INDIV2.DAT\"!";
      EXPECT_EQ(r.err, failed + AS_IT_WAS + c.ending);
      // Where the message says the files stand.
      Files left{s.files.indiv, MISSING, MISSING};
      if (c.ending == kept || c.ending == own_left) {
        left.undo = done.files.undo;
        left.earlier = c.ending == kept ? s.files.undo : "";
      }
      if (c.ending == unconfirmed) left.undo = s.files.undo;
      EXPECT_UNDO_FILES(dir, left);
      // The same command again: the earlier file back, and the run made.
      RunResult again = run(tool, dir);
      EXPECT_EQ(again.status, 0) << again.err;
      EXPECT_EQ(again.out, done.out);
      EXPECT_UNDO_FILES(dir, done.files);
      // kinundo takes back that run, and only that run.
      RunResult u = run(kinundo(), dir);
      EXPECT_EQ(u.status, 0) << u.err;
      EXPECT_EQ(kintest::indiv_difference(s.files.indiv, dir.indiv()), "");
    }
  }
}

// A run stopped between putting its undo file in place and finishing: the
// next run, or kinundo, completes it from what INDIV2.DAT holds.
TEST_F(JournalTest, AStoppedRunIsCompletedByTheNextOne) {
  const std::string interrupted =
      "A run of kinmark was interrupted: run kinundo to put back what it "
      "wrote, or kinundo --redo to finish it!";
  const struct {
    const char* what;
    bool earlier;
    bool links;
    std::string kill;  // the call it is killed at
    // What the next kinmark says; "": it runs as if nothing had happened.
    std::string next;
  } cases[] = {
      {"before its first ID", true, true, "pwrite64(", ""},
      {"before its first ID, none before", false, true, "pwrite64(", ""},
      {"between link and rename", true, true,
       "rename(\"KINUNDO.TMP\", \"KINUNDO.DAT\")", ""},
      {"between the two renames", true, false,
       "rename(\"KINUNDO.TMP\", \"KINUNDO.DAT\")", ""},
      {"after every ID, before the end", true, true, "unlink(\"KINUNDO.OLD\")",
       ""},
      {"half-way", true, true, "pwrite64(@3", interrupted},
      {"half-way, none before", false, true, "pwrite64(@3", interrupted},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Start& s = c.earlier ? numbered_start() : bare_start();
    const Result done = fault_free(kinmark(), s);
    std::vector<std::string> always;
    if (!c.links) always.push_back("link:error=EPERM");
    std::string kill;
    if (c.kill == "pwrite64(@3") {
      kill = "pwrite64:signal=SIGKILL:when=3";
    } else {
      const unsigned n = call_number(trace(kinmark(), s, always), c.kill);
      ASSERT_NE(n, 0u);
      kill = kintest::call_name(c.kill) +
             ":signal=SIGKILL:when=" + std::to_string(n);
    }
    std::vector<std::string> injects = always;
    injects.push_back(kill);
    ScratchDir dir;
    kintest::write_undo_files(dir, s.marr, s.files);
    EXPECT_EQ(faulted(kinmark(), injects, dir).status, -1);
    EXPECT_NE(kintest::read_file(dir.file("KINUNDO.OLD")), MISSING);
    const Files stopped = kintest::undo_files_of(dir);

    // kinmark again: completes the recovery and runs, or stops before its
    // work, each time, with nothing changed.
    if (!c.next.empty()) {
      for (int time = 0; time < 2; ++time) {
        RunResult r = run(kinmark(), dir);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.next);
        EXPECT_UNDO_FILES(dir, stopped);
      }
      // kinundo takes the run back from what it wrote; then kinmark runs.
      RunResult u = run(kinundo(), dir);
      EXPECT_EQ(u.status, 0) << u.err;
      EXPECT_EQ(u.out, undid("kinmark", 2));
      EXPECT_EQ(kintest::indiv_difference(s.files.indiv, dir.indiv()), "");
      EXPECT_EQ(kintest::read_file(dir.file("KINUNDO.OLD")), MISSING);
    }
    RunResult r = run(kinmark(), dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, done.out);
    EXPECT_UNDO_FILES(dir, done.files);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                 "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));

    // Or kinundo at once, from the stopped state: it completes the
    // recovery first, and then takes back the last run that took effect.
    ScratchDir other;
    kintest::write_undo_files(other, s.marr, s.files);
    kintest::write_file(other.file("INDIV2.DAT"), stopped.indiv);
    if (stopped.undo != MISSING) {
      kintest::write_file(other.file("KINUNDO.DAT"), stopped.undo);
    }
    kintest::write_file(other.file("KINUNDO.OLD"), stopped.earlier);
    RunResult u = run(kinundo(), other);
    const bool own = stopped.indiv != s.files.indiv;
    if (!own && !c.earlier) {
      EXPECT_EQ(u.status, 1);
      EXPECT_EQ(u.err, "Nothing to undo: there is no KINUNDO.DAT.");
      EXPECT_EQ(kintest::indiv_difference(s.files.indiv, other.indiv()), "");
    } else {
      EXPECT_EQ(u.status, 0) << u.err;
      EXPECT_EQ(kintest::indiv_difference(own ? s.files.indiv : s.typed,
                                          other.indiv()),
                "");
    }
    EXPECT_EQ(kintest::read_file(other.file("KINUNDO.OLD")), MISSING);
  }
}

// A kinundo that refuses, or fails, after a run stopped half-way leaves
// KINUNDO.OLD standing: until kinundo has taken the run back, every
// kinmark stops, since it would take the half-written fields for the IDs
// from before.
TEST_F(JournalTest, AKinundoThatFailsLeavesTheStopInPlace) {
  const std::string interrupted =
      "A run of kinmark was interrupted: run kinundo to put back what it "
      "wrote, or kinundo --redo to finish it!";
  const Start& s = numbered_start();
  const Result done = fault_free(kinmark(), s);
  ScratchDir dir;
  kintest::write_undo_files(dir, s.marr, s.files);
  EXPECT_EQ(faulted(kinmark(), {"pwrite64:signal=SIGKILL:when=3"}, dir).status,
            -1);
  // A field that the run lists and did not reach, typed over by hand.
  std::string indiv = dir.indiv();
  unsigned edited = 0;
  for (unsigned rin = 1; edited == 0; ++rin) {
    const size_t at = static_cast<size_t>(kin::id_field_position(rin));
    ASSERT_LE(at + kin::ID_LENGTH, indiv.size());
    if (done.files.indiv.compare(at, kin::ID_LENGTH, indiv, at,
                                 kin::ID_LENGTH) != 0) {
      indiv.replace(at, kin::ID_LENGTH, std::string("HAND\0\0\0\0\0\0", 10));
      edited = rin;
    }
  }
  kintest::write_file(dir.file("INDIV2.DAT"), indiv);
  const Files stopped = kintest::undo_files_of(dir);
  ASSERT_NE(stopped.earlier, MISSING);

  const std::string write_fault = "pwrite64:error=EIO:when=1";
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::vector<std::string> injects;
  } refused[] = {
      {"refused for the hand edit", {}, {}},
      {"its first write failing", {"--keep-edited"}, {write_fault}},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    RunResult u = c.injects.empty()
                      ? run(kinundo(), dir, c.args)
                      : faulted(kinundo(), c.injects, dir, c.args);
    EXPECT_EQ(u.status, 1) << u.err;
    EXPECT_UNDO_FILES(dir, stopped);
    RunResult m = run(kinmark(), dir);
    EXPECT_EQ(m.status, 1);
    EXPECT_EQ(m.err, interrupted);
    EXPECT_UNDO_FILES(dir, stopped);
  }

  // kinundo keeping the hand edit takes the run back; then KINUNDO.OLD is
  // gone and kinmark runs.
  RunResult u = run(kinundo(), dir, {"--keep-edited"});
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(u.out, "kept RIN " + std::to_string(edited) +
                       ": HAND, edited since the run\n"
                       "Undid kinmark: restored the IDs of 2 individuals, "
                       "kept 1 edited since.\n");
  EXPECT_EQ(kintest::read_file(dir.file("KINUNDO.OLD")), MISSING);
  EXPECT_EQ(run(kinmark(), dir).status, 0);
}

// Another program saves a new INDIV2.DAT over the name while a tool writes
// the IDs (editors and some applications save by rename): the fields went
// into the file that is gone, so the run fails and its undo file goes.
TEST_F(JournalTest, AFileSavedOverTheNameWhileWrittenFailsTheRun) {
  const Start& s = numbered_start();
  const Result marked = fault_free(kinmark(), s);
  const std::string replaced =
      "\"INDIV2.DAT\" was replaced by another program while the IDs were "
      "written: the file now under that name was not changed!";
  const struct {
    const char* tool;
    std::vector<std::string> args;
    Files before;
  } cases[] = {
      {kinmark(), {}, s.files},
      {kinclear(), {}, s.files},
      {kinundo(), {}, marked.files},
      {kinundo(), {"--redo"}, Files{s.files.indiv, marked.files.undo}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + (c.args.empty() ? "" : " --redo"));
    ScratchDir dir;
    kintest::write_undo_files(dir, s.marr, s.files);
    kintest::write_file(dir.file("INDIV2.DAT"), c.before.indiv);
    kintest::write_file(dir.file("KINUNDO.DAT"), c.before.undo);
    // The first ID write lands, then the tool waits while the test saves a
    // copy of the file as it was over the name.
    RunResult r;
    std::thread tool([&] {
      r = faulted(c.tool, {"pwrite64:delay_exit=2000000:when=1"}, dir, c.args);
    });
    bool swapped = false;
    for (int i = 0; i < 1000 && !swapped; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      if (dir.indiv() == c.before.indiv) continue;
      kintest::write_file(dir.file("copy"), c.before.indiv);
      swapped = std::rename(dir.file("copy").c_str(),
                            dir.file("INDIV2.DAT").c_str()) == 0;
    }
    tool.join();
    ASSERT_TRUE(swapped);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, replaced);
    EXPECT_UNDO_FILES(dir, c.before);
  }
}

// KINUNDO.DAT, KINUNDO.OLD and KINUNDO.TMP are regular files or nothing:
// anything else stops every tool before it renames, removes or writes a
// thing.
TEST(Journal, ANameThatHoldsNoFileStopsEveryTool) {
  const Start& s = numbered_start();
  const struct {
    const char* what;
    bool (*make)(const std::string& path);
  } kinds[] = {
      {"a directory with a file in it",
       [](const std::string& path) {
         std::error_code e;
         std::filesystem::create_directory(path, e);
         kintest::write_file(path + "/inside", "x");
         return !e;
       }},
      {"a FIFO",
       [](const std::string& path) {
         return kintest::special_files_unavailable() == nullptr &&
                kintest::make_fifo(path);
       }},
      {"a link to a regular file",
       [](const std::string& path) {
         std::error_code e;
         kintest::write_file(path + ".target", "x");
         std::filesystem::create_symlink(path + ".target", path, e);
         return !e;
       }},
  };
  for (const char* name : {"KINUNDO.DAT", "KINUNDO.OLD", "KINUNDO.TMP"}) {
    for (const auto& kind : kinds) {
      for (const char* tool : {kinmark(), kinclear(), kinundo()}) {
        SCOPED_TRACE(std::string(tool) + ", " + name + " is " + kind.what);
        ScratchDir dir;
        kintest::write_undo_files(dir, s.marr, s.files);
        const std::string path = dir.file(name);
        std::remove(path.c_str());
        if (!kind.make(path)) continue;  // not on this system
        const std::vector<std::string> entries = dir.entries();
        const std::string indiv = dir.indiv();
        kintest::RunSetup setup;
        setup.time_limit_seconds = 10;
        RunResult r = kintest::run_tool(tool, {}, dir.path(), setup);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err,
                  "\"" + std::string(name) + "\" is not a regular file" +
                      (tool == kinundo() ? "!" : "; nothing was written!"));
        EXPECT_EQ(dir.entries(), entries);
        EXPECT_EQ(kintest::indiv_difference(indiv, dir.indiv()), "");
      }
    }
  }
  // kinlist refuses a KINUNDO.DAT that is a link as it refuses a FIFO.
  ScratchDir dir;
  kintest::write_undo_files(dir, s.marr, s.files);
  kintest::write_file(dir.file("kept"), s.files.undo);
  std::remove(dir.file("KINUNDO.DAT").c_str());
  std::error_code e;
  std::filesystem::create_symlink("kept", dir.file("KINUNDO.DAT"), e);
  if (e) return;
  RunResult r = run(kintest::kinlist_binary(), dir, {"--changes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "\"KINUNDO.DAT\" is not a regular file!");
}

// Nothing is left behind: a stop signal or a failure while KINUNDO.TMP is
// made removes it, and a KINUNDO.OLD that could not be removed at the end
// of a run that finished is removed by the next one.
TEST_F(JournalTest, NoFileIsLeftBehind) {
  const Start& s = numbered_start();
  const Result done = fault_free(kinmark(), s);
  const struct {
    const char* what;
    std::string inject;  // on KINUNDO.TMP
    std::string err;
  } cases[] = {
      {"SIGINT while it is written", "write:signal=SIGINT:when=1", STOPPED},
      {"SIGTERM at its sync", "fsync:signal=SIGTERM:when=1", STOPPED},
      // The stream made on the file's descriptor asks for its mode.
      {"no stream for it", "fcntl:error=ENOMEM:when=1",
       "Error #12 trying to write \"KINUNDO.DAT\"!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    kintest::write_undo_files(dir, s.marr, s.files);
    // strace follows a path only when it exists as the trace begins.
    kintest::write_file(dir.file("KINUNDO.TMP"), "left by a killed run");
    RunResult r = kintest::run_with_fault(strace(), kinmark(), "KINUNDO.TMP",
                                          c.inject.c_str(), dir.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, done.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_UNDO_FILES(dir, s.files);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                 "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));
  }

  for (const char* tool : {kinmark(), kinclear()}) {
    SCOPED_TRACE(tool);
    const Result fine = fault_free(tool, s);
    ScratchDir dir;
    kintest::write_undo_files(dir, s.marr, s.files);
    RunResult r =
        faulted(tool, {fail_at(tool, s, {}, "unlink(\"KINUNDO.OLD\")")}, dir);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_UNDO_FILES(dir,
                      (Files{fine.files.indiv, fine.files.undo, s.files.undo}));
    // The next run finds that run finished: kinundo takes it back.
    RunResult u = run(kinundo(), dir);
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out, undid(tool == kinmark() ? "kinmark" : "kinclear",
                           changed_fields(s.files.indiv, fine.files.indiv)));
    EXPECT_EQ(kintest::indiv_difference(s.files.indiv, dir.indiv()), "");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                 "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));
  }
}

// Every writer, with an earlier undo file and without, leaves exactly
// INDIV2.DAT, MARR2.DAT and its own KINUNDO.DAT.
TEST(Journal, ARunThatFinishesLeavesOnlyItsUndoFile) {
  for (const Start* s : {&numbered_start(), &bare_start()}) {
    for (const char* tool : {kinmark(), kinclear()}) {
      SCOPED_TRACE(std::string(tool) +
                   (s == &bare_start() ? ", none before" : ""));
      ScratchDir dir;
      kintest::write_undo_files(dir, s->marr, s->files);
      ASSERT_EQ(run(tool, dir).status, 0);
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{
                                   "INDIV2.DAT", "KINUNDO.DAT", "MARR2.DAT"}));
    }
  }
}

// The recorded command line goes to the terminal escaped, and cut to a
// line: an undo file copied in from elsewhere cannot send a terminal
// sequence.
TEST(Journal, TheRecordedCommandLineIsEscapedAndCut) {
  const Start& s = bare_start();
  const struct {
    std::vector<std::string> args;
    std::string shown;
  } cases[] = {
      {{"-r1\x1b[7mX"}, "kinmark -r1\\x1b[7mX"},
      {std::vector<std::string>(40, "-a"),
       "kinmark -a -a -a -a -a -a -a -a -a -a -a -a -a -a -a -a ... (24 more "
       "switches)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.shown);
    ScratchDir dir;
    kintest::write_undo_files(dir, s.marr, s.files);
    ASSERT_EQ(run(kinmark(), dir, c.args).status, 0);
    const size_t n = changed_fields(s.files.indiv, dir.indiv());
    RunResult u = run(kinundo(), dir);
    EXPECT_EQ(u.status, 0) << u.err;
    EXPECT_EQ(u.out, undid(c.shown.c_str(), n));
  }
}

// The order that makes a crash safe, from the trace of a run: the new
// undo file's rename, then the directory's sync, then the first ID; and
// after a failed write, the earlier file's rename back, then the sync.
TEST_F(JournalTest, TheCallsComeInTheSafeOrder) {
  const Start& s = numbered_start();
  for (const char* tool : {kinmark(), kinclear()}) {
    SCOPED_TRACE(tool);
    const std::vector<std::string> calls = trace(tool, s, {});
    const size_t renamed =
        call_index(calls, "rename(\"KINUNDO.TMP\", \"KINUNDO.DAT\")");
    const size_t opened = call_index(calls, DIRECTORY_OPEN);
    const size_t synced = call_index(calls, "fsync(", opened);
    const size_t written = call_index(calls, "pwrite64(");
    ASSERT_LT(written, calls.size());
    EXPECT_LT(renamed, opened);
    EXPECT_LT(opened, synced);
    EXPECT_LT(synced, written);

    const std::vector<std::string> failed =
        trace(tool, s, {"pwrite64:error=EIO:when=1"});
    const size_t write = call_index(failed, "pwrite64(");
    const size_t back =
        call_index(failed, "rename(\"KINUNDO.OLD\", \"KINUNDO.DAT\")", write);
    const size_t reopened = call_index(failed, DIRECTORY_OPEN, back);
    ASSERT_LT(back, failed.size());
    EXPECT_LT(reopened, call_index(failed, "fsync(", reopened));
    EXPECT_LT(call_index(failed, "fsync(", reopened), failed.size());
  }
}

// A file system that cannot sync a directory on its own keeps its entries
// in step with the files: its EINVAL is no failure.
TEST_F(JournalTest, ADirectoryThatCannotBeSyncedIsNoFailure) {
  const Start& s = numbered_start();
  const Result done = fault_free(kinmark(), s);
  ScratchDir dir;
  kintest::write_undo_files(dir, s.marr, s.files);
  RunResult r = kintest::run_with_fault(strace(), kinmark(), ".",
                                        "fsync:error=EINVAL", dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_UNDO_FILES(dir, done.files);
}

// A Ctrl-C during a write that fails waits until the message is out: the
// user learns what to do before the tool ends.
TEST_F(JournalTest, TheMessageComesBeforeAStopSignalTakesEffect) {
  const Start& s = numbered_start();
  const Result marked = fault_free(kinmark(), s);
  const struct {
    const char* tool;
    Files before;
    std::string err;
  } cases[] = {
      {kinmark(), s.files, std::string(WRITE_FAILED) + AS_IT_WAS + "."},
      {kinclear(), s.files,
       "Error #5 trying to clear ID of RIN 1 of \"INDIV2.DAT\"!" +
           std::string(AS_IT_WAS) + "."},
      {kinundo(), marked.files, std::string(WRITE_FAILED) + AS_IT_WAS + "."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ScratchDir dir;
    kintest::write_undo_files(dir, s.marr, s.files);
    kintest::write_file(dir.file("INDIV2.DAT"), c.before.indiv);
    kintest::write_file(dir.file("KINUNDO.DAT"), c.before.undo);
    RunResult r =
        faulted(c.tool, {"pwrite64:error=EIO:signal=SIGINT:when=1"}, dir);
    EXPECT_EQ(r.status, -1) << "the signal ended the run";
    EXPECT_EQ(r.err, c.err);
    EXPECT_UNDO_FILES(dir, c.before);
  }
}

// kinclear accepts an INDIV2.DAT that ends right after its last ID field,
// as the genealogy application may write it; kinundo takes the run back.
TEST(Journal, KinundoTakesAFileThatEndsAfterTheLastIdField) {
  const Start& s = numbered_start();
  ScratchDir dir;
  kintest::write_undo_files(dir, s.marr, s.files);
  // The last record holds an ID, so that the run lists it.
  std::string cut = s.files.indiv.substr(0, s.files.indiv.size() - 2);
  cut.replace(cut.size() - kin::ID_LENGTH, 4, "LAST");
  kintest::write_file(dir.file("INDIV2.DAT"), cut);
  ASSERT_EQ(run(kinclear(), dir).status, 0);
  RunResult u = run(kinundo(), dir);
  EXPECT_EQ(u.status, 0) << u.err;
  EXPECT_EQ(kintest::bytes_difference(cut, dir.indiv()), "");
}

}  // namespace
