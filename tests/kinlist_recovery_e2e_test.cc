// kinlist among the files that a writing run leaves when it is stopped
// between putting its undo file in place and finishing: every view that
// reads the record of the last run reads the one that completing the
// recovery keeps, as kinundo then acts on it, while kinlist itself renames,
// removes and writes nothing. The stopped states are put together from the
// files of real runs, as a kill at each step leaves them.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "familydb/layout.h"
#include "tests/read_only_run.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"
#include "tests/undo_files.h"

namespace {

using kintest::MISSING;
using kintest::run_kinlist;
using kintest::RunResult;
using kintest::ScratchDir;
using kintest::with_first_changes;
using Files = kintest::UndoFiles;
using kintest::write_undo_files;

const char DAMAGED[] = "KINUNDO\x1a";

// The runs the stopped states are made of, on the sample family: the
// first a kinmark -r5 -a, whose IDs read wrongly in any other scheme, so
// that every view shows which record it read; after it, the run that is
// stopped, a kinmark -m5 that gives most of the family other IDs, or a
// kinclear.
struct Runs {
  std::string marr;
  Files bare;  // before any run
  Files first;
  Files marked;
  Files cleared;
};

Files after_run(const std::string& marr, const Files& before, const char* tool,
                const std::vector<std::string>& args) {
  ScratchDir dir;
  write_undo_files(dir, marr, before);
  RunResult r = kintest::run_tool(tool, args, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return kintest::undo_files_of(dir);
}

const Runs& runs() {
  static const Runs* made = [] {
    ScratchDir dir;
    dir.write_database(kintest::sample_family());
    Runs* r = new Runs;
    r->marr = dir.marr();
    r->bare = kintest::undo_files_of(dir);
    r->first =
        after_run(r->marr, r->bare, kintest::kinmark_binary(), {"-r5", "-a"});
    r->marked =
        after_run(r->marr, r->first, kintest::kinmark_binary(), {"-m5"});
    r->cleared = after_run(r->marr, r->first, kintest::kinclear_binary(), {});
    return r;
  }();
  return *made;
}

std::string first_line(const std::string& text) {
  return text.substr(0, text.find('\n') + 1);
}

std::string after_first_line(const std::string& text) {
  return text.substr(text.find('\n') + 1);
}

std::string from_earlier(const std::string& command) {
  return "last writing run: " + command +
         ", as KINUNDO.OLD records it (the run after it was stopped before "
         "it wrote)\n";
}

std::string from_current(const std::string& command) {
  return "last writing run: " + command + ", as KINUNDO.DAT records it\n";
}

// Each stopped state beside what completing its recovery leaves: every
// view reads the two alike, but for the first line of --changes, and
// kinundo and kinundo --redo do the same in both.
TEST(KinlistRecovery, EveryViewReadsTheRecordTheRecoveryKeeps) {
  const Runs& r = runs();
  const std::string first_part =
      with_first_changes(r.first.indiv, r.marked.indiv, 2);
  const std::string cleared_part =
      with_first_changes(r.first.indiv, r.cleared.indiv, 2);
  const std::string bare_part =
      with_first_changes(r.bare.indiv, r.first.indiv, 2);
  const struct {
    const char* what;
    Files stopped;
    Files recovered;     // KINUNDO.OLD gone
    std::string header;  // of --changes; "" where there is no record
  } cases[] = {
      {"kinmark stopped before its first ID",
       {r.first.indiv, r.marked.undo, r.first.undo},
       {r.first.indiv, r.first.undo},
       from_earlier("kinmark -r5 -a")},
      {"kinclear stopped before its first ID",
       {r.first.indiv, r.cleared.undo, r.first.undo},
       {r.first.indiv, r.first.undo},
       from_earlier("kinmark -r5 -a")},
      // Where the file system has no second names, the earlier file is
      // renamed aside, and the run's own takes its name by a second rename.
      {"stopped between its two renames",
       {r.first.indiv, MISSING, r.first.undo},
       {r.first.indiv, r.first.undo},
       from_earlier("kinmark -r5 -a")},
      {"stopped before its own undo file took the name",
       {r.first.indiv, r.first.undo, r.first.undo},
       {r.first.indiv, r.first.undo},
       from_current("kinmark -r5 -a")},
      {"kinmark stopped half-way",
       {first_part, r.marked.undo, r.first.undo},
       {first_part, r.marked.undo},
       from_current("kinmark -m5")},
      {"kinclear stopped half-way",
       {cleared_part, r.cleared.undo, r.first.undo},
       {cleared_part, r.cleared.undo},
       from_current("kinclear")},
      {"stopped after its last ID",
       {r.marked.indiv, r.marked.undo, r.first.undo},
       {r.marked.indiv, r.marked.undo},
       from_current("kinmark -m5")},
      // The earlier file goes unread where the recovery removes it.
      {"stopped after its last ID, the earlier file damaged",
       {r.marked.indiv, r.marked.undo, DAMAGED},
       {r.marked.indiv, r.marked.undo},
       from_current("kinmark -m5")},
      // An empty KINUNDO.OLD says that there was no undo file before.
      {"the first run stopped before its first ID",
       {r.bare.indiv, r.first.undo, ""},
       {r.bare.indiv},
       ""},
      {"the first run stopped before its own undo file took the name",
       {r.bare.indiv, MISSING, ""},
       {r.bare.indiv},
       ""},
      {"the first run stopped half-way",
       {bare_part, r.first.undo, ""},
       {bare_part, r.first.undo},
       from_current("kinmark -r5 -a")},
  };
  const std::vector<std::vector<std::string>> views = {
      {},
      {"--changes"},
      {"--changes", "--explain", "--relation", "--order=id"},
      {"--changes", "--csv"},
      {"--explain"},
      {"--relation"},
      {"--tree"},
      {"--order=id"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir stopped, recovered;
    write_undo_files(stopped, r.marr, c.stopped);
    write_undo_files(recovered, r.marr, c.recovered);
    for (const std::vector<std::string>& view : views) {
      std::string shown = "kinlist";
      for (const std::string& arg : view) shown += " " + arg;
      SCOPED_TRACE(shown);
      const RunResult got = run_kinlist(stopped, view);
      const RunResult want = run_kinlist(recovered, view);
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.err, want.err);
      const bool headed =
          !view.empty() && view[0] == "--changes" && view.back() != "--csv";
      if (!headed) {
        EXPECT_EQ(got.out, want.out);
        continue;
      }
      if (c.header.empty()) {
        EXPECT_EQ(got.status, 1);
        EXPECT_EQ(got.out, "");
        EXPECT_EQ(got.err, "No changes to show: there is no KINUNDO.DAT.");
        continue;
      }
      EXPECT_EQ(got.status, 0) << got.err;
      EXPECT_EQ(first_line(got.out), c.header);
      EXPECT_EQ(after_first_line(got.out), after_first_line(want.out));
    }
    // kinundo completes the recovery and then acts on the record that
    // kinlist read.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"--redo"}}) {
      SCOPED_TRACE(args.empty() ? "kinundo" : "kinundo --redo");
      ScratchDir undo_stopped, undo_recovered;
      write_undo_files(undo_stopped, r.marr, c.stopped);
      write_undo_files(undo_recovered, r.marr, c.recovered);
      const RunResult got = kintest::run_tool(kintest::kinundo_binary(), args,
                                              undo_stopped.path());
      const RunResult want = kintest::run_tool(kintest::kinundo_binary(), args,
                                               undo_recovered.path());
      EXPECT_EQ(got.status, want.status);
      EXPECT_EQ(got.out, want.out);
      EXPECT_EQ(got.err, want.err);
      EXPECT_EQ(undo_stopped.entries(), undo_recovered.entries());
      EXPECT_UNDO_FILES(undo_stopped, kintest::undo_files_of(undo_recovered));
    }
  }
}

// The views that read the record refuse a name of the journal that holds
// no regular file, and an earlier file that is damaged where the recovery
// would put it back; the plain listing reads none of them.
TEST(KinlistRecovery, AnUnreadableRecordIsRefused) {
  const Runs& r = runs();
  const Files stopped{r.first.indiv, r.marked.undo, r.first.undo};
  // Each puts something in place of the file or the absence under `path`;
  // false where this system cannot.
  const struct {
    const char* name;
    const char* what;
    bool (*make)(const std::string& path);
    std::string err;
  } cases[] = {
      {"KINUNDO.OLD", "a directory with a file in it",
       [](const std::string& path) {
         std::error_code e;
         std::filesystem::remove(path, e);
         std::filesystem::create_directory(path, e);
         kintest::write_file(path + "/inside", "x");
         return !e;
       },
       "\"KINUNDO.OLD\" is not a regular file!"},
      {"KINUNDO.OLD", "a FIFO",
       [](const std::string& path) {
         std::error_code e;
         std::filesystem::remove(path, e);
         return kintest::special_files_unavailable() == nullptr &&
                kintest::make_fifo(path);
       },
       "\"KINUNDO.OLD\" is not a regular file!"},
      {"KINUNDO.OLD", "a link to the earlier file",
       [](const std::string& path) {
         std::error_code e;
         std::filesystem::rename(path, path + ".target", e);
         std::filesystem::create_symlink(path + ".target", path, e);
         return !e;
       },
       "\"KINUNDO.OLD\" is not a regular file!"},
      {"KINUNDO.TMP", "a directory",
       [](const std::string& path) {
         std::error_code e;
         return std::filesystem::create_directory(path, e);
       },
       "\"KINUNDO.TMP\" is not a regular file!"},
      {"KINUNDO.OLD", "damaged",
       [](const std::string& path) {
         kintest::write_file(path, DAMAGED);
         return true;
       },
       "\"KINUNDO.OLD\" is damaged: it is not an undo file of these tools!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + ", " + c.what);
    ScratchDir dir;
    write_undo_files(dir, r.marr, stopped);
    if (!c.make(dir.file(c.name))) continue;
    for (const char* view : {"--changes", "--explain", "--tree"}) {
      SCOPED_TRACE(view);
      RunResult got = run_kinlist(dir, {view});
      EXPECT_EQ(got.status, 1);
      EXPECT_EQ(got.out, "");
      EXPECT_EQ(got.err, c.err);
    }
    RunResult plain = run_kinlist(dir, {});
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(plain.err, "");
  }
}

}  // namespace
