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
#include "tests/run_tool.h"
#include "tests/strace_run.h"
#include "tests/straced_test.h"
#include "tests/testdb.h"

namespace {

using kintest::Database;
using kintest::find_strace;
using kintest::run_with_fault;
using kintest::RunResult;
using kintest::ScratchDir;
using kintest::strace_unusable;
using kintest::with_first_changes;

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

class IoFaultTest : public kintest::StracedTest {};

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

  const unsigned count = static_cast<unsigned>(db.people.size());
  const std::string all = std::to_string(count);
  const struct {
    const char* name;
    const char* tool;
    const char* path;    // the only file whose calls fail
    std::string inject;  // strace's inject= expression
    const char* out;     // nullptr: as in the fault-free run
    std::string err;
    int status;
    unsigned written;  // leading changed ID fields that are those of the
                       // fault-free run (none once they are put back); all
                       // other bytes stay as they were
  } cases[] = {
      // The third open of INDIV2.DAT is the one for update, at the store,
      // after the one that holds the lock and the one that loads.
      {"kinmark store open", kinmark, "INDIV2.DAT",
       "openat:error=EACCES:when=3", nullptr,
       "Error #13 trying to open \"INDIV2.DAT\"!", 1, 0},
      // The first read takes the header and the first records.
      {"kinmark INDIV2.DAT read", kinmark, "INDIV2.DAT",
       "read:error=EIO:when=2", "Reading INDIV2.DAT.\n",
       "Error #5 trying to read \"INDIV2.DAT\"!", 1, 0},
      {"kinmark MARR2.DAT read", kinmark, "MARR2.DAT", "read:error=EIO:when=2",
       "Reading INDIV2.DAT.\nReading MARR2.DAT.\n",
       "Error #5 trying to read \"MARR2.DAT\"!", 1, 0},
      {"kinmark every write", kinmark, "INDIV2.DAT", "pwrite64:error=EIO",
       nullptr,
       "Error #5 trying to write \"INDIV2.DAT\"! INDIV2.DAT is as it was.", 1,
       0},
      // One write per changed ID field: the two before the failed one are
      // put back.
      {"kinmark third write", kinmark, "INDIV2.DAT",
       "pwrite64:error=ENOSPC:when=3", nullptr,
       "Error #28 trying to write \"INDIV2.DAT\"! INDIV2.DAT is as it was.", 1,
       0},
      // The writes that follow the third fail too: the first two fields
      // cannot be put back.
      {"kinmark writes from the third on", kinmark, "INDIV2.DAT",
       "pwrite64:error=EIO:when=3+", nullptr,
       "Error #5 trying to write \"INDIV2.DAT\"! Run kinundo to put back the "
       "IDs written so far.",
       1, 2},
      // Every field written and put back, but the device failed to keep
      // either: whether the old bytes stay is not known.
      {"kinmark sync", kinmark, "INDIV2.DAT", "fsync:error=EIO", nullptr,
       "Error #5 trying to write \"INDIV2.DAT\"! Run kinundo to put back the "
       "IDs written so far.",
       1, 0},
      // A sync that fails once: the put-back is synced.
      {"kinmark first sync", kinmark, "INDIV2.DAT", "fsync:error=EIO:when=1",
       nullptr,
       "Error #5 trying to write \"INDIV2.DAT\"! INDIV2.DAT is as it was.", 1,
       0},
      // The second close of INDIV2.DAT is the store's, after the sync: the
      // loading stream is closed first, the lock's handle last. The bytes
      // are on the device by then, and a failed close loses none of them.
      {"kinmark store close", kinmark, "INDIV2.DAT", "close:error=EIO:when=2",
       nullptr, "", 0, count},
      {"kinclear open", kinclear, "INDIV2.DAT", "openat:error=EACCES:when=1",
       "", "Error #13 trying to open \"INDIV2.DAT\" for writing!", 1, 0},
      {"kinclear header read", kinclear, "INDIV2.DAT", "read:error=EIO:when=1",
       "", "Error #5 trying to read the header of \"INDIV2.DAT\"!", 1, 0},
      // The header is read through the stream, the records in large
      // positioned reads.
      {"kinclear records read", kinclear, "INDIV2.DAT", "pread64:error=EIO", "",
       "Error #5 trying to read \"INDIV2.DAT\"!", 1, 0},
      {"kinclear every write", kinclear, "INDIV2.DAT", "pwrite64:error=EIO", "",
       "Error #5 trying to clear ID of RIN 1 of \"INDIV2.DAT\"! INDIV2.DAT is "
       "as it was.",
       1, 0},
      {"kinclear third write", kinclear, "INDIV2.DAT",
       "pwrite64:error=ENOSPC:when=3", "",
       "Error #28 trying to clear ID of RIN 3 of \"INDIV2.DAT\"! INDIV2.DAT is "
       "as it was.",
       1, 0},
      // The last write fails at once, not at a later close.
      {"kinclear last write", kinclear, "INDIV2.DAT",
       "pwrite64:error=ENOSPC:when=" + all, "",
       "Error #28 trying to clear ID of RIN " + all +
           " of \"INDIV2.DAT\"! INDIV2.DAT is as it was.",
       1, 0},
      // A failed sync is a failed write of the last field written.
      {"kinclear sync", kinclear, "INDIV2.DAT", "fsync:error=EIO:when=1", "",
       "Error #5 trying to clear ID of RIN " + all +
           " of \"INDIV2.DAT\"! INDIV2.DAT is as it was.",
       1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    dir.write_database(db);
    RunResult r =
        run_with_fault(strace(), c.tool, c.path, c.inject.c_str(), dir.path());
    const Reference& ref = c.tool == kinmark ? numbered : cleared;
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.out, c.out ? std::string(c.out) : ref.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(kintest::indiv_difference(
                  with_first_changes(indiv, ref.indiv, c.written), dir.indiv()),
              "")
        << "INDIV2.DAT is not as the message leaves it";
    EXPECT_EQ(kintest::marr_difference(marr, dir.marr()), "")
        << "MARR2.DAT changed";
  }
}

}  // namespace
