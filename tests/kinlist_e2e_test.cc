// The read-only lister: what it prints with each option, and that it never
// writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/undo_file.h"
#include "familydb/undo_file_for_testing.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"

namespace kintest {
namespace {

const char kUsage[] =
    "KINLIST - list the ID fields of a VELDRA database.\n"
    "Usage: kinlist [options], in the directory of the database, where "
    "options is\n"
    "any combination of the following:\n"
    "       --explain    = Say what each ID means, as a path from the base\n"
    "       --order=id   = List in genealogical order, by ID\n"
    "       --order=rin  = List in RIN order (the default)\n"
    "       --csv        = Write CSV with a header line, for a spreadsheet\n"
    "       --changes    = List what the last writing run changed\n"
    "       --relation   = Name what each individual is to the base\n"
    "       --tree       = Draw the numbered family as a tree\n"
    "       --preview SWITCH... = List what kinmark with these switches "
    "would\n"
    "                      change, writing nothing; takes the rest of the "
    "line\n"
    "       --help       = Show this text\n"
    "       --version    = Show the version\n"
    "Examples: kinlist --relation --order=id  (what each one is to the "
    "base)\n"
    "          kinlist --tree                 (the numbered family as a "
    "tree)\n"
    "          kinlist --preview -m5 -a       (what kinmark -m5 -a would "
    "change)\n"
    "kinlist never writes a file.\n"
    "Manual: man kinlist, or man\\kinlist.txt in the Windows zip.";

std::set<std::string> names_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

// Runs kinlist in `dir` and checks that it left every file there as it was
// and made none.
RunResult kinlist(const ScratchDir& dir, const std::vector<std::string>& args) {
  std::set<std::string> names = names_in(dir.path());
  std::vector<std::string> before;
  for (const std::string& name : names) {
    before.push_back(read_file(dir.file(name)));
  }
  RunResult r = run_tool(kinlist_binary(), args, dir.path());
  EXPECT_EQ(names_in(dir.path()), names);
  size_t k = 0;
  for (const std::string& name : names) {
    EXPECT_EQ(name == "INDIV2.DAT"
                  ? indiv_difference(before[k], read_file(dir.file(name)))
              : read_file(dir.file(name)) == before[k] ? ""
                                                       : "changed",
              "")
        << name;
    ++k;
  }
  return r;
}

// One of each kind of ID: kinmark's, shared and cut, typed by hand, and
// with bytes that the listing escapes or CSV quotes.
Database assorted_ids() {
  Database db;
  db.people = {
      {0, 0, 0, "1.2A"},
      {0, 0, 0, ""},  // no ID: not listed
      {0, 0, 0, "2.3"},
      {0, 0, 0, "1.22222222"},           // ten characters, and shared
      {0, 0, 0, "2.3"},                  // shares its ID with RIN 3
      {0, 0, 0, "a\\b\x01\xff"},         // escaped
      {0, 0, 0, std::string("\0x", 2)},  // empty whatever follows
      {0, 0, 0, "1.{", 'D'},             // a skip mark changes nothing
      {0, 0, 0, "1.22222222"},
      {0, 0, 0, "1"},
      {0, 0, 0, "7,\"x\""},     // a comma and quotes
      {0, 0, 0, "123456789."},  // nine digits and a cut
  };
  return db;
}

TEST(Kinlist, ListsIdsInRinOrderWithSharedOnesFlagged) {
  ScratchDir dir;
  dir.write_database(assorted_ids());
  RunResult r = kinlist(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "    1  1.2A\n"
            "    3  2.3  (shared)\n"
            "    4  1.22222222  (shared)\n"
            "    5  2.3  (shared)\n"
            "    6  a\\\\b\\x01\\xff\n"
            "    8  1.{\n"
            "    9  1.22222222  (shared)\n"
            "   10  1\n"
            "   11  7,\"x\"\n"
            "   12  123456789.\n"
            "individuals: 12, IDs: 10, shared IDs: 2\n");
}

// `lines`, each ended by `end`.
std::string joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

TEST(Kinlist, ExplainsOrdersAndExportsEachKindOfId) {
  const std::string cut =
      "base > child 2 > child 2 > child 2 > child 2 > child 2 > child 2 > "
      "child 2 > child 2 (cut at 10 characters)";
  // 123456789 in binary is 1 and 26 more digits.
  const std::string nine =
      "mother > mother > father > mother > father > mother > mother > "
      "father > mother > mother > mother > mother > father > father > "
      "mother > mother > father > mother > father > father > father > "
      "mother > father > mother > father > mother (cut at 10 characters)";
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--explain"},
       joined(
           {
               "scheme: ancestors numbered, with \".\" (the default); base "
               "individual; assumed, as there is no KINUNDO.DAT",
               "    1  1.2A        base > child 2 > spouse (marriage A)",
               "    3  2.3         father > child 3  (shared)",
               "    4  1.22222222  " + cut + "  (shared)",
               "    5  2.3         father > child 3  (shared)",
               "    6  a\\\\b\\x01\\xff  -",
               "    8  1.{         base > child 36",
               "    9  1.22222222  " + cut + "  (shared)",
               "   10  1           base",
               "   11  7,\"x\"       -",
               "   12  123456789.  " + nine,
               "individuals: 12, IDs: 10, shared IDs: 2",
           },
           "\n")},
      // Genealogical order; the holders of one ID stay in RIN order.
      {{"--order=id"},
       joined(
           {
               "   10  1",
               "    1  1.2A",
               "    4  1.22222222  (shared)",
               "    9  1.22222222  (shared)",
               "    8  1.{",
               "    3  2.3  (shared)",
               "    5  2.3  (shared)",
               "   12  123456789.",
               "   11  7,\"x\"",
               "    6  a\\\\b\\x01\\xff",
               "individuals: 12, IDs: 10, shared IDs: 2",
           },
           "\n")},
      {{"--order=id", "--order=rin", "--csv"},
       joined(
           {
               "rin,id,shared,explanation",
               "1,1.2A,no,",
               "3,2.3,yes,",
               "4,1.22222222,yes,",
               "5,2.3,yes,",
               "6,a\\\\b\\x01\\xff,no,",
               "8,1.{,no,",
               "9,1.22222222,yes,",
               "10,1,no,",
               "11,\"7,\"\"x\"\"\",no,",
               "12,123456789.,no,",
           },
           "\r\n")},
      {{"--csv", "--explain", "--order=id"},
       joined(
           {
               "rin,id,shared,explanation",
               "10,1,no,base",
               "1,1.2A,no,base > child 2 > spouse (marriage A)",
               "4,1.22222222,yes," + cut,
               "9,1.22222222,yes," + cut,
               "8,1.{,no,base > child 36",
               "3,2.3,yes,father > child 3",
               "5,2.3,yes,father > child 3",
               "12,123456789.,no," + nine,
               "11,\"7,\"\"x\"\"\",no,-",
               "6,a\\\\b\\x01\\xff,no,-",
           },
           "\r\n")},
  };
  ScratchDir dir;
  dir.write_database(assorted_ids());
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += " " + arg;
    RunResult r = kinlist(dir, c.args);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.err, "") << what;
    EXPECT_EQ(r.out, c.out) << what;
  }
}

// The sample family after three kinmark runs, listed by kinlist as its
// manual page shows: each listing written out whole, in RIN order. Before
// the runs only RINs 33 and 34 hold IDs, which no run changes, so that
// --changes lists every other RIN.
struct SampleRun {
  std::vector<std::string> kinmark_args;
  // The RINs in genealogical order, as --order=id lists them.
  std::vector<unsigned> id_order;
  // By the options: 1 for --explain, 2 for --csv, 4 for --changes.
  std::vector<std::string> listings;
};

// `listing` with its rows, one per RIN, in the order of `rins`: the rows
// are the lines that begin with a RIN, the others keep their places.
std::string in_order(const std::string& listing,
                     const std::vector<unsigned>& rins) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < listing.size();) {
    size_t end = listing.find('\n', start) + 1;
    lines.push_back(listing.substr(start, end - start));
    start = end;
  }
  auto rin_of = [](const std::string& line) {
    size_t digits = line.find_first_not_of(' ');
    return line[digits] >= '0' && line[digits] <= '9'
               ? static_cast<unsigned>(std::stoul(line.substr(digits)))
               : 0u;
  };
  std::map<unsigned, std::string> rows;
  for (const std::string& line : lines) {
    if (rin_of(line) != 0) rows[rin_of(line)] = line;
  }
  std::string text;
  size_t next = 0;
  for (const std::string& line : lines) {
    if (rin_of(line) == 0) {
      text += line;
      continue;
    }
    while (rows.count(rins[next]) == 0) ++next;
    text += rows[rins[next++]];
  }
  return text;
}

std::vector<SampleRun> sample_runs() {
  return {
      {{},
       {1,  10, 11, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 31, 32, 24,
        23, 2,  25, 26, 27, 3,  4,  28, 29, 30, 5,  6,  7,  8,  9,  33, 34},
       {
           // no option
           joined(
               {
                   "    1  1",
                   "    2  2",
                   "    3  3",
                   "    4  4",
                   "    5  5",
                   "    6  6",
                   "    7  7",
                   "    8  8",
                   "    9  9",
                   "   10  1.A",
                   "   11  1.B",
                   "   12  1.b",
                   "   13  1.a",
                   "   14  1.9",
                   "   15  1.8",
                   "   16  1.7",
                   "   17  1.6",
                   "   18  1.5",
                   "   19  1.4",
                   "   20  1.3",
                   "   21  1.2",
                   "   22  1.1",
                   "   23  1.d",
                   "   24  1.c",
                   "   25  2.1",
                   "   26  2.1A",
                   "   27  2.11",
                   "   28  4.1",
                   "   29  4.1A",
                   "   30  4.11",
                   "   31  1.bA",
                   "   32  1.b1",
                   "   33  OLD",
                   "   34  X7",
                   "individuals: 34, IDs: 34, shared IDs: 0",
               },
               "\n"),
           // --explain
           joined(
               {
                   "scheme: ancestors numbered, with \".\" (the default); base "
                   "individual; as KINUNDO.DAT records: kinmark",
                   "    1  1           base",
                   "    2  2           father",
                   "    3  3           mother",
                   "    4  4           father > father",
                   "    5  5           father > mother",
                   "    6  6           mother > father",
                   "    7  7           mother > mother",
                   "    8  8           father > father > father",
                   "    9  9           father > father > mother",
                   "   10  1.A         base > spouse (marriage A)",
                   "   11  1.B         base > spouse (marriage B)",
                   "   12  1.b         base > child 11",
                   "   13  1.a         base > child 10",
                   "   14  1.9         base > child 9",
                   "   15  1.8         base > child 8",
                   "   16  1.7         base > child 7",
                   "   17  1.6         base > child 6",
                   "   18  1.5         base > child 5",
                   "   19  1.4         base > child 4",
                   "   20  1.3         base > child 3",
                   "   21  1.2         base > child 2",
                   "   22  1.1         base > child 1",
                   "   23  1.d         base > child 13",
                   "   24  1.c         base > child 12",
                   "   25  2.1         father > child 1",
                   "   26  2.1A        father > child 1 > spouse (marriage A)",
                   "   27  2.11        father > child 1 > child 1",
                   "   28  4.1         father > father > child 1",
                   "   29  4.1A        father > father > child 1 > spouse "
                   "(marriage A)",
                   "   30  4.11        father > father > child 1 > child 1",
                   "   31  1.bA        base > child 11 > spouse (marriage A)",
                   "   32  1.b1        base > child 11 > child 1",
                   "   33  OLD         -",
                   "   34  X7          -",
                   "individuals: 34, IDs: 34, shared IDs: 0",
               },
               "\n"),
           // --csv
           joined(
               {
                   "rin,id,shared,explanation",
                   "1,1,no,",
                   "2,2,no,",
                   "3,3,no,",
                   "4,4,no,",
                   "5,5,no,",
                   "6,6,no,",
                   "7,7,no,",
                   "8,8,no,",
                   "9,9,no,",
                   "10,1.A,no,",
                   "11,1.B,no,",
                   "12,1.b,no,",
                   "13,1.a,no,",
                   "14,1.9,no,",
                   "15,1.8,no,",
                   "16,1.7,no,",
                   "17,1.6,no,",
                   "18,1.5,no,",
                   "19,1.4,no,",
                   "20,1.3,no,",
                   "21,1.2,no,",
                   "22,1.1,no,",
                   "23,1.d,no,",
                   "24,1.c,no,",
                   "25,2.1,no,",
                   "26,2.1A,no,",
                   "27,2.11,no,",
                   "28,4.1,no,",
                   "29,4.1A,no,",
                   "30,4.11,no,",
                   "31,1.bA,no,",
                   "32,1.b1,no,",
                   "33,OLD,no,",
                   "34,X7,no,",
               },
               "\r\n"),
           // --explain --csv
           joined(
               {
                   "rin,id,shared,explanation",
                   "1,1,no,base",
                   "2,2,no,father",
                   "3,3,no,mother",
                   "4,4,no,father > father",
                   "5,5,no,father > mother",
                   "6,6,no,mother > father",
                   "7,7,no,mother > mother",
                   "8,8,no,father > father > father",
                   "9,9,no,father > father > mother",
                   "10,1.A,no,base > spouse (marriage A)",
                   "11,1.B,no,base > spouse (marriage B)",
                   "12,1.b,no,base > child 11",
                   "13,1.a,no,base > child 10",
                   "14,1.9,no,base > child 9",
                   "15,1.8,no,base > child 8",
                   "16,1.7,no,base > child 7",
                   "17,1.6,no,base > child 6",
                   "18,1.5,no,base > child 5",
                   "19,1.4,no,base > child 4",
                   "20,1.3,no,base > child 3",
                   "21,1.2,no,base > child 2",
                   "22,1.1,no,base > child 1",
                   "23,1.d,no,base > child 13",
                   "24,1.c,no,base > child 12",
                   "25,2.1,no,father > child 1",
                   "26,2.1A,no,father > child 1 > spouse (marriage A)",
                   "27,2.11,no,father > child 1 > child 1",
                   "28,4.1,no,father > father > child 1",
                   "29,4.1A,no,father > father > child 1 > spouse (marriage A)",
                   "30,4.11,no,father > father > child 1 > child 1",
                   "31,1.bA,no,base > child 11 > spouse (marriage A)",
                   "32,1.b1,no,base > child 11 > child 1",
                   "33,OLD,no,-",
                   "34,X7,no,-",
               },
               "\r\n"),
           // --changes
           joined(
               {
                   "last writing run: kinmark, as KINUNDO.DAT records it",
                   "  RIN  before      after       holds",
                   "    1  (empty)     1           after",
                   "    2  (empty)     2           after",
                   "    3  (empty)     3           after",
                   "    4  (empty)     4           after",
                   "    5  (empty)     5           after",
                   "    6  (empty)     6           after",
                   "    7  (empty)     7           after",
                   "    8  (empty)     8           after",
                   "    9  (empty)     9           after",
                   "   10  (empty)     1.A         after",
                   "   11  (empty)     1.B         after",
                   "   12  (empty)     1.b         after",
                   "   13  (empty)     1.a         after",
                   "   14  (empty)     1.9         after",
                   "   15  (empty)     1.8         after",
                   "   16  (empty)     1.7         after",
                   "   17  (empty)     1.6         after",
                   "   18  (empty)     1.5         after",
                   "   19  (empty)     1.4         after",
                   "   20  (empty)     1.3         after",
                   "   21  (empty)     1.2         after",
                   "   22  (empty)     1.1         after",
                   "   23  (empty)     1.d         after",
                   "   24  (empty)     1.c         after",
                   "   25  (empty)     2.1         after",
                   "   26  (empty)     2.1A        after",
                   "   27  (empty)     2.11        after",
                   "   28  (empty)     4.1         after",
                   "   29  (empty)     4.1A        after",
                   "   30  (empty)     4.11        after",
                   "   31  (empty)     1.bA        after",
                   "   32  (empty)     1.b1        after",
                   "changed IDs: 32; INDIV2.DAT holds 32 after, 0 before, 0 "
                   "partly written, 0 neither: the run stands",
               },
               "\n"),
           // --changes --explain
           joined(
               {
                   "last writing run: kinmark, as KINUNDO.DAT records it",
                   "  RIN  before      after       holds    explanation",
                   "    1  (empty)     1           after    base",
                   "    2  (empty)     2           after    father",
                   "    3  (empty)     3           after    mother",
                   "    4  (empty)     4           after    father > father",
                   "    5  (empty)     5           after    father > mother",
                   "    6  (empty)     6           after    mother > father",
                   "    7  (empty)     7           after    mother > mother",
                   "    8  (empty)     8           after    father > father > "
                   "father",
                   "    9  (empty)     9           after    father > father > "
                   "mother",
                   "   10  (empty)     1.A         after    base > spouse "
                   "(marriage A)",
                   "   11  (empty)     1.B         after    base > spouse "
                   "(marriage B)",
                   "   12  (empty)     1.b         after    base > child 11",
                   "   13  (empty)     1.a         after    base > child 10",
                   "   14  (empty)     1.9         after    base > child 9",
                   "   15  (empty)     1.8         after    base > child 8",
                   "   16  (empty)     1.7         after    base > child 7",
                   "   17  (empty)     1.6         after    base > child 6",
                   "   18  (empty)     1.5         after    base > child 5",
                   "   19  (empty)     1.4         after    base > child 4",
                   "   20  (empty)     1.3         after    base > child 3",
                   "   21  (empty)     1.2         after    base > child 2",
                   "   22  (empty)     1.1         after    base > child 1",
                   "   23  (empty)     1.d         after    base > child 13",
                   "   24  (empty)     1.c         after    base > child 12",
                   "   25  (empty)     2.1         after    father > child 1",
                   "   26  (empty)     2.1A        after    father > child 1 > "
                   "spouse (marriage A)",
                   "   27  (empty)     2.11        after    father > child 1 > "
                   "child 1",
                   "   28  (empty)     4.1         after    father > father > "
                   "child 1",
                   "   29  (empty)     4.1A        after    father > father > "
                   "child 1 > spouse (marriage A)",
                   "   30  (empty)     4.11        after    father > father > "
                   "child 1 > child 1",
                   "   31  (empty)     1.bA        after    base > child 11 > "
                   "spouse (marriage A)",
                   "   32  (empty)     1.b1        after    base > child 11 > "
                   "child 1",
                   "changed IDs: 32; INDIV2.DAT holds 32 after, 0 before, 0 "
                   "partly written, 0 neither: the run stands",
               },
               "\n"),
           // --changes --csv
           joined(
               {
                   "rin,before,after,holds,explanation",
                   "1,,1,after,",
                   "2,,2,after,",
                   "3,,3,after,",
                   "4,,4,after,",
                   "5,,5,after,",
                   "6,,6,after,",
                   "7,,7,after,",
                   "8,,8,after,",
                   "9,,9,after,",
                   "10,,1.A,after,",
                   "11,,1.B,after,",
                   "12,,1.b,after,",
                   "13,,1.a,after,",
                   "14,,1.9,after,",
                   "15,,1.8,after,",
                   "16,,1.7,after,",
                   "17,,1.6,after,",
                   "18,,1.5,after,",
                   "19,,1.4,after,",
                   "20,,1.3,after,",
                   "21,,1.2,after,",
                   "22,,1.1,after,",
                   "23,,1.d,after,",
                   "24,,1.c,after,",
                   "25,,2.1,after,",
                   "26,,2.1A,after,",
                   "27,,2.11,after,",
                   "28,,4.1,after,",
                   "29,,4.1A,after,",
                   "30,,4.11,after,",
                   "31,,1.bA,after,",
                   "32,,1.b1,after,",
               },
               "\r\n"),
           // --changes --explain --csv
           joined(
               {
                   "rin,before,after,holds,explanation",
                   "1,,1,after,base",
                   "2,,2,after,father",
                   "3,,3,after,mother",
                   "4,,4,after,father > father",
                   "5,,5,after,father > mother",
                   "6,,6,after,mother > father",
                   "7,,7,after,mother > mother",
                   "8,,8,after,father > father > father",
                   "9,,9,after,father > father > mother",
                   "10,,1.A,after,base > spouse (marriage A)",
                   "11,,1.B,after,base > spouse (marriage B)",
                   "12,,1.b,after,base > child 11",
                   "13,,1.a,after,base > child 10",
                   "14,,1.9,after,base > child 9",
                   "15,,1.8,after,base > child 8",
                   "16,,1.7,after,base > child 7",
                   "17,,1.6,after,base > child 6",
                   "18,,1.5,after,base > child 5",
                   "19,,1.4,after,base > child 4",
                   "20,,1.3,after,base > child 3",
                   "21,,1.2,after,base > child 2",
                   "22,,1.1,after,base > child 1",
                   "23,,1.d,after,base > child 13",
                   "24,,1.c,after,base > child 12",
                   "25,,2.1,after,father > child 1",
                   "26,,2.1A,after,father > child 1 > spouse (marriage A)",
                   "27,,2.11,after,father > child 1 > child 1",
                   "28,,4.1,after,father > father > child 1",
                   "29,,4.1A,after,father > father > child 1 > spouse "
                   "(marriage A)",
                   "30,,4.11,after,father > father > child 1 > child 1",
                   "31,,1.bA,after,base > child 11 > spouse (marriage A)",
                   "32,,1.b1,after,base > child 11 > child 1",
               },
               "\r\n"),
       }},
      // No ancestor numbers and no separator.
      {{"-a"},
       {1,  10, 11, 22, 21, 20, 19, 18, 17, 16,
        15, 14, 13, 12, 31, 32, 24, 23, 33, 34},
       {
           // no option
           joined(
               {
                   "    1  1",
                   "   10  1A",
                   "   11  1B",
                   "   12  1b",
                   "   13  1a",
                   "   14  19",
                   "   15  18",
                   "   16  17",
                   "   17  16",
                   "   18  15",
                   "   19  14",
                   "   20  13",
                   "   21  12",
                   "   22  11",
                   "   23  1d",
                   "   24  1c",
                   "   31  1bA",
                   "   32  1b1",
                   "   33  OLD",
                   "   34  X7",
                   "individuals: 34, IDs: 20, shared IDs: 0",
               },
               "\n"),
           // --explain
           joined(
               {
                   "scheme: ancestors not numbered, no \".\" (-a); base "
                   "individual; as KINUNDO.DAT records: kinmark -a",
                   "    1  1           base",
                   "   10  1A          base > spouse (marriage A)",
                   "   11  1B          base > spouse (marriage B)",
                   "   12  1b          base > child 11",
                   "   13  1a          base > child 10",
                   "   14  19          base > child 9",
                   "   15  18          base > child 8",
                   "   16  17          base > child 7",
                   "   17  16          base > child 6",
                   "   18  15          base > child 5",
                   "   19  14          base > child 4",
                   "   20  13          base > child 3",
                   "   21  12          base > child 2",
                   "   22  11          base > child 1",
                   "   23  1d          base > child 13",
                   "   24  1c          base > child 12",
                   "   31  1bA         base > child 11 > spouse (marriage A)",
                   "   32  1b1         base > child 11 > child 1",
                   "   33  OLD         -",
                   "   34  X7          -",
                   "individuals: 34, IDs: 20, shared IDs: 0",
               },
               "\n"),
           // --csv
           joined(
               {
                   "rin,id,shared,explanation",
                   "1,1,no,",
                   "10,1A,no,",
                   "11,1B,no,",
                   "12,1b,no,",
                   "13,1a,no,",
                   "14,19,no,",
                   "15,18,no,",
                   "16,17,no,",
                   "17,16,no,",
                   "18,15,no,",
                   "19,14,no,",
                   "20,13,no,",
                   "21,12,no,",
                   "22,11,no,",
                   "23,1d,no,",
                   "24,1c,no,",
                   "31,1bA,no,",
                   "32,1b1,no,",
                   "33,OLD,no,",
                   "34,X7,no,",
               },
               "\r\n"),
           // --explain --csv
           joined(
               {
                   "rin,id,shared,explanation",
                   "1,1,no,base",
                   "10,1A,no,base > spouse (marriage A)",
                   "11,1B,no,base > spouse (marriage B)",
                   "12,1b,no,base > child 11",
                   "13,1a,no,base > child 10",
                   "14,19,no,base > child 9",
                   "15,18,no,base > child 8",
                   "16,17,no,base > child 7",
                   "17,16,no,base > child 6",
                   "18,15,no,base > child 5",
                   "19,14,no,base > child 4",
                   "20,13,no,base > child 3",
                   "21,12,no,base > child 2",
                   "22,11,no,base > child 1",
                   "23,1d,no,base > child 13",
                   "24,1c,no,base > child 12",
                   "31,1bA,no,base > child 11 > spouse (marriage A)",
                   "32,1b1,no,base > child 11 > child 1",
                   "33,OLD,no,-",
                   "34,X7,no,-",
               },
               "\r\n"),
           // --changes
           joined(
               {
                   "last writing run: kinmark -a, as KINUNDO.DAT records it",
                   "  RIN  before      after       holds",
                   "    1  (empty)     1           after",
                   "   10  (empty)     1A          after",
                   "   11  (empty)     1B          after",
                   "   12  (empty)     1b          after",
                   "   13  (empty)     1a          after",
                   "   14  (empty)     19          after",
                   "   15  (empty)     18          after",
                   "   16  (empty)     17          after",
                   "   17  (empty)     16          after",
                   "   18  (empty)     15          after",
                   "   19  (empty)     14          after",
                   "   20  (empty)     13          after",
                   "   21  (empty)     12          after",
                   "   22  (empty)     11          after",
                   "   23  (empty)     1d          after",
                   "   24  (empty)     1c          after",
                   "   31  (empty)     1bA         after",
                   "   32  (empty)     1b1         after",
                   "changed IDs: 18; INDIV2.DAT holds 18 after, 0 before, 0 "
                   "partly written, 0 neither: the run stands",
               },
               "\n"),
           // --changes --explain
           joined(
               {
                   "last writing run: kinmark -a, as KINUNDO.DAT records it",
                   "  RIN  before      after       holds    explanation",
                   "    1  (empty)     1           after    base",
                   "   10  (empty)     1A          after    base > spouse "
                   "(marriage A)",
                   "   11  (empty)     1B          after    base > spouse "
                   "(marriage B)",
                   "   12  (empty)     1b          after    base > child 11",
                   "   13  (empty)     1a          after    base > child 10",
                   "   14  (empty)     19          after    base > child 9",
                   "   15  (empty)     18          after    base > child 8",
                   "   16  (empty)     17          after    base > child 7",
                   "   17  (empty)     16          after    base > child 6",
                   "   18  (empty)     15          after    base > child 5",
                   "   19  (empty)     14          after    base > child 4",
                   "   20  (empty)     13          after    base > child 3",
                   "   21  (empty)     12          after    base > child 2",
                   "   22  (empty)     11          after    base > child 1",
                   "   23  (empty)     1d          after    base > child 13",
                   "   24  (empty)     1c          after    base > child 12",
                   "   31  (empty)     1bA         after    base > child 11 > "
                   "spouse (marriage A)",
                   "   32  (empty)     1b1         after    base > child 11 > "
                   "child 1",
                   "changed IDs: 18; INDIV2.DAT holds 18 after, 0 before, 0 "
                   "partly written, 0 neither: the run stands",
               },
               "\n"),
           // --changes --csv
           joined(
               {
                   "rin,before,after,holds,explanation",
                   "1,,1,after,",
                   "10,,1A,after,",
                   "11,,1B,after,",
                   "12,,1b,after,",
                   "13,,1a,after,",
                   "14,,19,after,",
                   "15,,18,after,",
                   "16,,17,after,",
                   "17,,16,after,",
                   "18,,15,after,",
                   "19,,14,after,",
                   "20,,13,after,",
                   "21,,12,after,",
                   "22,,11,after,",
                   "23,,1d,after,",
                   "24,,1c,after,",
                   "31,,1bA,after,",
                   "32,,1b1,after,",
               },
               "\r\n"),
           // --changes --explain --csv
           joined(
               {
                   "rin,before,after,holds,explanation",
                   "1,,1,after,base",
                   "10,,1A,after,base > spouse (marriage A)",
                   "11,,1B,after,base > spouse (marriage B)",
                   "12,,1b,after,base > child 11",
                   "13,,1a,after,base > child 10",
                   "14,,19,after,base > child 9",
                   "15,,18,after,base > child 8",
                   "16,,17,after,base > child 7",
                   "17,,16,after,base > child 6",
                   "18,,15,after,base > child 5",
                   "19,,14,after,base > child 4",
                   "20,,13,after,base > child 3",
                   "21,,12,after,base > child 2",
                   "22,,11,after,base > child 1",
                   "23,,1d,after,base > child 13",
                   "24,,1c,after,base > child 12",
                   "31,,1bA,after,base > child 11 > spouse (marriage A)",
                   "32,,1b1,after,base > child 11 > child 1",
               },
               "\r\n"),
       }},
      // The parents as the base couple.
      {{"-m1"},
       {2,  25, 26, 27, 1,  10, 11, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
        12, 31, 32, 24, 23, 3,  4,  28, 29, 30, 5,  6,  7,  8,  9,  33, 34},
       {
           // no option
           joined(
               {
                   "    1  2.2",
                   "    2  2",
                   "    3  3",
                   "    4  4",
                   "    5  5",
                   "    6  6",
                   "    7  7",
                   "    8  8",
                   "    9  9",
                   "   10  2.2A",
                   "   11  2.2B",
                   "   12  2.2b",
                   "   13  2.2a",
                   "   14  2.29",
                   "   15  2.28",
                   "   16  2.27",
                   "   17  2.26",
                   "   18  2.25",
                   "   19  2.24",
                   "   20  2.23",
                   "   21  2.22",
                   "   22  2.21",
                   "   23  2.2d",
                   "   24  2.2c",
                   "   25  2.1",
                   "   26  2.1A",
                   "   27  2.11",
                   "   28  4.1",
                   "   29  4.1A",
                   "   30  4.11",
                   "   31  2.2bA",
                   "   32  2.2b1",
                   "   33  OLD",
                   "   34  X7",
                   "individuals: 34, IDs: 34, shared IDs: 0",
               },
               "\n"),
           // --explain
           joined(
               {
                   "scheme: ancestors numbered, with \".\" (the default); base "
                   "couple; as KINUNDO.DAT records: kinmark -m1",
                   "    1  2.2         husband > child 2",
                   "    2  2           husband",
                   "    3  3           wife",
                   "    4  4           husband > father",
                   "    5  5           husband > mother",
                   "    6  6           wife > father",
                   "    7  7           wife > mother",
                   "    8  8           husband > father > father",
                   "    9  9           husband > father > mother",
                   "   10  2.2A        husband > child 2 > spouse (marriage A)",
                   "   11  2.2B        husband > child 2 > spouse (marriage B)",
                   "   12  2.2b        husband > child 2 > child 11",
                   "   13  2.2a        husband > child 2 > child 10",
                   "   14  2.29        husband > child 2 > child 9",
                   "   15  2.28        husband > child 2 > child 8",
                   "   16  2.27        husband > child 2 > child 7",
                   "   17  2.26        husband > child 2 > child 6",
                   "   18  2.25        husband > child 2 > child 5",
                   "   19  2.24        husband > child 2 > child 4",
                   "   20  2.23        husband > child 2 > child 3",
                   "   21  2.22        husband > child 2 > child 2",
                   "   22  2.21        husband > child 2 > child 1",
                   "   23  2.2d        husband > child 2 > child 13",
                   "   24  2.2c        husband > child 2 > child 12",
                   "   25  2.1         husband > child 1",
                   "   26  2.1A        husband > child 1 > spouse (marriage A)",
                   "   27  2.11        husband > child 1 > child 1",
                   "   28  4.1         husband > father > child 1",
                   "   29  4.1A        husband > father > child 1 > spouse "
                   "(marriage A)",
                   "   30  4.11        husband > father > child 1 > child 1",
                   "   31  2.2bA       husband > child 2 > child 11 > spouse "
                   "(marriage A)",
                   "   32  2.2b1       husband > child 2 > child 11 > child 1",
                   "   33  OLD         -",
                   "   34  X7          -",
                   "individuals: 34, IDs: 34, shared IDs: 0",
               },
               "\n"),
           // --csv
           joined(
               {
                   "rin,id,shared,explanation",
                   "1,2.2,no,",
                   "2,2,no,",
                   "3,3,no,",
                   "4,4,no,",
                   "5,5,no,",
                   "6,6,no,",
                   "7,7,no,",
                   "8,8,no,",
                   "9,9,no,",
                   "10,2.2A,no,",
                   "11,2.2B,no,",
                   "12,2.2b,no,",
                   "13,2.2a,no,",
                   "14,2.29,no,",
                   "15,2.28,no,",
                   "16,2.27,no,",
                   "17,2.26,no,",
                   "18,2.25,no,",
                   "19,2.24,no,",
                   "20,2.23,no,",
                   "21,2.22,no,",
                   "22,2.21,no,",
                   "23,2.2d,no,",
                   "24,2.2c,no,",
                   "25,2.1,no,",
                   "26,2.1A,no,",
                   "27,2.11,no,",
                   "28,4.1,no,",
                   "29,4.1A,no,",
                   "30,4.11,no,",
                   "31,2.2bA,no,",
                   "32,2.2b1,no,",
                   "33,OLD,no,",
                   "34,X7,no,",
               },
               "\r\n"),
           // --explain --csv
           joined(
               {
                   "rin,id,shared,explanation",
                   "1,2.2,no,husband > child 2",
                   "2,2,no,husband",
                   "3,3,no,wife",
                   "4,4,no,husband > father",
                   "5,5,no,husband > mother",
                   "6,6,no,wife > father",
                   "7,7,no,wife > mother",
                   "8,8,no,husband > father > father",
                   "9,9,no,husband > father > mother",
                   "10,2.2A,no,husband > child 2 > spouse (marriage A)",
                   "11,2.2B,no,husband > child 2 > spouse (marriage B)",
                   "12,2.2b,no,husband > child 2 > child 11",
                   "13,2.2a,no,husband > child 2 > child 10",
                   "14,2.29,no,husband > child 2 > child 9",
                   "15,2.28,no,husband > child 2 > child 8",
                   "16,2.27,no,husband > child 2 > child 7",
                   "17,2.26,no,husband > child 2 > child 6",
                   "18,2.25,no,husband > child 2 > child 5",
                   "19,2.24,no,husband > child 2 > child 4",
                   "20,2.23,no,husband > child 2 > child 3",
                   "21,2.22,no,husband > child 2 > child 2",
                   "22,2.21,no,husband > child 2 > child 1",
                   "23,2.2d,no,husband > child 2 > child 13",
                   "24,2.2c,no,husband > child 2 > child 12",
                   "25,2.1,no,husband > child 1",
                   "26,2.1A,no,husband > child 1 > spouse (marriage A)",
                   "27,2.11,no,husband > child 1 > child 1",
                   "28,4.1,no,husband > father > child 1",
                   "29,4.1A,no,husband > father > child 1 > spouse (marriage "
                   "A)",
                   "30,4.11,no,husband > father > child 1 > child 1",
                   "31,2.2bA,no,husband > child 2 > child 11 > spouse "
                   "(marriage A)",
                   "32,2.2b1,no,husband > child 2 > child 11 > child 1",
                   "33,OLD,no,-",
                   "34,X7,no,-",
               },
               "\r\n"),
           // --changes
           joined(
               {
                   "last writing run: kinmark -m1, as KINUNDO.DAT records it",
                   "  RIN  before      after       holds",
                   "    1  (empty)     2.2         after",
                   "    2  (empty)     2           after",
                   "    3  (empty)     3           after",
                   "    4  (empty)     4           after",
                   "    5  (empty)     5           after",
                   "    6  (empty)     6           after",
                   "    7  (empty)     7           after",
                   "    8  (empty)     8           after",
                   "    9  (empty)     9           after",
                   "   10  (empty)     2.2A        after",
                   "   11  (empty)     2.2B        after",
                   "   12  (empty)     2.2b        after",
                   "   13  (empty)     2.2a        after",
                   "   14  (empty)     2.29        after",
                   "   15  (empty)     2.28        after",
                   "   16  (empty)     2.27        after",
                   "   17  (empty)     2.26        after",
                   "   18  (empty)     2.25        after",
                   "   19  (empty)     2.24        after",
                   "   20  (empty)     2.23        after",
                   "   21  (empty)     2.22        after",
                   "   22  (empty)     2.21        after",
                   "   23  (empty)     2.2d        after",
                   "   24  (empty)     2.2c        after",
                   "   25  (empty)     2.1         after",
                   "   26  (empty)     2.1A        after",
                   "   27  (empty)     2.11        after",
                   "   28  (empty)     4.1         after",
                   "   29  (empty)     4.1A        after",
                   "   30  (empty)     4.11        after",
                   "   31  (empty)     2.2bA       after",
                   "   32  (empty)     2.2b1       after",
                   "changed IDs: 32; INDIV2.DAT holds 32 after, 0 before, 0 "
                   "partly written, 0 neither: the run stands",
               },
               "\n"),
           // --changes --explain
           joined(
               {
                   "last writing run: kinmark -m1, as KINUNDO.DAT records it",
                   "  RIN  before      after       holds    explanation",
                   "    1  (empty)     2.2         after    husband > child 2",
                   "    2  (empty)     2           after    husband",
                   "    3  (empty)     3           after    wife",
                   "    4  (empty)     4           after    husband > father",
                   "    5  (empty)     5           after    husband > mother",
                   "    6  (empty)     6           after    wife > father",
                   "    7  (empty)     7           after    wife > mother",
                   "    8  (empty)     8           after    husband > father > "
                   "father",
                   "    9  (empty)     9           after    husband > father > "
                   "mother",
                   "   10  (empty)     2.2A        after    husband > child 2 "
                   "> spouse (marriage A)",
                   "   11  (empty)     2.2B        after    husband > child 2 "
                   "> spouse (marriage B)",
                   "   12  (empty)     2.2b        after    husband > child 2 "
                   "> child 11",
                   "   13  (empty)     2.2a        after    husband > child 2 "
                   "> child 10",
                   "   14  (empty)     2.29        after    husband > child 2 "
                   "> child 9",
                   "   15  (empty)     2.28        after    husband > child 2 "
                   "> child 8",
                   "   16  (empty)     2.27        after    husband > child 2 "
                   "> child 7",
                   "   17  (empty)     2.26        after    husband > child 2 "
                   "> child 6",
                   "   18  (empty)     2.25        after    husband > child 2 "
                   "> child 5",
                   "   19  (empty)     2.24        after    husband > child 2 "
                   "> child 4",
                   "   20  (empty)     2.23        after    husband > child 2 "
                   "> child 3",
                   "   21  (empty)     2.22        after    husband > child 2 "
                   "> child 2",
                   "   22  (empty)     2.21        after    husband > child 2 "
                   "> child 1",
                   "   23  (empty)     2.2d        after    husband > child 2 "
                   "> child 13",
                   "   24  (empty)     2.2c        after    husband > child 2 "
                   "> child 12",
                   "   25  (empty)     2.1         after    husband > child 1",
                   "   26  (empty)     2.1A        after    husband > child 1 "
                   "> spouse (marriage A)",
                   "   27  (empty)     2.11        after    husband > child 1 "
                   "> child 1",
                   "   28  (empty)     4.1         after    husband > father > "
                   "child 1",
                   "   29  (empty)     4.1A        after    husband > father > "
                   "child 1 > spouse (marriage A)",
                   "   30  (empty)     4.11        after    husband > father > "
                   "child 1 > child 1",
                   "   31  (empty)     2.2bA       after    husband > child 2 "
                   "> child 11 > spouse (marriage A)",
                   "   32  (empty)     2.2b1       after    husband > child 2 "
                   "> child 11 > child 1",
                   "changed IDs: 32; INDIV2.DAT holds 32 after, 0 before, 0 "
                   "partly written, 0 neither: the run stands",
               },
               "\n"),
           // --changes --csv
           joined(
               {
                   "rin,before,after,holds,explanation",
                   "1,,2.2,after,",
                   "2,,2,after,",
                   "3,,3,after,",
                   "4,,4,after,",
                   "5,,5,after,",
                   "6,,6,after,",
                   "7,,7,after,",
                   "8,,8,after,",
                   "9,,9,after,",
                   "10,,2.2A,after,",
                   "11,,2.2B,after,",
                   "12,,2.2b,after,",
                   "13,,2.2a,after,",
                   "14,,2.29,after,",
                   "15,,2.28,after,",
                   "16,,2.27,after,",
                   "17,,2.26,after,",
                   "18,,2.25,after,",
                   "19,,2.24,after,",
                   "20,,2.23,after,",
                   "21,,2.22,after,",
                   "22,,2.21,after,",
                   "23,,2.2d,after,",
                   "24,,2.2c,after,",
                   "25,,2.1,after,",
                   "26,,2.1A,after,",
                   "27,,2.11,after,",
                   "28,,4.1,after,",
                   "29,,4.1A,after,",
                   "30,,4.11,after,",
                   "31,,2.2bA,after,",
                   "32,,2.2b1,after,",
               },
               "\r\n"),
           // --changes --explain --csv
           joined(
               {
                   "rin,before,after,holds,explanation",
                   "1,,2.2,after,husband > child 2",
                   "2,,2,after,husband",
                   "3,,3,after,wife",
                   "4,,4,after,husband > father",
                   "5,,5,after,husband > mother",
                   "6,,6,after,wife > father",
                   "7,,7,after,wife > mother",
                   "8,,8,after,husband > father > father",
                   "9,,9,after,husband > father > mother",
                   "10,,2.2A,after,husband > child 2 > spouse (marriage A)",
                   "11,,2.2B,after,husband > child 2 > spouse (marriage B)",
                   "12,,2.2b,after,husband > child 2 > child 11",
                   "13,,2.2a,after,husband > child 2 > child 10",
                   "14,,2.29,after,husband > child 2 > child 9",
                   "15,,2.28,after,husband > child 2 > child 8",
                   "16,,2.27,after,husband > child 2 > child 7",
                   "17,,2.26,after,husband > child 2 > child 6",
                   "18,,2.25,after,husband > child 2 > child 5",
                   "19,,2.24,after,husband > child 2 > child 4",
                   "20,,2.23,after,husband > child 2 > child 3",
                   "21,,2.22,after,husband > child 2 > child 2",
                   "22,,2.21,after,husband > child 2 > child 1",
                   "23,,2.2d,after,husband > child 2 > child 13",
                   "24,,2.2c,after,husband > child 2 > child 12",
                   "25,,2.1,after,husband > child 1",
                   "26,,2.1A,after,husband > child 1 > spouse (marriage A)",
                   "27,,2.11,after,husband > child 1 > child 1",
                   "28,,4.1,after,husband > father > child 1",
                   "29,,4.1A,after,husband > father > child 1 > spouse "
                   "(marriage A)",
                   "30,,4.11,after,husband > father > child 1 > child 1",
                   "31,,2.2bA,after,husband > child 2 > child 11 > spouse "
                   "(marriage A)",
                   "32,,2.2b1,after,husband > child 2 > child 11 > child 1",
               },
               "\r\n"),
       }},
  };
}

TEST(Kinlist, EachOptionOnTheSampleAfterEachKinmarkRun) {
  for (const SampleRun& run : sample_runs()) {
    std::string mark = "kinmark";
    for (const std::string& arg : run.kinmark_args) mark += " " + arg;
    ScratchDir dir;
    dir.write_database(sample_family());
    RunResult marked = run_tool(kinmark_binary(), run.kinmark_args, dir.path());
    ASSERT_EQ(marked.status, 0) << mark;

    // Every combination of the options.
    for (int options = 0; options < 16; ++options) {
      bool explain = options & 1, by_id = options & 2, csv = options & 4,
           changes = options & 8;
      std::vector<std::string> args;
      if (changes) args.push_back("--changes");
      if (explain) args.push_back("--explain");
      if (by_id) args.push_back("--order=id");
      if (csv) args.push_back("--csv");
      std::string what = mark + ", then kinlist";
      for (const std::string& arg : args) what += " " + arg;
      const std::string& listing =
          run.listings[(explain ? 1 : 0) | (csv ? 2 : 0) | (changes ? 4 : 0)];
      RunResult r = kinlist(dir, args);
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_EQ(r.err, "") << what;
      EXPECT_EQ(r.out, by_id ? in_order(listing, run.id_order) : listing)
          << what;
    }
  }
}

// Every ID of the worked examples of the numbering, as kinmark gives it and
// kinlist explains it: the descendant example under its four command lines,
// and the pedigree collapse with every ancestor open and with FF skipped.
TEST(Kinlist, ExplainsEveryIdOfTheWorkedExamples) {
  struct Row {
    unsigned rin;
    const char* id;
    const char* words;
  };
  struct Case {
    Database db;
    std::vector<std::string> args;
    std::vector<Row> rows;  // every RIN, in order
  } cases[] = {
      {worked_example(),
       {"-r1"},
       {{1, "1", "base"},
        {2, "1.A", "base > spouse (marriage A)"},
        {3, "1.2", "base > child 2"},
        {4, "1.1", "base > child 1"},
        {5, "1.B", "base > spouse (marriage B)"},
        {6, "1.3", "base > child 3"},
        {7, "3", "mother"},
        {8, "2", "father"},
        {9, "2.1", "father > child 1"},
        {10, "1.2A", "base > child 2 > spouse (marriage A)"},
        {11, "1.21", "base > child 2 > child 1"},
        {12, "2.B", "father > spouse (marriage B)"},
        {13, "2.3", "father > child 3"}}},
      // The ancestors and their lines keep the IDs they had.
      {worked_example(),
       {"-r1", "-a"},
       {{1, "1", "base"},
        {2, "1A", "base > spouse (marriage A)"},
        {3, "12", "base > child 2"},
        {4, "11", "base > child 1"},
        {5, "1B", "base > spouse (marriage B)"},
        {6, "13", "base > child 3"},
        {7, "was7", "-"},
        {8, "was8", "-"},
        {9, "was9", "-"},
        {10, "12A", "base > child 2 > spouse (marriage A)"},
        {11, "121", "base > child 2 > child 1"},
        {12, "was12", "-"},
        {13, "was13", "-"}}},
      {worked_example(),
       {"-m3"},
       {{1, "2.2", "husband > child 2"},
        {2, "2.2A", "husband > child 2 > spouse (marriage A)"},
        {3, "2.22", "husband > child 2 > child 2"},
        {4, "2.21", "husband > child 2 > child 1"},
        {5, "2.2B", "husband > child 2 > spouse (marriage B)"},
        {6, "2.23", "husband > child 2 > child 3"},
        {7, "3", "wife"},
        {8, "2", "husband"},
        {9, "2.1", "husband > child 1"},
        {10, "2.22A", "husband > child 2 > child 2 > spouse (marriage A)"},
        {11, "2.221", "husband > child 2 > child 2 > child 1"},
        {12, "2.B", "husband > spouse (marriage B)"},
        {13, "2.3", "husband > child 3"}}},
      // B and S come down from M, whose RIN is the lower.
      {worked_example(),
       {"-m3", "-a"},
       {{1, "32", "wife > child 2"},
        {2, "32A", "wife > child 2 > spouse (marriage A)"},
        {3, "322", "wife > child 2 > child 2"},
        {4, "321", "wife > child 2 > child 1"},
        {5, "32B", "wife > child 2 > spouse (marriage B)"},
        {6, "323", "wife > child 2 > child 3"},
        {7, "3", "wife"},
        {8, "2", "husband"},
        {9, "31", "wife > child 1"},
        {10, "322A", "wife > child 2 > child 2 > spouse (marriage A)"},
        {11, "3221", "wife > child 2 > child 2 > child 1"},
        {12, "2B", "husband > spouse (marriage B)"},
        {13, "23", "husband > child 3"}}},
      {pedigree_collapse(),
       {},
       {{1, "1", "base"},
        {2, "2", "father"},
        {3, "3", "mother"},
        {4, "4", "father > father"},
        {5, "5", "father > mother"},
        {6, "8", "father > father > father"},
        {7, "9", "father > father > mother"},
        {8, "7", "mother > mother"}}},
      // FF skipped: X is reached through M only.
      {pedigree_collapse('D'),
       {},
       {{1, "1", "base"},
        {2, "2", "father"},
        {3, "3", "mother"},
        {4, "old4", "-"},
        {5, "5", "father > mother"},
        {6, "6", "mother > father"},
        {7, "old7", "-"},
        {8, "7", "mother > mother"}}},
  };
  for (const Case& c : cases) {
    std::string mark = "kinmark";
    for (const std::string& arg : c.args) mark += " " + arg;
    ScratchDir dir;
    dir.write_database(c.db);
    ASSERT_EQ(run_tool(kinmark_binary(), c.args, dir.path()).status, 0) << mark;
    std::string expected = "rin,id,shared,explanation\r\n";
    for (const Row& row : c.rows) {
      expected +=
          std::to_string(row.rin) + "," + row.id + ",no," + row.words + "\r\n";
    }
    RunResult r = kinlist(dir, {"--csv", "--explain"});
    EXPECT_EQ(r.status, 0) << mark;
    EXPECT_EQ(r.err, "") << mark;
    EXPECT_EQ(r.out, expected) << mark;
  }
}

TEST(Kinlist, HelpVersionAndBadOptions) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--help"}, 0, std::string(kUsage) + "\n", ""},
      {{"--explain", "--help", "--csv"}, 0, std::string(kUsage) + "\n", ""},
      {{"--version"}, 0, "kinlist 1.1.0\n", ""},
      // A bad option is refused even beside --help.
      {{"INDIV2.DAT"}, 1, "", kUsage},
      {{"--help", "-?"}, 1, "", kUsage},
      {{"--order"}, 1, "", kUsage},
      {{"--order=name"}, 1, "", kUsage},
      {{"--explain=yes"}, 1, "", kUsage},
      {{"--csv", "-x"}, 1, "", kUsage},
      {{""}, 1, "", kUsage},
  };
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += " [" + arg + "]";
    // No database here: neither answer opens a file.
    ScratchDir dir;
    RunResult r = kinlist(dir, c.args);
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
  }
}

// One ID field that a recorded run changed: its text before and after.
struct Change {
  uint16_t rin;
  std::string before;
  std::string after;
};

// Writes the KINUNDO.DAT that `writer` leaves after a run of `run_tool` with
// `args` that made `changes`; kinundo 1.0.0's file, which redid the run,
// holds each change the other way round.
void write_undo_file(const ScratchDir& dir, kin::UndoTool writer,
                     kin::UndoTool run_tool, std::vector<std::string> args,
                     const std::vector<Change>& changes) {
  kin::UndoFile undo;
  undo.writer = writer;
  undo.run_tool = run_tool;
  undo.run_arguments = args;
  for (const Change& c : changes) {
    kin::UndoEntry entry;
    entry.rin = c.rin;
    kin::set_id(entry.old_id, c.before.c_str());
    kin::set_id(entry.new_id, c.after.c_str());
    undo.entries.push_back(entry);
  }
  write_file(dir.file("KINUNDO.DAT"),
             writer == kin::TOOL_KINUNDO
                 ? kin::encode_undo_file_version1(undo, true)
                 : kin::encode_undo_file(undo));
}

// Five people after a kinmark -a run that has since been partly undone and
// edited.
Database after_partial_undo() {
  Database db;
  db.people = {
      {0, 0, 0, "1"},     // the run's ID
      {0, 0, 0, "1A"},    // the run's ID
      {0, 0, 0, "x"},     // edited since
      {0, 0, 0, "OLD"},   // back to the ID before
      {0, 0, 0, "keep"},  // the run did not change it
  };
  return db;
}

const std::vector<Change> kPartialChanges = {
    {1, "old1", "1"}, {2, "", "1A"}, {3, "", "12"},
    {4, "OLD", "11"}, {9, "", "13"},  // RIN 9 is no longer in the file
};

TEST(KinlistChanges, WhatTheLastRunChangedAndWhatStands) {
  struct Case {
    std::vector<std::string> args;
    std::string out;
  } cases[] = {
      {{"--changes"},
       "last writing run: kinmark -a, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    1  old1        1           after\n"
       "    2  (empty)     1A          after\n"
       "    3  (empty)     12          neither\n"
       "    4  OLD         11          before\n"
       "    9  (empty)     13          neither\n"
       "changed IDs: 5; INDIV2.DAT holds 2 after, 1 before, 0 partly written, "
       "2 neither: the "
       "run stands in part\n"},
      // The IDs after the run read in its scheme, and sort in it.
      {{"--changes", "--explain", "--order=id"},
       "last writing run: kinmark -a, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds    explanation\n"
       "    1  old1        1           after    base\n"
       "    2  (empty)     1A          after    base > spouse (marriage A)\n"
       "    4  OLD         11          before   base > child 1\n"
       "    3  (empty)     12          neither  base > child 2\n"
       "    9  (empty)     13          neither  base > child 3\n"
       "changed IDs: 5; INDIV2.DAT holds 2 after, 1 before, 0 partly written, "
       "2 neither: the "
       "run stands in part\n"},
      {{"--csv", "--changes"},
       "rin,before,after,holds,explanation\r\n"
       "1,old1,1,after,\r\n"
       "2,,1A,after,\r\n"
       "3,,12,neither,\r\n"
       "4,OLD,11,before,\r\n"
       "9,,13,neither,\r\n"},
      {{"--csv", "--changes", "--explain"},
       "rin,before,after,holds,explanation\r\n"
       "1,old1,1,after,base\r\n"
       "2,,1A,after,base > spouse (marriage A)\r\n"
       "3,,12,neither,base > child 2\r\n"
       "4,OLD,11,before,base > child 1\r\n"
       "9,,13,neither,base > child 3\r\n"},
  };
  ScratchDir dir;
  dir.write_database(after_partial_undo());
  write_undo_file(dir, kin::TOOL_KINMARK, kin::TOOL_KINMARK, {"-a"},
                  kPartialChanges);
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += " " + arg;
    RunResult r = kinlist(dir, c.args);
    EXPECT_EQ(r.status, 0) << what;
    EXPECT_EQ(r.err, "") << what;
    EXPECT_EQ(r.out, c.out) << what;
  }
}

TEST(KinlistChanges, UndoneRunsAndClearingRuns) {
  struct Case {
    const char* what;
    kin::UndoTool writer;
    kin::UndoTool run_tool;
    std::vector<std::string> args;
    std::vector<Change> changes;
    std::string out;
  } cases[] = {
      // kinundo 1.0.0 reversed the undo file; it still reads the right way
      // round.
      {"kinmark, undone by kinundo 1.0.0",
       kin::TOOL_KINUNDO,
       kin::TOOL_KINMARK,
       {"-r1", "-o"},
       {{1, "1", "2"}, {4, "OLD", "1.A"}},
       "last writing run: kinmark -r1 -o, as KINUNDO.DAT "
       "records it\n"
       "  RIN  before      after       holds\n"
       "    1  1           2           before\n"
       "    4  OLD         1.A         before\n"
       "changed IDs: 2; INDIV2.DAT holds 0 after, 2 before, 0 partly written, "
       "0 neither: the "
       "run was undone\n"},
      // RIN 5 holds "keep": the first two bytes of the ID before, the rest
      // of the run's, as a write cut off inside the field leaves it.
      {"a field partly written",
       kin::TOOL_KINMARK,
       kin::TOOL_KINMARK,
       {},
       {{5, "keXX", "abep"}},
       "last writing run: kinmark, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    5  keXX        abep        partly written\n"
       "changed IDs: 1; INDIV2.DAT holds 0 after, 0 before, 1 partly written, "
       "0 neither: the run stands in part\n"},
      {"kinclear, which stands",
       kin::TOOL_KINCLEAR,
       kin::TOOL_KINCLEAR,
       {},
       {{6, "gone", ""}},
       "last writing run: kinclear, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    6  gone        (empty)     after\n"
       "changed IDs: 1; INDIV2.DAT holds 1 after, 0 before, 0 partly written, "
       "0 neither: the "
       "run stands\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Database db = after_partial_undo();
    db.people.push_back({});  // RIN 6, empty
    dir.write_database(db);
    write_undo_file(dir, c.writer, c.run_tool, c.args, c.changes);
    RunResult r = kinlist(dir, {"--changes"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

// The scheme comes from the switches of the kinmark run that KINUNDO.DAT
// records, while that run stands: INDIV2.DAT alone says whether it does.
// A field partly written widens the state column, so that the columns after
// it stay in line with the header.
TEST(KinlistChanges, APartlyWrittenFieldKeepsTheColumnsInLine) {
  ScratchDir dir;
  dir.write_database(after_partial_undo());
  write_undo_file(dir, kin::TOOL_KINMARK, kin::TOOL_KINMARK, {},
                  {{4, "OLD", "1.A"}, {5, "keXX", "abep"}});
  RunResult r = kinlist(dir, {"--changes", "--explain"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "last writing run: kinmark, as KINUNDO.DAT records it\n"
            "  RIN  before      after       holds           explanation\n"
            "    4  OLD         1.A         before          base > spouse "
            "(marriage A)\n"
            "    5  keXX        abep        partly written  -\n"
            "changed IDs: 2; INDIV2.DAT holds 0 after, 1 before, 1 partly "
            "written, 0 neither: the run stands in part\n");
}

TEST(KinlistChanges, SchemeFromTheRecordedRun) {
  Database db;
  db.people = {{0, 0, 0, "2"}, {0, 0, 0, "31"}, {0, 0, 0, "2B"}};
  struct Case {
    const char* what;
    kin::UndoTool writer;  // 0: no KINUNDO.DAT
    std::string out;
  } cases[] = {
      {"kinmark -m1 -a", kin::TOOL_KINMARK,
       "scheme: ancestors not numbered, no \".\" (-a); base couple; as "
       "KINUNDO.DAT records: kinmark -m1 -a\n"
       "    1  2           husband\n"
       "    2  31          wife > child 1\n"
       "    3  2B          husband > spouse (marriage B)\n"
       "individuals: 3, IDs: 3, shared IDs: 0\n"},
      {"the same run, undone", kin::TOOL_KINMARK,
       "scheme: ancestors numbered, with \".\" (the default); base couple, as "
       "no one holds ID 1; assumed, as KINUNDO.DAT records no kinmark run "
       "that stands\n"
       "    1  2           husband\n"
       "    2  31          wife > mother > mother > mother\n"
       "    3  2B          -\n"
       "individuals: 3, IDs: 3, shared IDs: 0\n"},
      {"no record", static_cast<kin::UndoTool>(0),
       "scheme: ancestors numbered, with \".\" (the default); base couple, as "
       "no one holds ID 1; assumed, as there is no KINUNDO.DAT\n"
       "    1  2           husband\n"
       "    2  31          wife > mother > mother > mother\n"
       "    3  2B          -\n"
       "individuals: 3, IDs: 3, shared IDs: 0\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    dir.write_database(db);
    if (c.writer != 0) {
      // Undone, RIN 2 holds the ID from before the run again.
      const bool undone =
          std::string(c.what).find("undone") != std::string::npos;
      write_undo_file(dir, c.writer, kin::TOOL_KINMARK, {"-m1", "-a"},
                      {undone ? Change{2, "31", "1"} : Change{2, "", "31"}});
    }
    RunResult r = kinlist(dir, {"--explain"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

// kinmark, then kinundo and kinundo --redo: the listing follows the run
// through its undo and its redo, and kinlist reads the IDs in its scheme
// while it stands.
TEST(KinlistChanges, ARunUndoneAndRedone) {
  ScratchDir dir;
  dir.write_database(sample_family());
  ASSERT_EQ(run_tool(kinmark_binary(), {"-m1", "-a"}, dir.path()).status, 0);
  const std::string recorded =
      "scheme: ancestors not numbered, no \".\" (-a); base couple; as "
      "KINUNDO.DAT records: kinmark -m1 -a\n";
  struct Step {
    const char* what;
    const char* undo;  // run kinundo with this switch first, unless null
    std::string changes_head;
    std::string changes_tail;
    std::string scheme;
  } steps[] = {
      {"kinmark -m1 -a", nullptr,
       "last writing run: kinmark -m1 -a, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    1  (empty)     22          after\n",
       "changed IDs: 23; INDIV2.DAT holds 23 after, 0 before, 0 partly "
       "written, 0 neither: the "
       "run stands\n",
       recorded},
      {"then kinundo", "",
       "last writing run: kinmark -m1 -a, as KINUNDO.DAT "
       "records it\n"
       "  RIN  before      after       holds\n"
       "    1  (empty)     22          before\n",
       "changed IDs: 23; INDIV2.DAT holds 0 after, 23 before, 0 partly "
       "written, 0 neither: the "
       "run was undone\n",
       // Only the two IDs typed by hand are left.
       "scheme: ancestors numbered, with \".\" (the default); base couple, as "
       "no one holds ID 1; assumed, as KINUNDO.DAT records no kinmark run "
       "that stands\n"},
      {"then kinundo --redo", "--redo",
       "last writing run: kinmark -m1 -a, as KINUNDO.DAT "
       "records it\n"
       "  RIN  before      after       holds\n"
       "    1  (empty)     22          after\n",
       "changed IDs: 23; INDIV2.DAT holds 23 after, 0 before, 0 partly "
       "written, 0 neither: the "
       "run stands\n",
       recorded},
  };
  for (const Step& step : steps) {
    if (step.undo != nullptr) {
      std::vector<std::string> args;
      if (*step.undo != '\0') args.push_back(step.undo);
      ASSERT_EQ(run_tool(kinundo_binary(), args, dir.path()).status, 0)
          << step.what;
    }
    RunResult r = kinlist(dir, {"--changes"});
    EXPECT_EQ(r.status, 0) << step.what;
    EXPECT_EQ(r.out.substr(0, step.changes_head.size()), step.changes_head)
        << step.what;
    EXPECT_EQ(r.out.substr(r.out.size() -
                           std::min(r.out.size(), step.changes_tail.size())),
              step.changes_tail)
        << step.what;
    r = kinlist(dir, {"--explain"});
    EXPECT_EQ(r.status, 0) << step.what;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), step.scheme) << step.what;
  }
}

TEST(KinlistChanges, NoOrADamagedUndoFile) {
  ScratchDir dir;
  dir.write_database(after_partial_undo());
  RunResult r = kinlist(dir, {"--changes", "--csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No changes to show: there is no KINUNDO.DAT.");

  // A damaged record of the run is refused wherever it is needed; a plain
  // listing does not read it.
  write_file(dir.file("KINUNDO.DAT"), "KINUNDO\x1a");
  for (const char* option : {"--changes", "--explain", "--order=id"}) {
    r = kinlist(dir, {option});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.out, "") << option;
    EXPECT_EQ(r.err,
              "\"KINUNDO.DAT\" is damaged: it is not an undo file of these "
              "tools!")
        << option;
  }
  r = kinlist(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

TEST(Kinlist, FailuresToRead) {
  struct Case {
    const char* what;
    const char* indiv;  // nullptr: no INDIV2.DAT
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"no INDIV2.DAT", nullptr, {}, "Error #2 trying to open \"INDIV2.DAT\"!"},
      {"no INDIV2.DAT, CSV",
       nullptr,
       {"--csv", "--explain"},
       "Error #2 trying to open \"INDIV2.DAT\"!"},
      {"a short header",
       "  12",
       {"--order=id"},
       "Error #0 trying to read the header of \"INDIV2.DAT\"!"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    if (c.indiv) write_file(dir.file("INDIV2.DAT"), c.indiv);
    RunResult r = kinlist(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// The whole output written out, for one small family, so that a change in
// the layout of any listing shows here even where the tests above build
// their expectations the way kinlist builds its output: the pedigree
// collapse, whose hand-typed IDs the default run replaces, then undone.
TEST(Kinlist, OutputAsItStandsAfterARunAndItsUndo) {
  ScratchDir dir;
  dir.write_database(pedigree_collapse());
  ASSERT_EQ(run_tool(kinmark_binary(), {}, dir.path()).status, 0);

  RunResult changes = kinlist(dir, {"--changes", "--explain"});
  EXPECT_EQ(changes.status, 0);
  EXPECT_EQ(changes.err, "");
  EXPECT_EQ(changes.out,
            "last writing run: kinmark, as KINUNDO.DAT records it\n"
            "  RIN  before      after       holds    explanation\n"
            "    1  old1        1           after    base\n"
            "    2  old2        2           after    father\n"
            "    3  old3        3           after    mother\n"
            "    4  old4        4           after    father > father\n"
            "    5  old5        5           after    father > mother\n"
            "    6  old6        8           after    father > father > father\n"
            "    7  old7        9           after    father > father > mother\n"
            "    8  old8        7           after    mother > mother\n"
            "changed IDs: 8; INDIV2.DAT holds 8 after, 0 before, 0 partly "
            "written, 0 neither: "
            "the run stands\n");

  RunResult csv = kinlist(dir, {"--csv", "--explain", "--order=id"});
  EXPECT_EQ(csv.status, 0);
  EXPECT_EQ(csv.out,
            "rin,id,shared,explanation\r\n"
            "1,1,no,base\r\n"
            "2,2,no,father\r\n"
            "3,3,no,mother\r\n"
            "4,4,no,father > father\r\n"
            "5,5,no,father > mother\r\n"
            "8,7,no,mother > mother\r\n"
            "6,8,no,father > father > father\r\n"
            "7,9,no,father > father > mother\r\n");

  ASSERT_EQ(run_tool(kinundo_binary(), {}, dir.path()).status, 0);
  RunResult undone = kinlist(dir, {"--changes"});
  EXPECT_EQ(undone.status, 0);
  EXPECT_EQ(undone.out,
            "last writing run: kinmark, as KINUNDO.DAT "
            "records it\n"
            "  RIN  before      after       holds\n"
            "    1  old1        1           before\n"
            "    2  old2        2           before\n"
            "    3  old3        3           before\n"
            "    4  old4        4           before\n"
            "    5  old5        5           before\n"
            "    6  old6        8           before\n"
            "    7  old7        9           before\n"
            "    8  old8        7           before\n"
            "changed IDs: 8; INDIV2.DAT holds 0 after, 8 before, 0 partly "
            "written, 0 neither: "
            "the run was undone\n");
}

// A field that reads as the ID the run gives, but holds bytes after its
// end, is changed by the run; the row shows those bytes, so that it does not
// look like no change.
TEST(KinlistChanges, AChangeAfterTheEndOfAnIdShows) {
  Database db = pedigree_collapse();
  db.people[0].id = std::string("1\0junk", 6);
  ScratchDir dir;
  dir.write_database(db);
  ASSERT_EQ(run_tool(kinmark_binary(), {}, dir.path()).status, 0);
  RunResult r = kinlist(dir, {"--changes"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\n    1  1\\x00junk   1           after\n"),
            std::string::npos)
      << r.out;
}

// The sample after a default kinmark run, as a tree: every individual the
// run numbered, under the one they were reached from.
const char kSampleTree[] =
    "1  1  base\n"
    "|-- 1.A  10  wife\n"
    "|-- 1.B  11  wife\n"
    "|-- 1.1  22  child\n"
    "|-- 1.2  21  child\n"
    "|-- 1.3  20  child\n"
    "|-- 1.4  19  child\n"
    "|-- 1.5  18  child\n"
    "|-- 1.6  17  child\n"
    "|-- 1.7  16  child\n"
    "|-- 1.8  15  child\n"
    "|-- 1.9  14  child\n"
    "|-- 1.a  13  child\n"
    "|-- 1.b  12  daughter\n"
    "|   |-- 1.bA  31  son-in-law\n"
    "|   `-- 1.b1  32  grandchild\n"
    "|-- 1.c  24  child\n"
    "`-- 1.d  23  child\n"
    "2  2  father\n"
    "`-- 2.1  25  sister\n"
    "    |-- 2.1A  26  brother-in-law\n"
    "    `-- 2.11  27  nephew or niece\n"
    "3  3  mother\n"
    "4  4  grandfather\n"
    "`-- 4.1  28  uncle\n"
    "    |-- 4.1A  29  spouse of the uncle\n"
    "    `-- 4.11  30  first cousin\n"
    "5  5  grandmother\n"
    "6  6  grandfather\n"
    "7  7  grandmother\n"
    "8  8  great-grandfather\n"
    "9  9  great-grandmother\n";

TEST(KinlistTree, TheSampleAfterADefaultRun) {
  ScratchDir dir;
  dir.write_database(sample_family());
  ASSERT_EQ(run_tool(kinmark_binary(), {}, dir.path()).status, 0);
  RunResult r = kinlist(dir, {"--tree"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, kSampleTree);

  // Each line below another holds that line's ID and one character more,
  // and the "." after an ancestor number.
  std::vector<std::string> ids_by_depth;
  size_t lines = 0;
  for (size_t start = 0; start < r.out.size(); ++lines) {
    size_t end = r.out.find('\n', start);
    std::string line = r.out.substr(start, end - start);
    start = end + 1;
    size_t depth = 0;
    while (line.compare(depth * 4, 4, "|-- ") != 0 &&
           line.compare(depth * 4, 4, "`-- ") != 0 &&
           (line.compare(depth * 4, 4, "|   ") == 0 ||
            line.compare(depth * 4, 4, "    ") == 0)) {
      ++depth;
    }
    size_t id_start =
        line[0] == '|' || line[0] == '`' || line[0] == ' ' ? depth * 4 + 4 : 0;
    if (id_start != 0) ++depth;
    std::string id =
        line.substr(id_start, line.find("  ", id_start) - id_start);
    ids_by_depth.resize(depth);
    if (depth > 0) {
      std::string above = ids_by_depth[depth - 1];
      if (above.find('.') == std::string::npos) above += ".";
      EXPECT_EQ(id.substr(0, id.size() - 1), above) << line;
    }
    ids_by_depth.push_back(id);
  }
  EXPECT_EQ(lines, 32u);
}

// Without an undo file and without ID 1, the IDs read as a base couple's;
// the terms follow the same reading as the explanations beside them, not a
// numbering from RIN 1.
TEST(KinlistRelation, TermsReadTheIdsAsTheSchemeLineSays) {
  ScratchDir dir;
  Database db = sample_family();
  db.people[9].id = "2.1";  // RIN 10
  dir.write_database(db);
  RunResult r = kinlist(dir, {"--relation", "--explain"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "scheme: ancestors numbered, with \".\" (the default); base "
            "couple, as no one holds ID 1; assumed, as there is no "
            "KINUNDO.DAT\n"
            "   10  2.1         husband > child 1  husband > child 1\n"
            "   33  OLD         -                  -\n"
            "   34  X7          -                  -\n"
            "individuals: 34, IDs: 3, shared IDs: 0\n");
}

TEST(KinlistRelation, TheSampleAfterADefaultRun) {
  ScratchDir dir;
  dir.write_database(sample_family());
  ASSERT_EQ(run_tool(kinmark_binary(), {}, dir.path()).status, 0);
  RunResult r = kinlist(dir, {"--relation", "--explain", "--order=id"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(
      r.out,
      "scheme: ancestors numbered, with \".\" (the default); base individual; "
      "as KINUNDO.DAT records: kinmark\n"
      "    1  1           base                 base\n"
      "   10  1.A         wife                 base > spouse (marriage A)\n"
      "   11  1.B         wife                 base > spouse (marriage B)\n"
      "   22  1.1         child                base > child 1\n"
      "   21  1.2         child                base > child 2\n"
      "   20  1.3         child                base > child 3\n"
      "   19  1.4         child                base > child 4\n"
      "   18  1.5         child                base > child 5\n"
      "   17  1.6         child                base > child 6\n"
      "   16  1.7         child                base > child 7\n"
      "   15  1.8         child                base > child 8\n"
      "   14  1.9         child                base > child 9\n"
      "   13  1.a         child                base > child 10\n"
      "   12  1.b         daughter             base > child 11\n"
      "   31  1.bA        son-in-law           base > child 11 > spouse "
      "(marriage A)\n"
      "   32  1.b1        grandchild           base > child 11 > child 1\n"
      "   24  1.c         child                base > child 12\n"
      "   23  1.d         child                base > child 13\n"
      "    2  2           father               father\n"
      "   25  2.1         sister               father > child 1\n"
      "   26  2.1A        brother-in-law       father > child 1 > spouse "
      "(marriage A)\n"
      "   27  2.11        nephew or niece      father > child 1 > child 1\n"
      "    3  3           mother               mother\n"
      "    4  4           grandfather          father > father\n"
      "   28  4.1         uncle                father > father > child 1\n"
      "   29  4.1A        spouse of the uncle  father > father > child 1 > "
      "spouse (marriage A)\n"
      "   30  4.11        first cousin         father > father > child 1 > "
      "child 1\n"
      "    5  5           grandmother          father > mother\n"
      "    6  6           grandfather          mother > father\n"
      "    7  7           grandmother          mother > mother\n"
      "    8  8           great-grandfather    father > father > father\n"
      "    9  9           great-grandmother    father > father > mother\n"
      "   33  OLD         -                    -\n"
      "   34  X7          -                    -\n"
      "individuals: 34, IDs: 34, shared IDs: 0\n");

  RunResult csv = kinlist(dir, {"--relation", "--csv"});
  EXPECT_EQ(csv.status, 0);
  const std::string csv_start =
      "rin,id,shared,explanation,relationship\r\n"
      "1,1,no,,base\r\n"
      "2,2,no,,father\r\n"
      "3,3,no,,mother\r\n"
      "4,4,no,,grandfather\r\n";
  EXPECT_EQ(csv.out.substr(0, csv_start.size()), csv_start);
}

// The preview of a run on the sample as kinmark -m5 -a would change it,
// after a default run: nothing is written, and the real run then changes
// just these fields.
TEST(KinlistPreview, TheSampleAsItWouldChange) {
  ScratchDir dir;
  dir.write_database(sample_family());
  ASSERT_EQ(run_tool(kinmark_binary(), {}, dir.path()).status, 0);
  const std::string preview_text =
      "preview of kinmark -m5 -a: nothing is written\n"
      "  RIN  before      after       relationship\n"
      "    1  1           2           husband of the base couple\n"
      "   10  1.A         3           wife of the base couple\n"
      "   11  1.B         2B          husband's wife\n"
      "   12  1.b         2b          daughter of the couple\n"
      "   13  1.a         2a          child of the couple\n"
      "   14  1.9         29          child of the couple\n"
      "   15  1.8         28          child of the couple\n"
      "   16  1.7         27          child of the couple\n"
      "   17  1.6         26          child of the couple\n"
      "   18  1.5         25          child of the couple\n"
      "   19  1.4         24          child of the couple\n"
      "   20  1.3         23          child of the couple\n"
      "   21  1.2         22          child of the couple\n"
      "   22  1.1         21          child of the couple\n"
      "   23  1.d         2d          husband's child\n"
      "   24  1.c         2c          husband's child\n"
      "   31  1.bA        2bA         son-in-law of the couple\n"
      "   32  1.b1        2b1         grandchild of the couple\n"
      "IDs that would change: 18, of which 18 replace a non-empty ID\n";
  RunResult r = kinlist(dir, {"--relation", "--preview", "-m5", "-a"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, preview_text);

  RunResult plain =
      kinlist(dir, {"--explain", "--order=id", "--preview", "+A", "-r12"});
  EXPECT_EQ(plain.status, 0);
  const std::string plain_start =
      "preview of kinmark +A -r12: nothing is written\n"
      "  RIN  before      after       explanation\n"
      "   12  1.b         1           base\n";
  EXPECT_EQ(plain.out.substr(0, plain_start.size()), plain_start);

  RunResult previewed_csv =
      kinlist(dir, {"--relation", "--csv", "--preview", "-m5", "-a"});
  ASSERT_EQ(run_tool(kinmark_binary(), {"-m5", "-a"}, dir.path()).status, 0);
  // --changes names the IDs after the run as the preview did: the columns
  // are the same but for the state column.
  RunResult changed_csv = kinlist(dir, {"--changes", "--relation", "--csv"});
  std::string expected_csv;
  for (size_t start = 0; start < previewed_csv.out.size();) {
    size_t end = previewed_csv.out.find("\r\n", start);
    std::string line = previewed_csv.out.substr(start, end - start);
    start = end + 2;
    size_t third = line.find(',', line.find(',', line.find(',') + 1) + 1);
    expected_csv += line.substr(0, third) +
                    (start == line.size() + 2 ? ",holds" : ",after") +
                    line.substr(third) + "\r\n";
  }
  EXPECT_EQ(changed_csv.out, expected_csv);
  RunResult changes = kinlist(dir, {"--changes"});
  std::string expected_changes =
      "last writing run: kinmark -m5 -a, as KINUNDO.DAT records it\n"
      "  RIN  before      after       holds\n";
  for (size_t start = preview_text.find("\n    1  ");
       start + 1 < preview_text.rfind("IDs that");) {
    size_t end = preview_text.find('\n', start + 1);
    // The row without its relationship column, with the state column.
    expected_changes += preview_text.substr(start + 1, 29) + "  after\n";
    start = end;
  }
  expected_changes +=
      "changed IDs: 18; INDIV2.DAT holds 18 after, 0 before, 0 partly "
      "written, 0 neither: "
      "the run stands\n";
  EXPECT_EQ(changes.out, expected_changes);

  // Once the run is made, its preview finds nothing more to change.
  RunResult again = kinlist(dir, {"--preview", "-m5", "-a"});
  EXPECT_EQ(again.out,
            "preview of kinmark -m5 -a: nothing is written\n"
            "  RIN  before      after\n"
            "IDs that would change: 0, of which 0 replace a non-empty ID\n");
}

// What kinmark refuses, --preview refuses with kinmark's message; and
// --relation and --tree load the files as kinmark does.
TEST(KinlistPreview, RefusedSwitchesAndDatabases) {
  const std::string refused =
      "\n--preview takes kinmark's switches, and kinmark refuses ";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } bad_switches[] = {
      {{"--preview", "-x"}, refused + "\"-x\"."},
      {{"--preview", "-r1", "--csv"}, refused + "\"--csv\"."},
      {{"--preview", "r1"}, refused + "\"r1\"."},
      {{"--preview", "-"}, refused + "\"-\"."},
  };
  for (const Case& c : bad_switches) {
    ScratchDir dir;
    RunResult r = kinlist(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, kUsage + c.err);
  }

  // A database that kinmark refuses: kinmark's message, exit 1, for every
  // option that loads both files.
  Database looping = sample_family();
  looping.people[12].next_sibling = 12;  // RIN 13's chain comes back to 12
  struct Refused {
    const char* what;
    Database db;
    bool marr;
    std::vector<std::string> kinmark_args;
  } refusals[] = {
      {"no such base", sample_family(), true, {"-r35"}},
      {"no such couple", sample_family(), true, {"-m10"}},
      {"no MARR2.DAT", sample_family(), false, {}},
      {"a chain of children that never ends", looping, true, {}},
  };
  for (const Refused& c : refusals) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write_database(c.db);
    if (!c.marr) std::remove(dir.file("MARR2.DAT").c_str());
    // kinmark, in a copy, for its message.
    ScratchDir copy;
    copy.write_database(c.db);
    if (!c.marr) std::remove(copy.file("MARR2.DAT").c_str());
    RunResult marked = run_tool(kinmark_binary(), c.kinmark_args, copy.path());
    ASSERT_EQ(marked.status, 1);
    ASSERT_NE(marked.err, "");
    std::vector<std::string> preview = {"--preview"};
    preview.insert(preview.end(), c.kinmark_args.begin(), c.kinmark_args.end());
    RunResult r = kinlist(dir, preview);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, marked.err);
    if (c.kinmark_args.empty()) {
      for (const char* option : {"--relation", "--tree"}) {
        RunResult loaded = kinlist(dir, {option});
        EXPECT_EQ(loaded.status, 1) << option;
        EXPECT_EQ(loaded.out, "") << option;
        EXPECT_EQ(loaded.err, marked.err) << option;
      }
    }
  }

  // A base that names no one is no refusal of the terms: a database
  // without individuals has no base 1, and its listing has no terms.
  {
    ScratchDir empty;
    empty.write_database(Database{});
    for (const char* option : {"--relation", "--tree"}) {
      RunResult r = kinlist(empty, {option});
      EXPECT_EQ(r.status, 0) << option;
      EXPECT_EQ(r.err, "") << option;
    }
    EXPECT_EQ(kinlist(empty, {"--relation"}).out,
              "individuals: 0, IDs: 0, shared IDs: 0\n");
  }

  // The lock is shared: another reader does not stop a preview, a writer
  // does.
  for (bool exclusive : {true, false}) {
    ScratchDir dir;
    dir.write_database(sample_family());
    HeldLock held(dir.file("INDIV2.DAT"), exclusive);
    ASSERT_TRUE(held.taken());
    for (const char* option : {"--preview", "--relation", "--tree"}) {
      RunResult r = kinlist(dir, {option});
      EXPECT_EQ(r.status, exclusive ? 1 : 0) << option;
      EXPECT_EQ(r.err,
                exclusive ? "\"INDIV2.DAT\" is in use by another run!" : "")
          << option;
    }
  }
}

}  // namespace
}  // namespace kintest
