// The numbering as a user sees it: the IDs that kinmark writes into
// INDIV2.DAT for whole families, and its progress lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"

namespace kintest {
namespace {

const char kReading[] = "Reading INDIV2.DAT.\nReading MARR2.DAT.\n";
const char kAncestors[] = "Setting ancestor IDs.\n";
const char kWriting[] = "\nWriting INDIV2.DAT.\n";
const char kUnchanged[] = "<unchanged>";

std::string progress(bool ancestors, int dots) {
  std::string out = kReading;
  if (ancestors) out += kAncestors;
  if (dots > 0) out += "Setting descendant IDs." + std::string(dots, '.');
  return out + kWriting;
}

// Runs kinmark with `args` on `db` and checks the whole outcome: exit status
// 0, nothing on standard error, `out` on standard output, MARR2.DAT as it
// was, and INDIV2.DAT byte for byte as `db` with the IDs `ids` (RIN 1 first;
// kUnchanged keeps the ID that `db` gives).
void expect_run(const Database& db, const std::vector<std::string>& args,
                const std::vector<std::string>& ids, const std::string& out) {
  std::string what = "kinmark";
  for (const std::string& arg : args) what += " " + arg;
  SCOPED_TRACE(what);
  ASSERT_EQ(ids.size(), db.people.size());
  ScratchDir dir;
  dir.write_database(db);
  std::string before = dir.indiv();
  RunResult r = run_tool(kinmark_binary(), args, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, out);

  Database expected = db;
  for (size_t k = 0; k < ids.size(); ++k) {
    if (ids[k] != kUnchanged) expected.people[k].id = ids[k];
  }
  std::string after = dir.indiv();
  for (unsigned rin = 1; rin <= ids.size(); ++rin) {
    EXPECT_EQ(id_of(after, rin), id_of(indiv_file(expected), rin))
        << "RIN " << rin;
  }
  EXPECT_TRUE(same_outside_ids(before, after, db.people.size()));
  EXPECT_EQ(kintest::indiv_difference(indiv_file(expected), after), "");
  EXPECT_EQ(kintest::marr_difference(marr_file(db), dir.marr()), "");
}

TEST(NumberingWorkedExample, FourCommandLines) {
  const std::string U = kUnchanged;
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> ids;  // RIN 1 to 13
    bool ancestors;
    int dots;
  } cases[] = {
      // Defaults: S's 3.1 from M is replaced by F's 2.1 in the same pass.
      {{"-r1"},
       {"1", "1.A", "1.2", "1.1", "1.B", "1.3", "3", "2", "2.1", "1.2A", "1.21",
        "2.B", "2.3"},
       true,
       3},
      // No ancestor numbers: nobody above B is reached.
      {{"-r1", "-a"},
       {"1", "1A", "12", "11", "1B", "13", U, U, U, "12A", "121", U, U},
       false,
       3},
      // The base couple F and M; B and S take F's offers.
      {{"-m3"},
       {"2.2", "2.2A", "2.22", "2.21", "2.2B", "2.23", "3", "2", "2.1", "2.22A",
        "2.221", "2.B", "2.3"},
       true,
       4},
      // Without the tie-break M (RIN 7), expanded first, keeps her offers.
      {{"-m3", "-a"},
       {"32", "32A", "322", "321", "32B", "323", "3", "2", "31", "322A", "3221",
        "2B", "23"},
       false,
       4},
  };
  for (const Case& c : cases) {
    expect_run(worked_example(), c.args, c.ids, progress(c.ancestors, c.dots));
  }
}

TEST(NumberingWorkedExample, PedigreeCollapse) {
  const std::string U = kUnchanged;
  struct Case {
    char mark;  // of FF
    std::vector<std::string> args;
    std::vector<std::string> ids;  // RIN 1 to 8
    std::string out;
  } cases[] = {
      // X is reached above FF first and keeps 8; 6 goes to nobody.
      {' ', {}, {"1", "2", "3", "4", "5", "8", "9", "7"}, progress(true, 1)},
      {' ',
       {"-d"},
       {"1", "2", "3", "4", "5", "8", "9", "7"},
       progress(true, 0)},
      // FF skip-marked: the walk stops there and X is reached through M.
      {'D', {}, {"1", "2", "3", U, "5", "6", U, "7"}, progress(true, 1)},
      {'D', {"-d"}, {"1", "2", "3", U, "5", "6", U, "7"}, progress(true, 0)},
  };
  for (const Case& c : cases) {
    expect_run(pedigree_collapse(c.mark), c.args, c.ids, c.out);
  }
}

TEST(NumberingSample, AncestorsSpousesChildrenPastNineAndCollateralLines) {
  const std::string U = kUnchanged;
  expect_run(sample_family(), {},
             {
                 "1",     //  1 Johann, the base
                 "2",     //  2 his father
                 "3",     //  3 his mother
                 "4",     //  4 Georg
                 "5",     //  5 Maria
                 "6",     //  6 Friedrich
                 "7",     //  7 Elisabeth
                 "8",     //  8 Heinrich
                 "9",     //  9 Katharina
                 "1.A",   // 10 first wife
                 "1.B",   // 11 second wife
                 "1.b",   // 12 first of eleven: position 11
                 "1.a",   // 13 position 10
                 "1.9",   // 14
                 "1.8",   // 15
                 "1.7",   // 16
                 "1.6",   // 17
                 "1.5",   // 18
                 "1.4",   // 19
                 "1.3",   // 20
                 "1.2",   // 21
                 "1.1",   // 22
                 "1.d",   // 23 the second wife's children go on at 12
                 "1.c",   // 24
                 "2.1",   // 25 the sister, under the father, not 3.1
                 "2.1A",  // 26 her husband
                 "2.11",  // 27 their daughter
                 "4.1",   // 28 the uncle, under Georg
                 "4.1A",  // 29 his wife
                 "4.11",  // 30 the cousin
                 "1.bA",  // 31 Christina's husband
                 "1.b1",  // 32 their son
                 U,       // 33 skip-marked
                 U,       // 34 unrelated
             },
             progress(true, 3));
}

}  // namespace
}  // namespace kintest
