// The read-only lister: what it prints with each option, and that it never
// writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/undo_file.h"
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
    "       --help       = Show this text\n"
    "       --version    = Show the version\n"
    "kinlist never writes a file. See kinlist(1) for more.";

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

// The sample family after three kinmark runs, one row per ID: RIN order,
// and the RINs in genealogical order. Before the runs only RINs 33 and 34
// hold IDs, which no run changes.
struct SampleRow {
  unsigned rin;
  std::string id;
  std::string words;
};

struct SampleRun {
  std::vector<std::string> kinmark_args;
  std::string scheme;
  std::vector<SampleRow> rows;
  std::vector<unsigned> id_order;
};

bool changed_by_the_run(unsigned rin) { return rin != 33 && rin != 34; }

// The listing as kinlist(1) lays it out, for rows without shared IDs; with
// `changes`, the changes of the run.
std::string expected_listing(const SampleRun& run,
                             const std::vector<unsigned>& order, bool explain,
                             bool csv, bool changes) {
  std::string command = "kinmark";
  for (const std::string& arg : run.kinmark_args) command += " " + arg;
  std::string out;
  if (changes && csv) {
    out = "rin,before,after,holds,explanation\r\n";
  } else if (changes) {
    out = "last writing run: " + command + ", as KINUNDO.DAT records it\n" +
          "  RIN  before      after       holds" +
          (explain ? "    explanation\n" : "\n");
  } else if (csv) {
    out = "rin,id,shared,explanation\r\n";
  } else if (explain) {
    out = "scheme: " + run.scheme + "\n";
  }
  unsigned listed = 0;
  for (unsigned rin : order) {
    if (changes && !changed_by_the_run(rin)) continue;
    ++listed;
    const SampleRow* row = nullptr;
    for (const SampleRow& r : run.rows) {
      if (r.rin == rin) row = &r;
    }
    const char* words = explain ? row->words.c_str() : "";
    char line[200];
    if (changes && csv) {
      snprintf(line, sizeof line, "%u,,%s,after,%s\r\n", rin, row->id.c_str(),
               words);
    } else if (changes) {
      snprintf(line, sizeof line,
               explain ? "%5u  (empty)     %-10s  after    %s\n"
                       : "%5u  (empty)     %-10s  after\n",
               rin, row->id.c_str(), words);
    } else if (csv) {
      snprintf(line, sizeof line, "%u,%s,no,%s\r\n", rin, row->id.c_str(),
               words);
    } else if (explain) {
      snprintf(line, sizeof line, "%5u  %-10s  %s\n", rin, row->id.c_str(),
               words);
    } else {
      snprintf(line, sizeof line, "%5u  %s\n", rin, row->id.c_str());
    }
    out += line;
  }
  std::string n = std::to_string(listed);
  if (changes && !csv) {
    out += "changed IDs: " + n + "; INDIV2.DAT holds " + n +
           " after, 0 before, 0 partly written, 0 neither: the run stands\n";
  } else if (!csv) {
    out += "individuals: 34, IDs: " + n + ", shared IDs: 0\n";
  }
  return out;
}

std::vector<SampleRun> sample_runs() {
  return {
      {{},
       "ancestors numbered, with \".\" (the default); base individual; as "
       "KINUNDO.DAT records: kinmark",
       {
           {1, "1", "base"},
           {2, "2", "father"},
           {3, "3", "mother"},
           {4, "4", "father > father"},
           {5, "5", "father > mother"},
           {6, "6", "mother > father"},
           {7, "7", "mother > mother"},
           {8, "8", "father > father > father"},
           {9, "9", "father > father > mother"},
           {10, "1.A", "base > spouse (marriage A)"},
           {11, "1.B", "base > spouse (marriage B)"},
           {12, "1.b", "base > child 11"},
           {13, "1.a", "base > child 10"},
           {14, "1.9", "base > child 9"},
           {15, "1.8", "base > child 8"},
           {16, "1.7", "base > child 7"},
           {17, "1.6", "base > child 6"},
           {18, "1.5", "base > child 5"},
           {19, "1.4", "base > child 4"},
           {20, "1.3", "base > child 3"},
           {21, "1.2", "base > child 2"},
           {22, "1.1", "base > child 1"},
           {23, "1.d", "base > child 13"},
           {24, "1.c", "base > child 12"},
           {25, "2.1", "father > child 1"},
           {26, "2.1A", "father > child 1 > spouse (marriage A)"},
           {27, "2.11", "father > child 1 > child 1"},
           {28, "4.1", "father > father > child 1"},
           {29, "4.1A", "father > father > child 1 > spouse (marriage A)"},
           {30, "4.11", "father > father > child 1 > child 1"},
           {31, "1.bA", "base > child 11 > spouse (marriage A)"},
           {32, "1.b1", "base > child 11 > child 1"},
           {33, "OLD", "-"},
           {34, "X7", "-"},
       },
       {1,  10, 11, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 31, 32, 24,
        23, 2,  25, 26, 27, 3,  4,  28, 29, 30, 5,  6,  7,  8,  9,  33, 34}},
      // No ancestor numbers and no separator.
      {{"-a"},
       "ancestors not numbered, no \".\" (-a); base individual; as "
       "KINUNDO.DAT records: kinmark -a",
       {
           {1, "1", "base"},
           {10, "1A", "base > spouse (marriage A)"},
           {11, "1B", "base > spouse (marriage B)"},
           {12, "1b", "base > child 11"},
           {13, "1a", "base > child 10"},
           {14, "19", "base > child 9"},
           {15, "18", "base > child 8"},
           {16, "17", "base > child 7"},
           {17, "16", "base > child 6"},
           {18, "15", "base > child 5"},
           {19, "14", "base > child 4"},
           {20, "13", "base > child 3"},
           {21, "12", "base > child 2"},
           {22, "11", "base > child 1"},
           {23, "1d", "base > child 13"},
           {24, "1c", "base > child 12"},
           {31, "1bA", "base > child 11 > spouse (marriage A)"},
           {32, "1b1", "base > child 11 > child 1"},
           {33, "OLD", "-"},
           {34, "X7", "-"},
       },
       {1,  10, 11, 22, 21, 20, 19, 18, 17, 16,
        15, 14, 13, 12, 31, 32, 24, 23, 33, 34}},
      // The parents as the base couple.
      {{"-m1"},
       "ancestors numbered, with \".\" (the default); base couple; as "
       "KINUNDO.DAT records: kinmark -m1",
       {
           {1, "2.2", "husband > child 2"},
           {2, "2", "husband"},
           {3, "3", "wife"},
           {4, "4", "husband > father"},
           {5, "5", "husband > mother"},
           {6, "6", "wife > father"},
           {7, "7", "wife > mother"},
           {8, "8", "husband > father > father"},
           {9, "9", "husband > father > mother"},
           {10, "2.2A", "husband > child 2 > spouse (marriage A)"},
           {11, "2.2B", "husband > child 2 > spouse (marriage B)"},
           {12, "2.2b", "husband > child 2 > child 11"},
           {13, "2.2a", "husband > child 2 > child 10"},
           {14, "2.29", "husband > child 2 > child 9"},
           {15, "2.28", "husband > child 2 > child 8"},
           {16, "2.27", "husband > child 2 > child 7"},
           {17, "2.26", "husband > child 2 > child 6"},
           {18, "2.25", "husband > child 2 > child 5"},
           {19, "2.24", "husband > child 2 > child 4"},
           {20, "2.23", "husband > child 2 > child 3"},
           {21, "2.22", "husband > child 2 > child 2"},
           {22, "2.21", "husband > child 2 > child 1"},
           {23, "2.2d", "husband > child 2 > child 13"},
           {24, "2.2c", "husband > child 2 > child 12"},
           {25, "2.1", "husband > child 1"},
           {26, "2.1A", "husband > child 1 > spouse (marriage A)"},
           {27, "2.11", "husband > child 1 > child 1"},
           {28, "4.1", "husband > father > child 1"},
           {29, "4.1A", "husband > father > child 1 > spouse (marriage A)"},
           {30, "4.11", "husband > father > child 1 > child 1"},
           {31, "2.2bA", "husband > child 2 > child 11 > spouse (marriage A)"},
           {32, "2.2b1", "husband > child 2 > child 11 > child 1"},
           {33, "OLD", "-"},
           {34, "X7", "-"},
       },
       {2,  25, 26, 27, 1,  10, 11, 22, 21, 20, 19, 18, 17, 16, 15, 14, 13,
        12, 31, 32, 24, 23, 3,  4,  28, 29, 30, 5,  6,  7,  8,  9,  33, 34}},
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

    std::vector<unsigned> rin_order;
    for (const SampleRow& row : run.rows) rin_order.push_back(row.rin);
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
      RunResult r = kinlist(dir, args);
      EXPECT_EQ(r.status, 0) << what;
      EXPECT_EQ(r.err, "") << what;
      EXPECT_EQ(r.out, expected_listing(run, by_id ? run.id_order : rin_order,
                                        explain, csv, changes))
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
      {{"--version"}, 0, "kinlist 1.0.0\n", ""},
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

}  // namespace
}  // namespace kintest
