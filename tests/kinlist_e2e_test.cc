// The read-only lister: what it prints with each option, and that it never
// writes. Whole listings are compared with the files under
// tests/expected/kinlist/, one folder per database state, one file per
// command line (KIN_REWRITE_EXPECTED=1 writes them anew).

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "familydb/undo_file_for_testing.h"
#include "tests/expected_output.h"
#include "tests/family_gen.h"
#include "tests/gedcom_export.h"
#include "tests/read_only_run.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"

namespace kintest {
namespace {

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

// Puts `text` into the ID field of RIN `rin` of the INDIV2.DAT in `dir`, as
// a user of the genealogy application types an ID.
void type_id(const ScratchDir& dir, unsigned rin, const std::string& text) {
  write_file(dir.file("INDIV2.DAT"), with_id_field(dir.indiv(), rin, text));
}

// The sample's GEDCOM export of examples/, as FAMILY.GED in `dir`.
void copy_family_ged(const ScratchDir& dir) {
  write_file(dir.file("FAMILY.GED"),
             read_file(std::string(EXAMPLES_DIR) + "/FAMILY.GED"));
}

// A cousin marriage below the base: the base (RIN 1) and his wife (2) have
// a son (3) and a daughter (4), each married (to 5 and to 6), whose
// children (7 and 8) marry each other and have a daughter (9), who is
// unmarried; the base's parents are 10 and 11.
Database cousin_marriage() {
  Database db;
  db.people = {
      // first_marriage, parents_marriage, next_sibling
      {2, 1, 0},  //  1 the base
      {2, 0, 0},  //  2 his wife
      {3, 2, 4},  //  3 their son, first in the chain
      {4, 2, 0},  //  4 their daughter
      {3, 0, 0},  //  5 the son's wife
      {4, 0, 0},  //  6 the daughter's husband
      {5, 3, 0},  //  7 the son's son
      {5, 4, 0},  //  8 the daughter's daughter, married to her cousin
      {0, 5, 0},  //  9 their daughter
      {1, 0, 0},  // 10 the base's father
      {1, 0, 0},  // 11 the base's mother
  };
  db.marriages = {
      // husband, wife, first_child
      {10, 11, 1}, {1, 2, 3}, {3, 5, 7}, {6, 4, 8}, {7, 8, 9},
  };
  return db;
}

// Its export as FAMILY.GED in `dir`, where RIN 9 has SEX F, which no
// marriage of the database shows.
void write_cousins_ged(const ScratchDir& dir) {
  GedcomExport exported = export_gedcom(cousin_marriage());
  exported.people[9 - 1].sex = "F";
  write_file(dir.file("FAMILY.GED"), gedcom_text(exported));
}

void run_ok(const char* binary, const std::vector<std::string>& args,
            const ScratchDir& dir) {
  RunResult r = run_tool(binary, args, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
}

// The name of the file of kinlist's output with `args`: each argument
// without its leading "--" and with "=" as "-", joined by "_"; "plain" for
// none.
std::string listing_file(const std::vector<std::string>& args) {
  std::string name;
  for (std::string arg : args) {
    if (arg.rfind("--", 0) == 0) arg = arg.substr(2);
    std::replace(arg.begin(), arg.end(), '=', '-');
    name += (name.empty() ? "" : "_") + arg;
  }
  return (name.empty() ? "plain" : name) + ".txt";
}

// Every combination of --changes, --explain, --order=id and --csv.
std::vector<std::vector<std::string>> combinations() {
  std::vector<std::vector<std::string>> all;
  for (int options = 0; options < 16; ++options) {
    std::vector<std::string> args;
    if (options & 8) args.push_back("--changes");
    if (options & 1) args.push_back("--explain");
    if (options & 2) args.push_back("--order=id");
    if (options & 4) args.push_back("--csv");
    all.push_back(args);
  }
  return all;
}

// The sample after `kinmark` with `args`: before it only RINs 33 and 34
// hold IDs, which no run changes, so that --changes lists every other RIN.
std::function<void(const ScratchDir&)> sample_after(
    const std::vector<std::vector<std::string>>& kinmark_runs) {
  return [kinmark_runs](const ScratchDir& dir) {
    dir.write_database(sample_family());
    for (const std::vector<std::string>& args : kinmark_runs) {
      run_ok(kinmark_binary(), args, dir);
    }
  };
}

// A database state, and the listings taken in it.
struct DatabaseState {
  const char* name;  // its folder under tests/expected/kinlist/
  std::function<void(const ScratchDir&)> prepare;
  std::vector<std::vector<std::string>> listings;
};

std::vector<DatabaseState> states() {
  std::vector<DatabaseState> all;
  // The sample after each scheme's run, under every option.
  const struct {
    const char* name;
    std::vector<std::string> kinmark_args;
  } runs[] = {{"sample-kinmark", {}},
              {"sample-kinmark-a", {"-a"}},
              {"sample-kinmark-m1", {"-m1"}}};
  for (const auto& run : runs) {
    DatabaseState setup{run.name, sample_after({run.kinmark_args}),
                        combinations()};
    for (std::vector<std::string> extra : {
             std::vector<std::string>{"--relation", "--explain"},
             {"--relation", "--csv"},
             {"--tree"},
             {"--changes", "--relation", "--explain"},
         }) {
      setup.listings.push_back(extra);
    }
    all.push_back(setup);
  }
  DatabaseState& after_default = all[0];
  for (std::vector<std::string> extra : {
           std::vector<std::string>{"--relation", "--explain", "--order=id"},
           {"--relation", "--preview", "-m5", "-a"},
           {"--relation", "--csv", "--preview", "-m5", "-a"},
           {"--explain", "--order=id", "--preview", "+A", "-r12"},
           {"--tree", "--preview", "-r25"},
           // Every ID that -o would keep is the one the run gives anyway:
           // keeping them costs nothing.
           {"--preview", "-o"},
       }) {
    after_default.listings.push_back(extra);
  }
  // The first run's 2 and 3 stay with RINs 2 and 3, whom -m5 -a does not
  // reach: held twice, but not in CSV.
  all.push_back(
      {"sample-kinmark-m5-a",
       sample_after({{}, {"-m5", "-a"}}),
       {{"--changes"}, {"--changes", "--csv"}, {"--preview", "-m5", "-a"}}});
  // PAPA typed on Johann's father: -o keeps it, and so leaves out everyone
  // reached only through him (his parents and grandparents, his brother's
  // family); his daughter Barbara is reached through her mother as 3.1.
  all.push_back({"sample-typed-papa",
                 [](const ScratchDir& dir) {
                   dir.write_database(sample_family());
                   type_id(dir, 2, "PAPA");
                 },
                 {{"--relation", "--preview", "-o"}}});
  // Before any run: a preview replaces no ID, and with no ID 1, 2 or 3 the
  // IDs read from RIN 1; the tree says that no one holds an ID of the run
  // it would draw, and counts the two IDs typed by hand.
  all.push_back({"sample",
                 sample_after({}),
                 {{"--preview"},
                  {"--explain"},
                  {"--relation", "--explain"},
                  {"--tree"}}});
  // The names of FAMILY.GED beside the RINs in every view, after a default
  // run.
  const std::string ged = "FAMILY.GED";
  all.push_back({"sample-kinmark-names",
                 [](const ScratchDir& dir) {
                   sample_after({{}})(dir);
                   copy_family_ged(dir);
                 },
                 {{"--names", ged},
                  {"--names", ged, "--explain", "--order=id"},
                  {"--names", ged, "--relation"},
                  {"--names", ged, "--tree"},
                  {"--names", ged, "--changes", "--relation"},
                  {"--names", ged, "--preview", "-r25"},
                  {"--names", ged, "--relation", "--explain", "--preview",
                   "-m5", "-a"}}});
  // Cousins married to each other: both lines say so, and their daughter
  // hangs under her father, as their marriage has no spouse line.
  all.push_back({"cousins-kinmark",
                 [](const ScratchDir& dir) {
                   dir.write_database(cousin_marriage());
                   write_cousins_ged(dir);
                   run_ok(kinmark_binary(), {}, dir);
                 },
                 {{"--tree"}, {"--names", ged, "--tree"}}});
  // IDs left over or typed by hand on individuals that their paths do not
  // lead to: RIN 33 holds the wife's 1.A, unrelated RIN 34 the father's 2.
  all.push_back({"sample-kinmark-typed",
                 [](const ScratchDir& dir) {
                   sample_after({{}})(dir);
                   type_id(dir, 33, "1.A");
                   type_id(dir, 34, "2");
                 },
                 {{"--relation", "--explain"}, {"--tree"}}});
  // A second run with -o keeps the IDs of the first: the terms and the tree
  // are those of the -o run, computed from the IDs it kept, and where a kept
  // ID is not the -o run's own, its path is walked in the family.
  all.push_back({"sample-kinmark-r1-then-r5-o",
                 sample_after({{"-r1"}, {"-r5", "-o"}}),
                 {{"--tree"}, {"--relation", "--explain"}}});
  all.push_back({"sample-kinmark-r1-then-r1-o",
                 [](const ScratchDir& dir) {
                   sample_after({{"-r1"}})(dir);
                   type_id(dir, 22, "");
                   run_ok(kinmark_binary(), {"-r1", "-o"}, dir);
                 },
                 {{"--relation", "--explain"}, {"--tree"}}});
  all.push_back(
      {"pedigree-kinmark",
       [](const ScratchDir& dir) {
         dir.write_database(pedigree_collapse());
         run_ok(kinmark_binary(), {}, dir);
       },
       {{"--changes", "--explain"}, {"--csv", "--explain", "--order=id"}}});
  all.push_back({"pedigree-kinmark-kinundo",
                 [](const ScratchDir& dir) {
                   dir.write_database(pedigree_collapse());
                   run_ok(kinmark_binary(), {}, dir);
                   run_ok(kinundo_binary(), {}, dir);
                 },
                 {{"--changes"}}});
  // One of each kind of ID, and no KINUNDO.DAT.
  all.push_back(
      {"assorted-ids",
       [](const ScratchDir& dir) { dir.write_database(assorted_ids()); },
       {{},
        {"--explain"},
        {"--order=id"},
        {"--order=id", "--order=rin", "--csv"},
        {"--csv", "--explain", "--order=id"}}});
  // What a kinmark -a run changed, since partly undone and edited.
  all.push_back({"partial-undo",
                 [](const ScratchDir& dir) {
                   dir.write_database(after_partial_undo());
                   write_undo_file(dir, kin::TOOL_KINMARK, kin::TOOL_KINMARK,
                                   {"-a"}, kPartialChanges);
                 },
                 {{"--changes"},
                  {"--changes", "--explain", "--order=id"},
                  {"--csv", "--changes"},
                  {"--csv", "--changes", "--explain"}}});
  // Trees deeper than their indent: a line of descent, and a ladder whose
  // every rung leaves a sister to draw after the rungs below.
  for (const char* shape : {"line", "ladder"}) {
    all.push_back({shape == std::string("line") ? "line-40" : "ladder-80",
                   [shape](const ScratchDir& dir) {
                     dir.write_database(shape == std::string("line")
                                            ? line_of_descent(40)
                                            : pedigree_ladder(80));
                     run_ok(kinmark_binary(), {}, dir);
                   },
                   {{"--tree"}}});
  }
  return all;
}

TEST(KinlistListings, EachAsItsExpectedFile) {
  for (const DatabaseState& setup : states()) {
    ScratchDir dir;
    setup.prepare(dir);
    if (::testing::Test::HasFatalFailure()) return;
    for (const std::vector<std::string>& args : setup.listings) {
      const std::string file =
          std::string("kinlist/") + setup.name + "/" + listing_file(args);
      SCOPED_TRACE(file);
      RunResult r = run_kinlist(dir, args);
      EXPECT_EQ(r.status, 0);
      EXPECT_EQ(r.err, "");
      EXPECT_EQ(r.out, expected_output(file, r.out));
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
    RunResult r = run_kinlist(dir, {"--csv", "--explain"});
    EXPECT_EQ(r.status, 0) << mark;
    EXPECT_EQ(r.err, "") << mark;
    EXPECT_EQ(r.out, expected) << mark;
  }
}

TEST(Kinlist, HelpVersionAndBadOptions) {
  // The usage text, as --help prints it, then as refusals do.
  {
    ScratchDir dir;
    RunResult help = run_kinlist(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(help.out, expected_help("kinlist", help.out));
  }
  const std::string kUsage = usage_text("kinlist");
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--explain", "--help", "--csv"}, 0, kUsage + "\n", ""},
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
    RunResult r = run_kinlist(dir, c.args);
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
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
       "run was undone\n"
       "IDs held twice after the run: 0\n"},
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
       "0 neither: the run stands in part\n"
       "IDs held twice after the run: 0\n"},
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
       "run stands\n"
       "IDs held twice after the run: 0\n"},
      // Whom the run reached is not known, so neither are the IDs it left
      // held twice.
      {"kinmark from a base no longer in the file",
       kin::TOOL_KINMARK,
       kin::TOOL_KINMARK,
       {"-r9"},
       {{9, "", "1"}},
       "last writing run: kinmark -r9, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    9  (empty)     1           neither\n"
       "changed IDs: 1; INDIV2.DAT holds 0 after, 0 before, 0 partly written, "
       "1 neither: the run stands in part\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    Database db = after_partial_undo();
    db.people.push_back({});  // RIN 6, empty
    dir.write_database(db);
    write_undo_file(dir, c.writer, c.run_tool, c.args, c.changes);
    RunResult r = run_kinlist(dir, {"--changes"});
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
  RunResult r = run_kinlist(dir, {"--changes", "--explain"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "last writing run: kinmark, as KINUNDO.DAT records it\n"
            "  RIN  before      after       holds           explanation\n"
            "    4  OLD         1.A         before          base > spouse "
            "(marriage A)\n"
            "    5  keXX        abep        partly written  -\n"
            "changed IDs: 2; INDIV2.DAT holds 0 after, 1 before, 1 partly "
            "written, 0 neither: the run stands in part\n"
            "IDs held twice after the run: 0\n");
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
       "no one holds ID 1 and someone holds 2 or 3; inferred, as KINUNDO.DAT "
       "records no kinmark run that stands\n"
       "    1  2           husband\n"
       "    2  31          wife > mother > mother > mother\n"
       "    3  2B          -\n"
       "individuals: 3, IDs: 3, shared IDs: 0\n"},
      {"no record", static_cast<kin::UndoTool>(0),
       "scheme: ancestors numbered, with \".\" (the default); base couple, as "
       "no one holds ID 1 and someone holds 2 or 3; inferred, as there is no "
       "KINUNDO.DAT\n"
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
    RunResult r = run_kinlist(dir, {"--explain"});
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
       "run stands\n"
       "IDs held twice after the run: 0\n",
       recorded},
      {"then kinundo", "",
       "last writing run: kinmark -m1 -a, as KINUNDO.DAT "
       "records it\n"
       "  RIN  before      after       holds\n"
       "    1  (empty)     22          before\n",
       "changed IDs: 23; INDIV2.DAT holds 0 after, 23 before, 0 partly "
       "written, 0 neither: the "
       "run was undone\n"
       "IDs held twice after the run: 0\n",
       // Only the two IDs typed by hand are left.
       "scheme: ancestors numbered, with \".\" (the default); base "
       "individual RIN 1, as no one holds ID 1, 2 or 3; inferred, as "
       "KINUNDO.DAT records no kinmark run that stands\n"},
      {"then kinundo --redo", "--redo",
       "last writing run: kinmark -m1 -a, as KINUNDO.DAT "
       "records it\n"
       "  RIN  before      after       holds\n"
       "    1  (empty)     22          after\n",
       "changed IDs: 23; INDIV2.DAT holds 23 after, 0 before, 0 partly "
       "written, 0 neither: the "
       "run stands\n"
       "IDs held twice after the run: 0\n",
       recorded},
  };
  for (const Step& step : steps) {
    if (step.undo != nullptr) {
      std::vector<std::string> args;
      if (*step.undo != '\0') args.push_back(step.undo);
      ASSERT_EQ(run_tool(kinundo_binary(), args, dir.path()).status, 0)
          << step.what;
    }
    RunResult r = run_kinlist(dir, {"--changes"});
    EXPECT_EQ(r.status, 0) << step.what;
    EXPECT_EQ(r.out.substr(0, step.changes_head.size()), step.changes_head)
        << step.what;
    EXPECT_EQ(r.out.substr(r.out.size() -
                           std::min(r.out.size(), step.changes_tail.size())),
              step.changes_tail)
        << step.what;
    r = run_kinlist(dir, {"--explain"});
    EXPECT_EQ(r.status, 0) << step.what;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n') + 1), step.scheme) << step.what;
  }
}

TEST(KinlistChanges, NoOrADamagedUndoFile) {
  ScratchDir dir;
  dir.write_database(after_partial_undo());
  RunResult r = run_kinlist(dir, {"--changes", "--csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "No changes to show: there is no KINUNDO.DAT.");

  // A damaged record of the run is refused wherever it is needed; a plain
  // listing does not read it.
  write_file(dir.file("KINUNDO.DAT"), "KINUNDO\x1a");
  for (const char* option : {"--changes", "--explain", "--order=id"}) {
    r = run_kinlist(dir, {option});
    EXPECT_EQ(r.status, 1) << option;
    EXPECT_EQ(r.out, "") << option;
    EXPECT_EQ(r.err,
              "\"KINUNDO.DAT\" is damaged: it is not an undo file of these "
              "tools!")
        << option;
  }
  r = run_kinlist(dir, {});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
}

// Whom a kinmark run reached, on which the IDs held twice after it depend,
// only its numbering tells, computed from both files as kinmark reads them;
// CSV, which leaves those rows out, reads INDIV2.DAT alone.
TEST(KinlistChanges, AKinmarkRunIsReadInItsFamily) {
  ScratchDir dir;
  dir.write_database(pedigree_collapse());
  run_ok(kinmark_binary(), {}, dir);
  const RunResult csv = run_kinlist(dir, {"--changes", "--csv"});
  ASSERT_EQ(std::remove(dir.file("MARR2.DAT").c_str()), 0);
  RunResult r = run_kinlist(dir, {"--changes"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error #2 trying to open \"MARR2.DAT\"!");
  r = run_kinlist(dir, {"--changes", "--csv"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, csv.out);
  EXPECT_NE(r.out.find("\r\n8,old8,7,after,\r\n"), std::string::npos);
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
    RunResult r = run_kinlist(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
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
  RunResult r = run_kinlist(dir, {"--changes"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("\n    1  1\\x00junk   1           after\n"),
            std::string::npos)
      << r.out;
}

// The sample's tree after a default run (its file is
// kinlist/sample-kinmark/tree.txt): every individual the run numbered, and
// each line's ID follows from the line above it. An ancestor's number is
// twice its child's, or one more for the mother; a child under a spouse
// line holds that ID without its marriage letter and one child symbol
// more; every other line that ID and one character more, with the "."
// after an ancestor number. The last line counts the two IDs typed by hand.
TEST(KinlistTree, EachLineFollowsFromTheLineAbove) {
  ScratchDir dir;
  dir.write_database(sample_family());
  run_ok(kinmark_binary(), {}, dir);
  RunResult r = run_kinlist(dir, {"--tree"});
  ASSERT_EQ(r.status, 0);
  const std::string last =
      "individuals who hold an ID that the run did not give them: 2\n";
  ASSERT_GE(r.out.size(), last.size());
  EXPECT_EQ(r.out.substr(r.out.size() - last.size()), last);
  const std::string tree = r.out.substr(0, r.out.size() - last.size());
  auto digits = [](const std::string& id) {
    return id.find_first_not_of("0123456789") == std::string::npos;
  };
  std::vector<std::string> ids_by_depth;
  size_t lines = 0;
  for (size_t start = 0; start < tree.size(); ++lines) {
    size_t end = tree.find('\n', start);
    std::string line = tree.substr(start, end - start);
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
      const std::string above = ids_by_depth[depth - 1];
      if (digits(id)) {
        ASSERT_TRUE(digits(above)) << line;
        EXPECT_EQ(std::stoul(id) / 2, std::stoul(above)) << line;
      } else if (!digits(above) &&
                 std::isupper(static_cast<unsigned char>(above.back())) != 0) {
        EXPECT_EQ(id.substr(0, id.size() - 1),
                  above.substr(0, above.size() - 1))
            << line;
      } else {
        EXPECT_EQ(id.substr(0, id.size() - 1),
                  digits(above) ? above + "." : above)
            << line;
      }
    }
    ids_by_depth.push_back(id);
  }
  EXPECT_EQ(lines, 32u);
}

// The ancestors as a pedigree under the base, in the order of their
// ancestor numbers, not of their RINs: the base, at RIN 3, with its parents
// at RINs 1 and 2 under it. A line whose ID INDIV2.DAT no longer holds says
// so, the highest RIN's as any other, and the last line counts it.
TEST(KinlistTree, APedigreeAndEveryOtherIdNoted) {
  Database db;
  db.people = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  db.marriages = {{1, 2, 3}};
  ScratchDir dir;
  dir.write_database(db);
  run_ok(kinmark_binary(), {"-r3"}, dir);
  type_id(dir, 3, "x");
  RunResult r = run_kinlist(dir, {"--tree"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "1  3  base  (INDIV2.DAT holds x)\n"
            "|-- 2  1  father\n"
            "`-- 3  2  mother\n"
            "individuals who hold an ID that the run did not give them: 1\n");
}

// Without a record of the run that stands, the run is read from the IDs,
// and every column and the tree follow that one reading; the scheme line
// says what gave the base away. A couple whose marriage names a wife alone
// is found by her 3.
TEST(KinlistRelation, TheRunReadFromTheIds) {
  // RIN 1 and 2 married, with RIN 3; MRIN 2 names the wife RIN 5 alone,
  // with RIN 6; RIN 4 is unrelated.
  Database family;
  family.people = {{1, 0, 0}, {1, 0, 0}, {0, 1, 0},
                   {0, 0, 0}, {2, 0, 0}, {0, 2, 0}};
  family.marriages = {{1, 2, 3}, {0, 5, 6}};
  const std::string line =
      "scheme: ancestors numbered, with \".\" (the "
      "default); ";
  const std::string no_record = "; inferred, as there is no KINUNDO.DAT\n";
  struct Case {
    const char* what;
    std::map<unsigned, std::string> ids;  // by RIN
    std::string out;
  } cases[] = {
      {"the one who holds 1",
       {{3, "1"}, {1, "2"}, {2, "3"}},
       line + "base individual RIN 3, the one who holds ID 1" + no_record +
           "    1  2           father  father\n"
           "    2  3           mother  mother\n"
           "    3  1           base    base\n"
           "individuals: 6, IDs: 3, shared IDs: 0\n"},
      {"several hold 1",
       {{3, "1"}, {6, "1"}},
       line + "base individual RIN 1, as 2 individuals hold ID 1" + no_record +
           "    3  1           -  base (the path leads to RIN 1)  (shared)\n"
           "    6  1           -  base (the path leads to RIN 1)  (shared)\n"
           "individuals: 6, IDs: 2, shared IDs: 1\n"},
      {"a couple's 2 and 3",
       {{1, "2"}, {2, "3"}, {3, "2.1"}},
       line +
           "base couple MRIN 1, as no one holds ID 1 and its husband holds 2 "
           "and its wife 3" +
           no_record +
           "    1  2           husband of the base couple  husband\n"
           "    2  3           wife of the base couple     wife\n"
           "    3  2.1         child of the couple         husband > child 1\n"
           "individuals: 6, IDs: 3, shared IDs: 0\n"},
      {"a wife's 3 alone",
       {{5, "3"}, {6, "3.1"}},
       line + "base couple MRIN 2, as no one holds ID 1 and its wife holds 3" +
           no_record +
           "    5  3           wife of the base couple  wife\n"
           "    6  3.1         child of the couple      wife > child 1\n"
           "individuals: 6, IDs: 2, shared IDs: 0\n"},
      // No marriage's partner holds it: a couple of none, the same in
      // every view, whose paths lead to no one.
      {"a 2 that no partner holds",
       {{4, "2"}},
       line +
           "base couple, as no one holds ID 1 and someone holds 2 or 3, but "
           "no marriage has a husband who holds 2 or a wife who holds 3" +
           no_record +
           "    4  2           -  husband (the path leads to no one)\n"
           "individuals: 6, IDs: 1, shared IDs: 0\n"},
      {"no 1, 2 or 3",
       {{4, "1.A"}},
       line + "base individual RIN 1, as no one holds ID 1, 2 or 3" +
           no_record +
           "    4  1.A         -  base > spouse (marriage A) (the path leads "
           "to RIN 2)\n"
           "individuals: 6, IDs: 1, shared IDs: 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Database db = family;
    for (const auto& held : c.ids) db.people[held.first - 1].id = held.second;
    ScratchDir dir;
    dir.write_database(db);
    RunResult r = run_kinlist(dir, {"--relation", "--explain"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.out);
  }
}

// kinmark, then KINUNDO.DAT removed: the run read from the IDs is the one
// that KINUNDO.DAT recorded, so the terms and the tree stay the same.
TEST(KinlistRelation, TheSameTermsAndTreeWithoutTheUndoFile) {
  FamilyShape shape;
  shape.max_individuals = 200;
  shape.old_id_percent = 0;
  const Database generated = generate_family(shape, 5);
  // A base with grandparents, so that the ancestors are numbered too.
  unsigned base = 1;
  for (unsigned r = 1; r <= generated.people.size(); ++r) {
    uint16_t m = generated.people[r - 1].parents_marriage;
    uint16_t father = m == 0 ? 0 : generated.marriages[m - 1].husband;
    if (father != 0 && generated.people[father - 1].parents_marriage != 0) {
      base = r;
      break;
    }
  }
  struct Case {
    const char* what;
    Database db;
    std::vector<std::string> kinmark_args;
  } cases[] = {
      {"the sample from Barbara", sample_family(), {"-r25"}},
      {"the sample from Johann and Margarethe", sample_family(), {"-m5"}},
      {"a generated family", generated, {"-r" + std::to_string(base)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    dir.write_database(c.db);
    run_ok(kinmark_binary(), c.kinmark_args, dir);
    RunResult terms = run_kinlist(dir, {"--relation", "--csv"});
    RunResult tree = run_kinlist(dir, {"--tree"});
    ASSERT_EQ(std::remove(dir.file("KINUNDO.DAT").c_str()), 0);
    EXPECT_EQ(run_kinlist(dir, {"--relation", "--csv"}).out, terms.out);
    EXPECT_EQ(run_kinlist(dir, {"--tree"}).out, tree.out);
    EXPECT_EQ(tree.out.find("INDIV2.DAT holds"), std::string::npos);
    EXPECT_GT(std::count(tree.out.begin(), tree.out.end(), '\n'), 20);
  }
}

// kinmark -m5 -a after a default run changes exactly the fields that its
// preview listed: --changes then shows the preview's rows, with the state
// column, and the same two IDs held twice, as the first run's 2 and 3 stay
// with RINs 2 and 3, whom the second does not reach.
TEST(KinlistPreview, TheRunChangesWhatItsPreviewListed) {
  ScratchDir dir;
  dir.write_database(sample_family());
  run_ok(kinmark_binary(), {}, dir);
  const std::string preview = run_kinlist(dir, {"--preview", "-m5", "-a"}).out;
  const std::string preview_csv =
      run_kinlist(dir, {"--relation", "--csv", "--preview", "-m5", "-a"}).out;
  run_ok(kinmark_binary(), {"-m5", "-a"}, dir);

  const std::string clashes =
      "RIN 2  2  kept from before, the same ID as RIN 1\n"
      "RIN 3  3  kept from before, the same ID as RIN 10\n";
  const std::string preview_end =
      clashes +
      "IDs that would change: 18, of which 18 replace a non-empty ID\n"
      "IDs that would be held twice after the run: 2\n"
      "kinclear first clears the IDs of an earlier numbering\n";
  ASSERT_GT(preview.size(), preview_end.size());
  EXPECT_EQ(preview.substr(preview.size() - preview_end.size()), preview_end);
  std::string expected =
      "last writing run: kinmark -m5 -a, as KINUNDO.DAT "
      "records it\n"
      "  RIN  before      after       holds\n";
  size_t rows = 0;
  for (size_t start = preview.find('\n', preview.find('\n') + 1) + 1;
       preview.compare(start, 4, "RIN ") != 0;) {
    size_t end = preview.find('\n', start);
    std::string row = preview.substr(start, end - start);
    row.resize(29, ' ');  // the after column, padded as it is no longer last
    expected += row + "  after\n";
    start = end + 1;
    ++rows;
  }
  EXPECT_EQ(rows, 18u);
  expected += clashes +
              "changed IDs: 18; INDIV2.DAT holds 18 after, 0 before, 0 partly "
              "written, 0 neither: the run stands\n"
              "IDs held twice after the run: 2\n";
  EXPECT_EQ(run_kinlist(dir, {"--changes"}).out, expected);

  // The CSV of --changes names the IDs after the run as the preview did,
  // its state column after the third.
  std::string expected_csv;
  for (size_t start = 0; start < preview_csv.size();) {
    size_t end = preview_csv.find("\r\n", start);
    std::string line = preview_csv.substr(start, end - start);
    size_t third = line.find(',', line.find(',', line.find(',') + 1) + 1);
    expected_csv += line.substr(0, third) + (start == 0 ? ",holds" : ",after") +
                    line.substr(third) + "\r\n";
    start = end + 2;
  }
  EXPECT_EQ(run_kinlist(dir, {"--changes", "--relation", "--csv"}).out,
            expected_csv);
}

// Everyone a run does not reach keeps the ID they hold: where that is an ID
// the run gives, --preview lists them before the run and --changes after
// it. The run's own reach decides, not which fields it changes.
TEST(KinlistClashes, KeptIdsThatTheRunGivesToo) {
  // Parent RIN 1 and children RIN 2 and 3; the first of the chain takes the
  // higher symbol, so RIN 2 is 1.2 and RIN 3 1.1. RIN 2 holds 1.1.
  Database siblings;
  siblings.people = {{1, 0, 0}, {0, 1, 3, "1.1"}, {0, 1, 0}};
  siblings.marriages = {{1, 0, 2}};
  // A line of ten, whose IDs at RINs 9 and 10 are cut to the same ten
  // characters, and three unrelated individuals: two hold that ID, one a
  // 1 with bytes after its end, which the run writes back without them.
  Database line = line_of_descent(10);
  line.people.push_back({0, 0, 0, "1.11111111"});
  line.people.push_back({0, 0, 0, "1.11111111"});
  line.people.push_back({0, 0, 0, std::string("1\0x", 3)});
  const auto database = [](const Database& db) {
    return [db](const ScratchDir& dir) { dir.write_database(db); };
  };
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> prepare;
    std::vector<std::string> switches;
    std::string preview;  // then kinmark with the switches
    std::string changes;
  } cases[] = {
      {"a numbering from another base",
       sample_after({{}}),
       {"-r33"},
       "preview of kinmark -r33: nothing is written\n"
       "  RIN  before      after\n"
       "   33  OLD         1\n"
       "RIN 1  1  kept from before, the same ID as RIN 33\n"
       "IDs that would change: 1, of which 1 replace a non-empty ID\n"
       "IDs that would be held twice after the run: 1\n"
       "kinclear first clears the IDs of an earlier numbering\n",
       "last writing run: kinmark -r33, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "   33  OLD         1           after\n"
       "RIN 1  1  kept from before, the same ID as RIN 33\n"
       "changed IDs: 1; INDIV2.DAT holds 1 after, 0 before, 0 partly "
       "written, 0 neither: the run stands\n"
       "IDs held twice after the run: 1\n"},
      // The run gives RIN 1 the 1 it holds already, and changes only RIN
      // 5's field: unrelated RIN 34's 1 is held twice all the same.
      {"an ID typed beside one the run does not change",
       [](const ScratchDir& dir) {
         sample_after({{}})(dir);
         type_id(dir, 5, "HAND");
         type_id(dir, 34, "1");
       },
       {},
       "preview of kinmark: nothing is written\n"
       "  RIN  before      after\n"
       "    5  HAND        5\n"
       "RIN 34  1  kept from before, the same ID as RIN 1\n"
       "IDs that would change: 1, of which 1 replace a non-empty ID\n"
       "IDs that would be held twice after the run: 1\n"
       "kinclear first clears the IDs of an earlier numbering\n",
       "last writing run: kinmark, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    5  HAND        5           after\n"
       "RIN 34  1  kept from before, the same ID as RIN 1\n"
       "changed IDs: 1; INDIV2.DAT holds 1 after, 0 before, 0 partly "
       "written, 0 neither: the run stands\n"
       "IDs held twice after the run: 1\n"},
      // -o keeps RIN 2's 1.1 and passes over it, yet RIN 3 takes its own
      // position's symbol.
      {"an ID kept under -o",
       database(siblings),
       {"-o"},
       "preview of kinmark -o: nothing is written\n"
       "  RIN  before      after\n"
       "    1  (empty)     1\n"
       "    3  (empty)     1.1\n"
       "RIN 2  1.1  kept from before, the same ID as RIN 3\n"
       "IDs that would change: 2, of which 0 replace a non-empty ID\n"
       "individuals who keep a typed ID (-o): 1; individuals not numbered "
       "because they are reached only through them: 0\n"
       "IDs that would be held twice after the run: 1\n"
       "kinclear first clears the IDs of an earlier numbering\n",
       "last writing run: kinmark -o, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    1  (empty)     1           after\n"
       "    3  (empty)     1.1         after\n"
       "RIN 2  1.1  kept from before, the same ID as RIN 3\n"
       "changed IDs: 2; INDIV2.DAT holds 2 after, 0 before, 0 partly "
       "written, 0 neither: the run stands\n"
       "IDs held twice after the run: 1\n"},
      // A cut ID that the run gives twice is named by its first holder and
      // counted once; IDs are compared as texts.
      {"a cut ID, and bytes after the end of an ID",
       database(line),
       {},
       "preview of kinmark: nothing is written\n"
       "  RIN  before      after\n"
       "    1  (empty)     1\n"
       "    2  (empty)     1.1\n"
       "    3  (empty)     1.11\n"
       "    4  (empty)     1.111\n"
       "    5  (empty)     1.1111\n"
       "    6  (empty)     1.11111\n"
       "    7  (empty)     1.111111\n"
       "    8  (empty)     1.1111111\n"
       "    9  (empty)     1.11111111\n"
       "   10  (empty)     1.11111111\n"
       "   13  1\\x00x      1\n"
       "RIN 11  1.11111111  kept from before, the same ID as RIN 9\n"
       "RIN 12  1.11111111  kept from before, the same ID as RIN 9\n"
       "RIN 13  1  kept from before, the same ID as RIN 1\n"
       "IDs that would change: 11, of which 1 replace a non-empty ID\n"
       "IDs that would be held twice after the run: 2\n"
       "kinclear first clears the IDs of an earlier numbering\n",
       "last writing run: kinmark, as KINUNDO.DAT records it\n"
       "  RIN  before      after       holds\n"
       "    1  (empty)     1           after\n"
       "    2  (empty)     1.1         after\n"
       "    3  (empty)     1.11        after\n"
       "    4  (empty)     1.111       after\n"
       "    5  (empty)     1.1111      after\n"
       "    6  (empty)     1.11111     after\n"
       "    7  (empty)     1.111111    after\n"
       "    8  (empty)     1.1111111   after\n"
       "    9  (empty)     1.11111111  after\n"
       "   10  (empty)     1.11111111  after\n"
       "   13  1\\x00x      1           after\n"
       "RIN 11  1.11111111  kept from before, the same ID as RIN 9\n"
       "RIN 12  1.11111111  kept from before, the same ID as RIN 9\n"
       "RIN 13  1  kept from before, the same ID as RIN 1\n"
       "changed IDs: 11; INDIV2.DAT holds 11 after, 0 before, 0 partly "
       "written, 0 neither: the run stands\n"
       "IDs held twice after the run: 2\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    c.prepare(dir);
    std::vector<std::string> preview = {"--preview"};
    preview.insert(preview.end(), c.switches.begin(), c.switches.end());
    RunResult r = run_kinlist(dir, preview);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.preview);
    run_ok(kinmark_binary(), c.switches, dir);
    r = run_kinlist(dir, {"--changes"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, c.changes);
    // CSV holds the rows alone.
    for (const char* view : {"--changes", "--preview"}) {
      r = run_kinlist(dir, {"--csv", view});
      EXPECT_EQ(r.out.find("kept from before"), std::string::npos) << view;
    }
  }
}

// What kinmark refuses, --preview refuses with kinmark's usage text and
// message; and --relation and --tree load the files as kinmark does.
TEST(KinlistPreview, RefusedSwitchesAndDatabases) {
  const std::string refused = usage_text("kinmark") +
                              "\n--preview takes kinmark's switches, and "
                              "kinmark refuses ";
  const std::string options_first =
      "\nkinlist's own options go before --preview.";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } bad_switches[] = {
      {{"--preview", "-x"}, refused + "\"-x\"."},
      // A number apart from its letter: kinmark takes -r alone, not 5.
      {{"--preview", "-r", "5"}, refused + "\"5\"."},
      {{"--preview", "r1"}, refused + "\"r1\"."},
      {{"--preview", "-"}, refused + "\"-\"."},
      // kinlist's own options, given after --preview.
      {{"--preview", "--order=id"},
       refused + "\"--order=id\"." + options_first},
      {{"--preview", "-r1", "--csv"}, refused + "\"--csv\"." + options_first},
      {{"--preview", "-m5", "--preview"},
       refused + "\"--preview\"." + options_first},
      {{"--preview", "-r5", "--names", "FAMILY.GED"},
       refused + "\"--names\"." + options_first},
      {{"--preview", "--charset", "CP850"},
       refused + "\"--charset\"." + options_first},
      // Not in a form kinlist takes either.
      {{"--preview", "--order"}, refused + "\"--order\"."},
  };
  for (const Case& c : bad_switches) {
    ScratchDir dir;
    RunResult r = run_kinlist(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.args.back();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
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
    RunResult r = run_kinlist(dir, preview);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, marked.err);
    if (c.kinmark_args.empty()) {
      for (const char* option : {"--relation", "--tree"}) {
        RunResult loaded = run_kinlist(dir, {option});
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
      RunResult r = run_kinlist(empty, {option});
      EXPECT_EQ(r.status, 0) << option;
      EXPECT_EQ(r.err, "") << option;
    }
    EXPECT_EQ(run_kinlist(empty, {"--relation"}).out,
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
      RunResult r = run_kinlist(dir, {option});
      EXPECT_EQ(r.status, exclusive ? 1 : 0) << option;
      EXPECT_EQ(r.err,
                exclusive ? "\"INDIV2.DAT\" is in use by another run!" : "")
          << option;
    }
  }
}

// The line of `out` that begins with `start`, without its line break;
// empty where there is none.
std::string line_starting(const std::string& out, const std::string& start) {
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    if (out.compare(at, start.size(), start) == 0) {
      return out.substr(at, end - at);
    }
    at = end + 1;
  }
  return std::string();
}

// Johanna (RIN 13, 1.a) is unmarried: the database does not know her sex,
// and FAMILY.GED, which agrees with it, says SEX F.
TEST(KinlistNames, TheFileGivesTheSexTheDatabaseDoesNotKnow) {
  ScratchDir dir;
  sample_after({{}})(dir);
  copy_family_ged(dir);
  RunResult without = run_kinlist(dir, {"--relation"});
  ASSERT_EQ(without.status, 0) << without.err;
  EXPECT_EQ(line_starting(without.out, "   13  "), "   13  1.a         child");
  RunResult with = run_kinlist(dir, {"--names", "FAMILY.GED", "--relation"});
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(line_starting(with.out, "   13  "),
            "   13  Johanna Schr\xC3\xB6"
            "der    1.a         daughter");
  RunResult tree = run_kinlist(dir, {"--names", "FAMILY.GED", "--tree"});
  EXPECT_NE(tree.out.find("1.a  13  Johanna Schr\xC3\xB6"
                          "der  daughter\n"),
            std::string::npos);
}

// With --csv the lines about the names go to standard error, so that
// standard output is the CSV alone, which begins with UTF-8's byte-order
// mark and has the names last.
TEST(KinlistNames, CsvBeginsWithTheMarkAndTheLinesGoToStandardError) {
  ScratchDir dir;
  sample_after({{}})(dir);
  copy_family_ged(dir);
  const std::string source =
      "names from FAMILY.GED: 34 individuals, matched by their RIN lines\n";
  auto summary = [](unsigned shown) {
    return "names: " + std::to_string(shown) +
           " shown, 0 withheld where FAMILY.GED and the database disagree, 0 "
           "not in FAMILY.GED\n";
  };
  struct Case {
    std::vector<std::string> args;
    unsigned shown;  // the rows of the view
  } cases[] = {
      {{"--csv", "--relation", "--names", "FAMILY.GED"}, 34},
      {{"--csv", "--changes", "--names", "FAMILY.GED"}, 32},
      {{"--csv", "--names", "FAMILY.GED", "--preview", "-r25"}, 21},
  };
  for (const Case& c : cases) {
    const std::string file =
        "kinlist/sample-kinmark-names/" + listing_file(c.args);
    SCOPED_TRACE(file);
    RunResult r = run_kinlist(dir, c.args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, source + summary(c.shown));
    EXPECT_EQ(r.out.substr(0, 3), "\xEF\xBB\xBF");
    EXPECT_EQ(r.out, expected_output(file, r.out));
  }
  // Without names, no mark: the CSV keeps its bytes.
  RunResult plain = run_kinlist(dir, {"--csv"});
  EXPECT_EQ(plain.out.substr(0, 4), "rin,");
}

// A file that does not describe the database, cannot be read or is read
// in an unknown set is refused before anything is listed, in every view.
TEST(KinlistNames, ARefusedFileListsNothing) {
  ScratchDir dir;
  sample_after({{}})(dir);
  write_file(dir.file("OTHER.GED"),
             gedcom_text(export_gedcom(worked_example())));
  copy_family_ged(dir);
  struct Case {
    std::vector<std::string> names;
    std::string err;
  } cases[] = {
      {{"--names", "OTHER.GED"},
       "\"OTHER.GED\" does not describe this database: RIN 1 has other "
       "parents there (@I1@, line 3)"},
      {{"--names", "INDIV2.DAT"},
       "\"INDIV2.DAT\", line 1: not GEDCOM: the line does not begin with a "
       "level number and a blank"},
      {{"--names", "NO.GED"}, "Error #2 trying to open \"NO.GED\"!"},
      {{"--names", "FAMILY.GED", "--charset", "KOI8"},
       "unknown character set \"KOI8\" (known: ANSEL, ASCII, ANSI, IBMPC, IBM "
       "PC, CP850, UTF-8, UNICODE)"},
  };
  const std::vector<std::vector<std::string>> views = {
      {},          {"--csv", "--relation"}, {"--tree"},   {"--changes"},
      {"--check"}, {"--check", "--csv"},    {"--preview"}};
  for (const Case& c : cases) {
    for (const std::vector<std::string>& view : views) {
      std::vector<std::string> args = c.names;
      if (!view.empty() && view[0] == "--preview") {
        args.push_back("--preview");
      } else {
        args.insert(args.begin(), view.begin(), view.end());
      }
      SCOPED_TRACE(listing_file(args));
      RunResult r = run_kinlist(dir, args);
      EXPECT_EQ(r.status, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, c.err);
    }
  }
  // A --names without its file, and a --charset without --names.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--names"},
        std::vector<std::string>{"--charset", "ANSEL"},
        std::vector<std::string>{"--charset", "ANSEL", "--preview"}}) {
    RunResult r = run_kinlist(dir, args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, usage_text("kinlist")) << args[0];
  }
}

// --charset reads the file in the set it names, whatever the header says:
// byte 0x94 is the closing quote in the code page that "ANSI" names and o
// with a diaeresis in the DOS code pages.
TEST(KinlistNames, TheCharsetOverridesTheHeader) {
  ScratchDir dir;
  sample_after({{}})(dir);
  GedcomExport exported = export_gedcom(sample_family());
  exported.people[0].name =
      "Johann /Schr\x94"
      "der/";
  std::string text = gedcom_text(exported);
  text.replace(text.find("1 CHAR ASCII"), 12, "1 CHAR ANSI");
  write_file(dir.file("FAMILY.GED"), text);
  struct Case {
    std::vector<std::string> charset;
    std::string line;
  } cases[] = {
      {{},
       "    1  Johann Schr\xE2\x80\x9D"
       "der  1"},
      {{"--charset", "CP850"},
       "    1  Johann Schr\xC3\xB6"
       "der  1"},
      {{"--charset", "ibm pc"},
       "    1  Johann Schr\xC3\xB6"
       "der  1"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"--names", "FAMILY.GED"};
    args.insert(args.end(), c.charset.begin(), c.charset.end());
    RunResult r = run_kinlist(dir, args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(line_starting(r.out, "    1  "), c.line) << listing_file(args);
  }
}

// The tree of a database whose individuals hold no ID of the run it would
// draw is one line that says so, and points to the preview, which draws it.
TEST(KinlistTree, ExplainsAnEmptyTree) {
  ScratchDir dir;
  dir.write_database(cousin_marriage());
  RunResult r = run_kinlist(dir, {"--tree"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "No individual holds an ID of the run that the tree would draw; "
            "kinlist --tree --preview draws what kinmark would number "
            "(kinlist's own options go before --preview).\n");
  RunResult preview = run_kinlist(dir, {"--tree", "--preview"});
  EXPECT_EQ(preview.status, 0);
  EXPECT_EQ(preview.out.substr(0, preview.out.find('\n')),
            "1  1  base  (INDIV2.DAT holds no ID)");
}

}  // namespace
}  // namespace kintest
