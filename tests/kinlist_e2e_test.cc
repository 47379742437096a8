// The read-only lister: what it prints, and that it never writes.

#include <gtest/gtest.h>

#include <string>

#include "tests/run_tool.h"
#include "tests/testdb.h"

namespace kintest {
namespace {

TEST(Kinlist, ListsIdsInRinOrderWithSharedOnesFlagged) {
  Database db;
  db.people = {
      {0, 0, 0, "1.2A"},
      {0, 0, 0, ""},  // no ID: not listed
      {0, 0, 0, "2.3"},
      {0, 0, 0, "0123456789"},           // a full field
      {0, 0, 0, "2.3"},                  // shares its ID with RIN 3
      {0, 0, 0, "a\\b\x01\xff"},         // escaped
      {0, 0, 0, std::string("\0x", 2)},  // empty whatever follows
      {0, 0, 0, "1.{", 'D'},             // a skip mark changes nothing
  };
  ScratchDir dir;
  dir.write_database(db);
  std::string before = dir.indiv();
  RunResult r = run_tool(kinlist_binary(), {}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "    1  1.2A\n"
            "    3  2.3  (shared)\n"
            "    4  0123456789\n"
            "    5  2.3  (shared)\n"
            "    6  a\\\\b\\x01\\xff\n"
            "    8  1.{\n"
            "individuals: 8, IDs: 6, shared IDs: 1\n");
  EXPECT_EQ(kintest::indiv_difference(before, dir.indiv()), "");
}

TEST(Kinlist, FailuresAndArguments) {
  struct Case {
    const char* what;
    const char* indiv;  // nullptr: no INDIV2.DAT
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no INDIV2.DAT", nullptr, {}, "Error #2 trying to open \"INDIV2.DAT\"!"},
      {"a short header",
       "  12",
       {},
       "Error #0 trying to read the header of \"INDIV2.DAT\"!"},
      {"an argument",
       nullptr,
       {"INDIV2.DAT"},
       "KINLIST - list the ID fields of a VELDRA database.\n"
       "Usage: kinlist, in the directory of the database; it takes no "
       "options."},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.indiv) write_file(dir.file("INDIV2.DAT"), c.indiv);
    RunResult r = run_tool(kinlist_binary(), c.args, dir.path());
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    if (c.indiv) {
      EXPECT_EQ(kintest::indiv_difference(c.indiv, dir.indiv()), "") << c.what;
    }
  }
}

}  // namespace
}  // namespace kintest
