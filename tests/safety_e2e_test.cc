// The ordinary mistakes that must never cost a database: arguments given to
// kinclear, closed standard descriptors, names that are not regular files
// or that match several files, a file changed or used by another run while
// a tool works on it, and output or files that cannot be written. Each run
// is the real tool in a scratch directory, and each checks the messages,
// the exit status and every byte of both database files.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/expected_output.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"

namespace {

using kintest::HeldLock;
using kintest::HeldRun;
using kintest::read_file;
using kintest::run_tool;
using kintest::RunResult;
using kintest::RunSetup;
using kintest::ScratchDir;
using kintest::write_file;

const char IN_USE[] = "\"INDIV2.DAT\" is in use by another run!";
const char CHANGED[] =
    "\"INDIV2.DAT\" changed while the IDs were computed; nothing was "
    "written!";
std::string not_regular(const std::string& name) {
  return "\"" + name + "\" is not a regular file!";
}

// The bytes of both files of a database.
struct Files {
  std::string indiv;
  std::string marr;
};

Files sample_files() {
  return Files{kintest::indiv_file(kintest::sample_family()),
               kintest::marr_file(kintest::sample_family())};
}

void write_files(const ScratchDir& dir, const Files& files) {
  write_file(dir.file("INDIV2.DAT"), files.indiv);
  write_file(dir.file("MARR2.DAT"), files.marr);
}

// What a plain run of `tool` makes of the sample family.
struct Reference {
  std::string out;
  std::string indiv;
};

// The bytes that kinmark prints before the line of its descendant phase:
// the lines of the load and of the ancestor phase. Held at that line, it
// has read both files and stored nothing yet.
size_t before_descendant_phase(const std::string& out) {
  return out.find("Setting descendant IDs.");
}

Reference plain_run(const char* tool, const Files& files) {
  ScratchDir dir;
  write_files(dir, files);
  RunResult r = run_tool(tool, {}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return Reference{r.out, dir.indiv()};
}

#define EXPECT_FILES(dir, files)                                            \
  do {                                                                      \
    EXPECT_EQ(kintest::indiv_difference((files).indiv, (dir).indiv()), ""); \
    EXPECT_EQ(kintest::marr_difference((files).marr, (dir).marr()), "");    \
  } while (0)

const char* kinmark() { return kintest::kinmark_binary(); }
const char* kinclear() { return kintest::kinclear_binary(); }
const char* kinlist() { return kintest::kinlist_binary(); }

// A run that hangs is a failure, never a hung test suite.
RunSetup time_limited() {
  RunSetup setup;
  setup.time_limit_seconds = 10;
  return setup;
}

TEST(KinclearArguments, HelpAndVersionOpenNothingAndAnythingElseIsRefused) {
  const Files files = sample_files();
  // The usage text, as --help prints it, then as refusals do.
  {
    ScratchDir dir;
    RunResult help = run_tool(kinclear(), {"--help"}, dir.path());
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out, kintest::expected_help("kinclear", help.out));
  }
  const std::string KINCLEAR_USAGE = kintest::usage_text("kinclear");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, KINCLEAR_USAGE + "\n", ""},
      {{"--version"}, 0, "kinclear 1.1.0\n", ""},
      {{"-?"}, 1, "", KINCLEAR_USAGE},
      {{"/path/to/other/db"}, 1, "", KINCLEAR_USAGE},
      {{"INDIV2.DAT"}, 1, "", KINCLEAR_USAGE},
      {{"-r5"}, 1, "", KINCLEAR_USAGE},  // a kinmark switch
      {{"--HELP"}, 1, "", KINCLEAR_USAGE},
      {{"--help", "now"}, 1, "", KINCLEAR_USAGE},
      {{""}, 1, "", KINCLEAR_USAGE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args[0]);
    ScratchDir dir;
    write_files(dir, files);
    // Held by the test: a run that opened the database before it looked at
    // its arguments would stop with the message that it is in use.
    RunResult r;
    {
      HeldLock held(dir.file("INDIV2.DAT"), true);
      ASSERT_TRUE(held.taken());
      r = run_tool(kinclear(), c.args, dir.path());
    }
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FILES(dir, files);
  }
}

// With a standard descriptor closed, the database would be opened as that
// descriptor, and what the tool prints would land in it. Each tool, with
// each of the three closed, does what it does with all three open: a run
// that works ends as it always does, and one that fails (the last case of
// each tool) leaves both files as they were.
TEST(ClosedStandardDescriptors, NeverCarryOutputIntoTheDatabase) {
  const Files files = sample_files();
  // Cut as a failed copy cuts it: the header counts more than the file
  // holds.
  const Files cut{files.indiv.substr(0, 1000), files.marr};
  const Reference numbered = plain_run(kinmark(), files);
  const Reference cleared = plain_run(kinclear(), files);
  const Reference listed = plain_run(kinlist(), files);
  const int lost = kintest::missing_stream_write_error();
  struct Case {
    const char* tool;
    int closed;
    std::vector<std::string> args;
    const Files* before;
    int status;
    std::string out;  // what standard output shows, when it is open
    std::string err;
    std::string indiv;  // afterwards
  } cases[] = {
      {kinmark(), 0, {}, &files, 0, numbered.out, "", numbered.indiv},
      {kinmark(), 1, {}, &files, 0, "", "", numbered.indiv},
      {kinmark(),
       2,
       {"-r99"},
       &files,
       1,
       "Reading INDIV2.DAT.\nReading MARR2.DAT.\n",
       "",
       files.indiv},
      {kinclear(), 0, {}, &files, 0, "", "", cleared.indiv},
      {kinclear(), 1, {}, &files, 0, "", "", cleared.indiv},
      {kinclear(), 2, {}, &cut, 1, "", "", cut.indiv},
      {kinlist(), 0, {}, &files, 0, listed.out, "", files.indiv},
      // Where a missing stream stays missing (Windows), the listing cannot
      // be written, and kinlist says so.
      {kinlist(),
       1,
       {},
       &files,
       lost == 0 ? 0 : 1,
       "",
       lost == 0
           ? ""
           : "Error #" + std::to_string(lost) + " trying to write the listing!",
       files.indiv},
      {kinlist(), 2, {}, &cut, 1, "", "", cut.indiv},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " with descriptor " +
                 std::to_string(c.closed) + " closed");
    ScratchDir dir;
    write_files(dir, *c.before);
    RunSetup setup = time_limited();
    setup.closed_descriptor = c.closed;
    RunResult r = run_tool(c.tool, c.args, dir.path(), setup);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FILES(dir, (Files{c.indiv, c.before->marr}));
  }
}

// What stands under a database name in place of a regular file.
enum Kind { DIRECTORY, FIFO, LINK_TO_DEVICE, SOCKET, LINK_TO_FIFO };

bool make_odd_file(const std::string& path, Kind kind) {
  std::error_code error;
  switch (kind) {
    case DIRECTORY:
      return std::filesystem::create_directory(path, error);
    case FIFO:
      return kintest::make_fifo(path);
    case LINK_TO_DEVICE:
      std::filesystem::create_symlink("/dev/zero", path, error);
      return !error;
    case SOCKET:
      return kintest::make_socket(path);
    case LINK_TO_FIFO:
      std::filesystem::create_symlink(path + ".fifo", path, error);
      return kintest::make_fifo(path + ".fifo") && !error;
  }
  return false;
}

TEST(OnlyRegularFiles, AnythingElseIsRefusedWithoutWaiting) {
  const Files files = sample_files();
  const struct {
    const char* what;
    Kind kind;
  } kinds[] = {
      {"a directory", DIRECTORY},
      {"a FIFO", FIFO},
      {"a link to /dev/zero", LINK_TO_DEVICE},
      {"a socket", SOCKET},
      {"a link to a FIFO", LINK_TO_FIFO},
  };
  // A directory can stand in place of a file everywhere; the rest only
  // where the system has them.
  const char* special = kintest::special_files_unavailable();
  const struct {
    const char* tool;
    const char* name;  // the file that is not regular
    std::string out;
  } runs[] = {
      {kinmark(), "INDIV2.DAT", ""},
      {kinmark(), "MARR2.DAT", "Reading INDIV2.DAT.\nReading MARR2.DAT.\n"},
      {kinclear(), "INDIV2.DAT", ""},
      {kinlist(), "INDIV2.DAT", ""},
  };
  for (const auto& kind : kinds) {
    if (kind.kind != DIRECTORY && special != nullptr) continue;
    for (const auto& run : runs) {
      SCOPED_TRACE(std::string(run.tool) + ", " + run.name + " is " +
                   kind.what);
      ScratchDir dir;
      write_files(dir, files);
      const std::string odd = dir.file(run.name);
      ASSERT_EQ(std::remove(odd.c_str()), 0);
      ASSERT_TRUE(make_odd_file(odd, kind.kind));
      RunResult r = run_tool(run.tool, {}, dir.path(), time_limited());
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, run.out);
      EXPECT_EQ(r.err, not_regular(run.name));
      const bool odd_is_indiv = std::string(run.name) == "INDIV2.DAT";
      if (odd_is_indiv) {
        EXPECT_EQ(kintest::marr_difference(files.marr, dir.marr()), "");
      } else {
        EXPECT_EQ(kintest::indiv_difference(files.indiv, dir.indiv()), "");
      }
    }
  }
  if (special != nullptr) {
    GTEST_SKIP() << "only a directory was tried: " << special;
  }
}

TEST(OnlyRegularFiles, LinksToRegularFilesAreFollowed) {
  if (const char* why = kintest::symlinks_unavailable()) GTEST_SKIP() << why;
  const Files files = sample_files();
  const Reference numbered = plain_run(kinmark(), files);
  const Reference cleared = plain_run(kinclear(), files);
  for (const Reference* ref : {&numbered, &cleared}) {
    const char* tool = ref == &numbered ? kinmark() : kinclear();
    SCOPED_TRACE(tool);
    ScratchDir dir;
    write_file(dir.file("kept.dat"), files.indiv);
    write_file(dir.file("MARR2.DAT"), files.marr);
    std::filesystem::create_symlink("kept.dat", dir.file("INDIV2.DAT"));
    RunResult r = run_tool(tool, {}, dir.path(), time_limited());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, ref->out);
    EXPECT_EQ(
        kintest::indiv_difference(ref->indiv, read_file(dir.file("kept.dat"))),
        "");
  }
}

// The names in `dir` that match `name` without regard to case, in the
// order in which the directory lists them.
std::string case_matches(const ScratchDir& dir, const char* name) {
  auto upper = [](char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  };
  std::string list;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    const std::string entry_name = entry.path().filename().string();
    std::string a = entry_name, b = name;
    for (char& c : a) c = upper(c);
    for (char& c : b) c = upper(c);
    if (a != b) continue;
    list += (list.empty() ? "" : ", ") + entry_name;
  }
  return list;
}

TEST(AmbiguousNames, SeveralCaseMatchesAreNamedAndNoneIsTaken) {
  {
    ScratchDir probe;
    if (kintest::names_ignore_case(probe)) {
      GTEST_SKIP() << "names here match without regard to case, so no two "
                      "entries can differ in case alone";
    }
  }
  const Files files = sample_files();
  const struct {
    const char* tool;
    const char* name;
    std::vector<const char*> matches;  // in place of the exact name
    std::string out;
  } cases[] = {
      {kinmark(), "INDIV2.DAT", {"indiv2.dat", "Indiv2.Dat"}, ""},
      {kinmark(),
       "MARR2.DAT",
       {"marr2.dat", "Marr2.Dat", "mARR2.dAT"},
       "Reading INDIV2.DAT.\nReading MARR2.DAT.\n"},
      {kinclear(), "INDIV2.DAT", {"indiv2.dat", "Indiv2.Dat"}, ""},
      {kinlist(), "INDIV2.DAT", {"indiv2.dat", "INDIV2.dat"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + ", " + c.name);
    ScratchDir dir;
    write_files(dir, files);
    const std::string exact = dir.file(c.name);
    const std::string bytes = read_file(exact);
    ASSERT_EQ(std::remove(exact.c_str()), 0);
    for (const char* m : c.matches) write_file(dir.file(m), bytes);
    RunResult r = run_tool(c.tool, {}, dir.path(), time_limited());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, std::string("\"") + c.name +
                         "\" is ambiguous: " + case_matches(dir, c.name) + "!");
    for (const char* m : c.matches) {
      EXPECT_EQ(c.name == std::string("MARR2.DAT")
                    ? kintest::marr_difference(bytes, read_file(dir.file(m)))
                    : kintest::indiv_difference(bytes, read_file(dir.file(m))),
                "")
          << m;
    }
    const std::string other = c.name == std::string("MARR2.DAT")
                                  ? dir.file("INDIV2.DAT")
                                  : dir.file("MARR2.DAT");
    EXPECT_EQ(other == dir.file("MARR2.DAT")
                  ? kintest::marr_difference(files.marr, read_file(other))
                  : kintest::indiv_difference(files.indiv, read_file(other)),
              "");
  }
}

// The exact name is taken even when it leads nowhere: the user named that
// file, and its own error says what is wrong with it.
TEST(AmbiguousNames, ADanglingExactNameWinsOverACaseMatch) {
  if (const char* why = kintest::symlinks_unavailable()) GTEST_SKIP() << why;
  const Files files = sample_files();
  const struct {
    const char* tool;
    std::string out;
    std::string err;
  } cases[] = {
      {kinmark(), "Reading INDIV2.DAT.\n",
       "Error #2 trying to open \"INDIV2.DAT\"!"},
      {kinclear(), "", "Error #2 trying to open \"INDIV2.DAT\" for writing!"},
      {kinlist(), "", "Error #2 trying to open \"INDIV2.DAT\"!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ScratchDir dir;
    write_file(dir.file("indiv2.dat"), files.indiv);
    write_file(dir.file("MARR2.DAT"), files.marr);
    std::filesystem::create_symlink("gone.dat", dir.file("INDIV2.DAT"));
    RunResult r = run_tool(c.tool, {}, dir.path(), time_limited());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(kintest::indiv_difference(files.indiv,
                                        read_file(dir.file("indiv2.dat"))),
              "");
    EXPECT_EQ(kintest::marr_difference(files.marr, dir.marr()), "");
  }
}

TEST(ChangedWhileComputed, TheStoreWritesNothingIntoAnotherFile) {
  // Where the system cannot show which call a process waits in, kinmark
  // cannot be held between its load and its store.
  if (const char* why = kintest::held_runs_unavailable()) GTEST_SKIP() << why;
  const Files files = sample_files();
  const Reference numbered = plain_run(kinmark(), files);
  const std::string record(92, 'R');
  const struct {
    const char* what;
    void (*change)(const ScratchDir&, const std::string& bytes);
    std::string after;  // INDIV2.DAT as the change leaves it
  } cases[] = {
      {"cut to 1000 bytes",
       [](const ScratchDir& dir, const std::string& bytes) {
         std::filesystem::resize_file(dir.file("INDIV2.DAT"), 1000);
         (void)bytes;
       },
       files.indiv.substr(0, 1000)},
      {"a record added",
       [](const ScratchDir& dir, const std::string& bytes) {
         write_file(dir.file("INDIV2.DAT"), bytes);
       },
       files.indiv + record},
      // The same length and the same file, rewritten in place: only its
      // change time shows it. (A moment first, so that the clock the file
      // system keeps that time by has moved on since the load.)
      {"rewritten in place at the same length",
       [](const ScratchDir& dir, const std::string& bytes) {
         std::this_thread::sleep_for(std::chrono::milliseconds(30));
         write_file(dir.file("INDIV2.DAT"), bytes);
       },
       [&files] {
         std::string b = files.indiv;
         b[2 * 92 + 5] ^= 0x20;  // a byte of RIN 2 outside its ID
         return b;
       }()},
      // The same bytes, but a new file: its records may be other people.
      {"replaced by a copy",
       [](const ScratchDir& dir, const std::string& bytes) {
         write_file(dir.file("copy"), bytes);
         ASSERT_EQ(
             rename(dir.file("copy").c_str(), dir.file("INDIV2.DAT").c_str()),
             0);
       },
       files.indiv},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    write_files(dir, files);
    HeldRun run(kinmark(), {}, dir.path(),
                before_descendant_phase(numbered.out));
    ASSERT_TRUE(run.wait_until_held());
    c.change(dir, c.after);
    RunResult r = run.finish();
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, numbered.out);
    EXPECT_EQ(r.err, CHANGED);
    EXPECT_FILES(dir, (Files{c.after, files.marr}));
  }
}

TEST(TwoRunsAtOnce, ARunThatWouldWriteAlongsideIsRefused) {
  // Where the system cannot show which call a process waits in, kinmark
  // cannot be held between its load and its store.
  if (const char* why = kintest::held_runs_unavailable()) GTEST_SKIP() << why;
  const Files files = sample_files();
  const Reference numbered = plain_run(kinmark(), files);
  ScratchDir dir;
  write_files(dir, files);
  HeldRun run(kinmark(), {}, dir.path(), before_descendant_phase(numbered.out));
  ASSERT_TRUE(run.wait_until_held());
  const struct {
    const char* tool;
    std::vector<std::string> args;
  } others[] = {
      {kinclear(), {}},
      {kinmark(), {"-r2"}},  // another base
      {kinlist(), {}},       // would list IDs about to change
  };
  for (const auto& other : others) {
    SCOPED_TRACE(other.tool);
    RunResult r = run_tool(other.tool, other.args, dir.path(), time_limited());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, IN_USE);
    EXPECT_FILES(dir, files);
  }
  RunResult r = run.finish();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, numbered.out);
  EXPECT_FILES(dir, (Files{numbered.indiv, files.marr}));
}

// The lock as another program that honours it would hold it.
TEST(TwoRunsAtOnce, ReadersShareTheLockAndWritersNeedItAlone) {
  const Files files = sample_files();
  const Reference listed = plain_run(kinlist(), files);
  for (bool exclusive : {true, false}) {
    SCOPED_TRACE(exclusive ? "held exclusive" : "held shared");
    ScratchDir dir;
    write_files(dir, files);
    HeldLock held(dir.file("INDIV2.DAT"), exclusive);
    ASSERT_TRUE(held.taken());
    for (const char* tool : {kinmark(), kinclear(), kinlist()}) {
      SCOPED_TRACE(tool);
      RunResult r = run_tool(tool, {}, dir.path(), time_limited());
      if (tool == kinlist() && !exclusive) {
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.out, listed.out);
        EXPECT_EQ(r.err, "");
      } else {
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, IN_USE);
      }
      EXPECT_FILES(dir, files);
    }
  }
}

// On Windows a program may hold a file open so that no other can open it,
// as the genealogy application may: each tool then stops at its open with
// error number 13, and nothing changes.
TEST(HeldOpenElsewhere, EachToolStopsWithError13) {
  if (const char* why = kintest::HeldOpen::unavailable()) GTEST_SKIP() << why;
  const Files files = sample_files();
  const struct {
    const char* tool;
    std::string out;
    std::string err;
  } cases[] = {
      {kinmark(), "Reading INDIV2.DAT.\n",
       "Error #13 trying to open \"INDIV2.DAT\"!"},
      {kinclear(), "", "Error #13 trying to open \"INDIV2.DAT\" for writing!"},
      {kinlist(), "", "Error #13 trying to open \"INDIV2.DAT\"!"},
      {kintest::kinundo_binary(), "",
       "Error #13 trying to open \"INDIV2.DAT\"!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ScratchDir dir;
    write_files(dir, files);
    // Something for kinundo to undo; the other tools leave it alone.
    ASSERT_EQ(run_tool(kinmark(), {"-r2"}, dir.path()).status, 0);
    const Files before{dir.indiv(), dir.marr()};
    const std::string undo = read_file(dir.file("KINUNDO.DAT"));
    RunResult r;
    {
      kintest::HeldOpen held(dir.file("INDIV2.DAT"));
      ASSERT_TRUE(held.held());
      r = run_tool(c.tool, {}, dir.path(), time_limited());
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FILES(dir, before);
    EXPECT_TRUE(read_file(dir.file("KINUNDO.DAT")) == undo);
  }
}

TEST(UnwritableOutput, AListingThatCannotBeWrittenIsReported) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const Files files = sample_files();
  const Reference numbered = plain_run(kinmark(), files);
  ScratchDir dir;
  write_files(dir, files);
  RunSetup full = time_limited();
  full.stdout_path = "/dev/full";
  RunResult r = run_tool(kinlist(), {}, dir.path(), full);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error #28 trying to write the listing!");
  EXPECT_FILES(dir, files);

  // kinmark's progress lines are only a courtesy: the run goes on.
  r = run_tool(kinmark(), {}, dir.path(), full);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_FILES(dir, (Files{numbered.indiv, files.marr}));
}

// A user who saves the help or the version must not find an empty file
// and a run that says it succeeded. kinlist words every failed write of its
// output alike.
TEST(UnwritableOutput, AHelpOrVersionThatCannotBeWrittenIsReported) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  const struct {
    const char* tool;
    const char* option;
    const char* err;
  } cases[] = {
      {kinclear(), "--help", "Error #28 trying to write the help text!"},
      {kinclear(), "--version", "Error #28 trying to write the version!"},
      {kintest::kinundo_binary(), "--help",
       "Error #28 trying to write the help text!"},
      {kintest::kinundo_binary(), "--version",
       "Error #28 trying to write the version!"},
      {kinlist(), "--help", "Error #28 trying to write the listing!"},
      {kinlist(), "--version", "Error #28 trying to write the listing!"},
  };
  const Files files = sample_files();
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.tool) + " " + c.option);
    ScratchDir dir;
    write_files(dir, files);
    RunSetup full = time_limited();
    full.stdout_path = "/dev/full";
    RunResult r = run_tool(c.tool, {c.option}, dir.path(), full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FILES(dir, files);
    EXPECT_EQ(dir.entries().size(), 2u);
  }
}

// `indiv` with the ID fields of RINs `first` to `last` set to zero bytes.
std::string without_ids(std::string indiv, unsigned first, unsigned last) {
  for (unsigned rin = first; rin <= last; ++rin) {
    indiv.replace(rin * 92 + 80, 10, 10, '\0');
  }
  return indiv;
}

// A write past the file-size limit fails with EFBIG (27) and is reported
// like any failed write, instead of killing the tool half-way. Only ID
// fields beyond the limit differ from what the run writes, so that its
// first write to INDIV2.DAT already fails.
TEST(UnwritableOutput, AFileSizeLimitIsAnErrorNotTheEnd) {
  if (const char* why = kintest::file_size_limit_unavailable()) {
    GTEST_SKIP() << why;
  }
  const Files files = sample_files();
  const Reference numbered = plain_run(kinmark(), files);
  const unsigned count = static_cast<unsigned>(files.indiv.size() / 92 - 1);
  ASSERT_GT(count, 11u);
  // The listing of a numbered family is long enough to pass a limit of 100.
  const Reference listed =
      plain_run(kinlist(), Files{numbered.indiv, files.marr});
  ASSERT_GT(listed.out.size(), 100u);
  const struct {
    const char* tool;
    std::string indiv;
    long long limit;  // bytes; the ID field of RIN 11 is the first beyond 1024
    bool listing_to_file;
    std::string out;
    std::string err;
  } cases[] = {
      {kinmark(), without_ids(numbered.indiv, 11, count), 1024, false,
       numbered.out,
       "Error #27 trying to write \"INDIV2.DAT\"! INDIV2.DAT is as it was."},
      {kinclear(), without_ids(numbered.indiv, 1, 10), 1024, false, "",
       "Error #27 trying to clear ID of RIN 11 of \"INDIV2.DAT\"! INDIV2.DAT "
       "is as it was."},
      {kinlist(), numbered.indiv, 100, true, "",
       "Error #27 trying to write the listing!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tool);
    ScratchDir dir;
    const Files before{c.indiv, files.marr};
    write_files(dir, before);
    RunSetup setup = time_limited();
    setup.file_size_limit = c.limit;
    if (c.listing_to_file) setup.stdout_path = dir.path() + ".listing";
    RunResult r = run_tool(c.tool, {}, dir.path(), setup);
    if (c.listing_to_file) {
      EXPECT_EQ(kintest::bytes_difference(listed.out.substr(0, c.limit),
                                          read_file(setup.stdout_path)),
                "");
      std::remove(setup.stdout_path.c_str());
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_FILES(dir, before);
  }
}

}  // namespace
