// Both tools under system-call fault injection: strace makes one call on one
// database file fail (-P limits the faults to that file) and the run must
// report it with the right message and exit status, and leave the file in a
// state the message accounts for.
//
// Where strace is missing, or the kernel refuses to let it trace, every test
// here is reported as skipped, never as passed.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "tests/family_gen.h"
#include "tests/testdb.h"

namespace {

using kintest::Database;
using kintest::RunResult;
using kintest::ScratchDir;

// The strace on the search path, or "" when there is none.
std::string find_strace() {
  const char* path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

// strace announces how it resolved a relative -P path on standard error, in
// a line of its own ahead of anything the tool writes there, beginning with
// the name strace was started under.
std::string without_strace_notes(const std::string& err) {
  std::string rest = err;
  const std::string note = "strace: Requested path ";
  for (;;) {
    size_t end = rest.find('\n');
    size_t at = rest.find(note);
    if (end == std::string::npos || at == std::string::npos || at > end) break;
    rest.erase(0, end + 1);
  }
  return rest;
}

// strace's options that hand the tool an environment in which it can run
// traced: LeakSanitizer, in a sanitizer build, refuses to run under ptrace.
std::vector<std::string> traced_environment() {
  const char* asan = getenv("ASAN_OPTIONS");
  std::string options = asan && *asan ? std::string(asan) + ":" : "";
  return {"-E", "ASAN_OPTIONS=" + options + "detect_leaks=0"};
}

// Runs `tool` in `dir` under strace, failing the calls `inject` names on
// the file `path` only.
RunResult run_with_fault(const std::string& strace, const char* tool,
                         const char* path, const char* inject,
                         const std::string& dir) {
  std::vector<std::string> args = traced_environment();
  args.insert(args.end(), {"-qqq", "-o", "/dev/null", "-P", path, "-e",
                           std::string("inject=") + inject, tool});
  RunResult r = kintest::run_tool(strace, args, dir);
  r.err = without_strace_notes(r.err);
  return r;
}

// Why the tests cannot run here, or "" when they can: strace must be there,
// be allowed to trace, and be able to make a call fail.
std::string strace_unusable() {
  std::string strace = find_strace();
  if (strace.empty()) return "strace is not installed";
  ScratchDir dir;
  kintest::write_file(dir.file("INDIV2.DAT"), " 0" + std::string(90, ' '));
  RunResult r = run_with_fault(strace, kintest::kinclear_binary(), "INDIV2.DAT",
                               "openat:error=EACCES:when=1", dir.path());
  const std::string expected =
      "Error #13 trying to open \"INDIV2.DAT\" for writing!";
  if (r.status == 1 && r.err == expected) return "";
  return "strace cannot trace or inject faults here (exit status " +
         std::to_string(r.status) + "): " + r.err;
}

// A family spread over many blocks of the stream buffer, so that a read can
// fail in the middle of the records of either file, and in which every
// individual holds a 10-byte ID, so that every write that lands shows.
Database big_family() {
  kintest::FamilyShape shape;
  shape.generations = 12;
  shape.max_individuals = 1500;
  shape.max_marriages = 1000;
  shape.single_percent = 0;
  shape.skip_mark_percent = 0;
  Database db = kintest::generate_family(shape, 5);
  for (size_t k = 0; k < db.people.size(); ++k) {
    char id[32];
    snprintf(id, sizeof id, "OLD%07u", static_cast<unsigned>(k + 1));
    db.people[k].id = id;
  }
  return db;
}

// `before` with the ID fields of RINs 1 to `rins` taken from `after`.
std::string with_first_ids(std::string before, const std::string& after,
                           unsigned rins) {
  for (unsigned rin = 1; rin <= rins; ++rin) {
    long at = kin::id_field_position(rin);
    before.replace(at, kin::ID_LENGTH, after, at, kin::ID_LENGTH);
  }
  return before;
}

class IoFaultTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    unusable_ = new std::string(strace_unusable());
    strace_ = new std::string(find_strace());
  }
  static void TearDownTestSuite() {
    delete unusable_;
    delete strace_;
  }
  void SetUp() override {
    if (!unusable_->empty()) GTEST_SKIP() << *unusable_;
  }

  static std::string* unusable_;
  static std::string* strace_;
};

std::string* IoFaultTest::unusable_ = nullptr;
std::string* IoFaultTest::strace_ = nullptr;

// What a fault-free run of the tool makes of the family: its standard
// output and the resulting INDIV2.DAT.
struct Reference {
  std::string out;
  std::string indiv;
};

Reference fault_free_run(const char* tool, const Database& db) {
  ScratchDir dir;
  dir.write_database(db);
  RunResult r = kintest::run_tool(tool, {}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return Reference{r.out, dir.indiv()};
}

TEST_F(IoFaultTest, FailedCallsAreReportedAndLeaveWhatTheMessageSays) {
  const Database db = big_family();
  const std::string indiv = kintest::indiv_file(db);
  const std::string marr = kintest::marr_file(db);
  // A read in the middle of the records needs files of several blocks.
  ASSERT_GT(indiv.size(), 4u * 4096);
  ASSERT_GT(marr.size(), 2u * 4096);

  const char* kinmark = kintest::kinmark_binary();
  const char* kinclear = kintest::kinclear_binary();
  const Reference numbered = fault_free_run(kinmark, db);
  const Reference cleared = fault_free_run(kinclear, db);
  ASSERT_NE(numbered.indiv, indiv);

  const struct {
    const char* name;
    const char* tool;
    const char* path;    // the only file whose calls fail
    const char* inject;  // strace's inject= expression
    const char* out;     // nullptr: as in the fault-free run
    std::string err;
    int status;
    unsigned written;  // leading RINs whose ID fields are those of the
                       // fault-free run; all other bytes stay as they were
  } cases[] = {
      // The second open of INDIV2.DAT is the one for update, at the store.
      {"kinmark store open", kinmark, "INDIV2.DAT",
       "openat:error=EACCES:when=2", nullptr,
       "Error #13 trying to open \"INDIV2.DAT\"!", 1, 0},
      // The first read takes the header and the first records.
      {"kinmark INDIV2.DAT read", kinmark, "INDIV2.DAT",
       "read:error=EIO:when=2", "Reading INDIV2.DAT.\n",
       "Error #5 trying to read \"INDIV2.DAT\"!", 1, 0},
      {"kinmark MARR2.DAT read", kinmark, "MARR2.DAT", "read:error=EIO:when=2",
       "Reading INDIV2.DAT.\nReading MARR2.DAT.\n",
       "Error #5 trying to read \"MARR2.DAT\"!", 1, 0},
      {"kinmark every write", kinmark, "INDIV2.DAT", "write:error=EIO", nullptr,
       "Error #5 trying to write \"INDIV2.DAT\"!", 1, 0},
      // One write per ID field: the IDs of RINs 1 and 2 are in the file.
      {"kinmark third write", kinmark, "INDIV2.DAT",
       "write:error=ENOSPC:when=3", nullptr,
       "Error #28 trying to write \"INDIV2.DAT\"!", 1, 2},
      {"kinclear open", kinclear, "INDIV2.DAT", "openat:error=EACCES:when=1",
       "", "Error #13 trying to open \"INDIV2.DAT\" for writing!", 1, 0},
      {"kinclear header read", kinclear, "INDIV2.DAT", "read:error=EIO:when=1",
       "", "Error #5 trying to read the header of \"INDIV2.DAT\"!", 1, 0},
      // The empty ID of RIN 1 reaches the file at the seek to RIN 2.
      {"kinclear every write", kinclear, "INDIV2.DAT", "write:error=EIO", "",
       "Error #5 trying to seek to RIN 2 of \"INDIV2.DAT\"!", 1, 0},
      {"kinclear third write", kinclear, "INDIV2.DAT",
       "write:error=ENOSPC:when=3", "",
       "Error #28 trying to seek to RIN 4 of \"INDIV2.DAT\"!", 1, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write_database(db);
    RunResult r =
        run_with_fault(*strace_, c.tool, c.path, c.inject, dir.path());
    const Reference& ref = c.tool == kinmark ? numbered : cleared;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out ? std::string(c.out) : ref.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_TRUE(dir.indiv() == with_first_ids(indiv, ref.indiv, c.written))
        << "INDIV2.DAT is not as the message leaves it";
    EXPECT_TRUE(dir.marr() == marr) << "MARR2.DAT changed";
  }
}

// How many write calls a fault-free run of `tool` makes on INDIV2.DAT of
// `db`: one per ID field, and two for a field that straddles a block of the
// stream's buffer.
unsigned writes_of_fault_free_run(const std::string& strace, const char* tool,
                                  const Database& db) {
  ScratchDir dir;
  dir.write_database(db);
  std::string trace = dir.path() + ".trace";
  std::vector<std::string> args = traced_environment();
  args.insert(args.end(), {"-qqq", "-o", trace, "-e", "trace=write", "-P",
                           "INDIV2.DAT", tool});
  RunResult r = kintest::run_tool(strace, args, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  std::string lines = kintest::read_file(trace);
  unlink(trace.c_str());
  unsigned writes = 0;
  for (size_t at = 0; (at = lines.find("write(", at)) != std::string::npos;
       ++at) {
    if (at == 0 || lines[at - 1] == '\n') ++writes;
  }
  return writes;
}

// The last empty ID sits in the stream's buffer until the close, so only
// the close can find that it never reached the file.
TEST_F(IoFaultTest, KinclearReportsTheLastWriteFailingAtTheClose) {
  const Database db = big_family();
  const unsigned count = static_cast<unsigned>(db.people.size());
  const std::string indiv = kintest::indiv_file(db);
  const char* kinclear = kintest::kinclear_binary();
  const Reference cleared = fault_free_run(kinclear, db);
  unsigned writes = writes_of_fault_free_run(*strace_, kinclear, db);
  ASSERT_GE(writes, count);

  ScratchDir dir;
  dir.write_database(db);
  std::string inject = "write:error=ENOSPC:when=" + std::to_string(writes);
  RunResult r = run_with_fault(*strace_, kinclear, "INDIV2.DAT", inject.c_str(),
                               dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error #28 trying to clear ID of RIN " +
                       std::to_string(count) + " of \"INDIV2.DAT\"!");
  // Everything but the last ID field as in the fault-free run; the last
  // one at most partly cleared, when it took two writes.
  const std::string after = dir.indiv();
  const long last = kin::id_field_position(count);
  ASSERT_EQ(after.size(), indiv.size());
  EXPECT_TRUE(after.compare(0, last, cleared.indiv, 0, last) == 0);
  EXPECT_TRUE(after.compare(last + kin::ID_LENGTH, std::string::npos, indiv,
                            last + kin::ID_LENGTH, std::string::npos) == 0);
  EXPECT_NE(after.substr(last, kin::ID_LENGTH),
            cleared.indiv.substr(last, kin::ID_LENGTH));
}

}  // namespace
