// kinlist --check as a user runs it: every fault of a database in one run,
// each line as the check words it, the summary, the exit status that says
// whether kinmark can run, the CSV form, the options it goes with, and
// that it writes nothing. Long outputs are compared with the files under
// tests/expected/kinlist-check/ (KIN_REWRITE_EXPECTED=1 writes them anew).

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "familydb/check.h"
#include "familydb/layout.h"
#include "tests/csv.h"
#include "tests/expected_output.h"
#include "tests/family_gen.h"
#include "tests/read_only_run.h"
#include "tests/refusal.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"
#include "tests/undo_files.h"

namespace kintest {
namespace {

// The same family with `change` made to it.
Database changed(const std::function<void(Database*)>& change,
                 unsigned more = 0) {
  Database db = couple_with_children(more);
  change(&db);
  return db;
}

struct Files {
  std::string indiv;
  std::string marr;
};

Files files_of(const Database& db) { return {indiv_file(db), marr_file(db)}; }

const char CONSISTENT[] = "database consistent\n";

// Each fault alone, and a few together: the exact lines, the summary, and
// the exit status, 1 exactly where a fault stops kinmark.
TEST(KinlistCheck, EachFault) {
  const Files family = files_of(couple_with_children());
  const struct Case {
    const char* what;
    Files files;
    int status;
    std::string out;
  } cases[] = {
      {"a sound family", family, 0, CONSISTENT},

      // Faults that stop kinmark.
      {"an INDIV2.DAT of 50 bytes",
       {family.indiv.substr(0, 50), family.marr},
       1,
       "INDIV2.DAT header count: the header is not whole: the file holds "
       "only 50 bytes [stops kinmark]\n"
       // With no individual, every link to one is beyond the table.
       "MARR2.DAT MRIN 1 husband 1: beyond the 0 individuals of INDIV2.DAT "
       "[stops kinmark]\n"
       "MARR2.DAT MRIN 1 wife 2: beyond the 0 individuals of INDIV2.DAT "
       "[stops kinmark]\n"
       "MARR2.DAT MRIN 1 first_child 3: beyond the 0 individuals of "
       "INDIV2.DAT [stops kinmark]\n"
       "faults: 4, of which 4 stop kinmark\n"},
      {"a MARR2.DAT whose header counts two marriages, and that holds one",
       files_of(changed([](Database* db) { db->marr_count_field = " 2"; })), 1,
       "MARR2.DAT header count 2: the file ends after 1 whole records "
       "[stops kinmark]\n"
       "faults: 1, of which 1 stop kinmark\n"},
      {"every link beyond its table", files_of(changed([](Database* db) {
         db->people[3] = {7, 8, 9};  // first_marriage, parents', next_sibling
         db->marriages.push_back({5, 6, 7, 3, 4});
       })),
       1,
       "INDIV2.DAT RIN 4 next_sibling 9: beyond the 4 individuals of "
       "INDIV2.DAT [stops kinmark]\n"
       "INDIV2.DAT RIN 4 first_marriage 7: beyond the 2 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       "INDIV2.DAT RIN 4 parents_marriage 8: beyond the 2 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       // Beyond or not, RIN 4 is among MRIN 1's children.
       "INDIV2.DAT RIN 4 parents_marriage 8: this individual is among the "
       "children of a marriage it does not name (MRIN 1) [surprising IDs]\n"
       "MARR2.DAT MRIN 2 husband 5: beyond the 4 individuals of INDIV2.DAT "
       "[stops kinmark]\n"
       "MARR2.DAT MRIN 2 wife 6: beyond the 4 individuals of INDIV2.DAT "
       "[stops kinmark]\n"
       "MARR2.DAT MRIN 2 first_child 7: beyond the 4 individuals of "
       "INDIV2.DAT [stops kinmark]\n"
       "MARR2.DAT MRIN 2 husband_next 3: beyond the 2 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       "MARR2.DAT MRIN 2 wife_next 4: beyond the 2 marriages of MARR2.DAT "
       "[stops kinmark]\n"
       "faults: 9, of which 8 stop kinmark\n"},
      {"children that never end",
       files_of(changed([](Database* db) { db->people[3].next_sibling = 3; })),
       1,
       "INDIV2.DAT RIN 4 next_sibling 3: leads back into a chain of "
       "children that never ends (MRIN 1) [stops kinmark]\n"
       "faults: 1, of which 1 stop kinmark\n"},
      {"a wife's marriages that never end: her second leads back to her "
       "first",
       files_of(changed(
           [](Database* db) {
             db->people[4].first_marriage = 2;
             db->marriages.push_back({5, 2});
             db->marriages[0].wife_next = 2;
             db->marriages[1].wife_next = 1;
           },
           1)),
       1,
       "MARR2.DAT MRIN 2 wife_next 1: leads back into a chain of marriages "
       "that never ends (RIN 2) [stops kinmark]\n"
       "faults: 1, of which 1 stop kinmark\n"},

      // Faults that make the IDs surprise.
      {"a child whose parents' marriage is none",
       files_of(
           changed([](Database* db) { db->people[3].parents_marriage = 0; })),
       0,
       "INDIV2.DAT RIN 4 parents_marriage 0: this individual is among the "
       "children of a marriage it does not name (MRIN 1) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"parents whose children do not include the individual",
       files_of(changed(
           [](Database* db) { db->people[4].parents_marriage = 1; }, 1)),
       0,
       "INDIV2.DAT RIN 5 parents_marriage 1: the children of that marriage "
       "do not include this individual (MRIN 1) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a child in the chains of two marriages",
       files_of(changed(
           [](Database* db) {
             db->people[4].first_marriage = 2;
             db->people[5].first_marriage = 2;
             db->marriages.push_back({5, 6, 4});
           },
           2)),
       0,
       "INDIV2.DAT RIN 4 parents_marriage 1: this individual is among the "
       "children of more than one marriage (MRIN 2) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a first marriage of which the individual is no partner",
       files_of(
           changed([](Database* db) { db->people[2].first_marriage = 1; })),
       0,
       "INDIV2.DAT RIN 3 first_marriage 1: this individual is neither "
       "husband nor wife of that marriage [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a husband's chain that goes on into a stranger's marriage",
       files_of(changed(
           [](Database* db) {
             db->people[4].first_marriage = 2;
             db->people[5].first_marriage = 2;
             db->marriages.push_back({5, 6});
             db->marriages[0].husband_next = 2;
           },
           2)),
       0,
       "MARR2.DAT MRIN 1 husband_next 2: leads an individual's chain of "
       "marriages to one of which they are neither husband nor wife (RIN 1) "
       "[surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a wife whose chain of marriages does not hold her second",
       files_of(changed(
           [](Database* db) {
             db->people[4].first_marriage = 2;
             db->marriages.push_back({5, 2});
           },
           1)),
       0,
       "MARR2.DAT MRIN 2 wife 2: this marriage is not in the wife's chain "
       "of marriages (RIN 2) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a husband who is the wife of his second marriage",
       files_of(changed(
           [](Database* db) {
             db->people[4].first_marriage = 2;
             db->marriages.push_back({5, 1});
             db->marriages[0].husband_next = 2;
           },
           1)),
       0,
       "INDIV2.DAT RIN 1 first_marriage 1: husband in one marriage of this "
       "chain and wife in another (MRIN 2) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"the same individual as husband and wife",
       files_of(changed(
           [](Database* db) {
             db->people[4].first_marriage = 2;
             db->marriages.push_back({5, 5});
           },
           1)),
       0,
       "MARR2.DAT MRIN 2 wife 5: the wife is the husband too (RIN 5) "
       "[surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a wife among her own children, and so her own mother",
       files_of(changed(
           [](Database* db) {
             db->people[4] = {2, 2};
             db->people[5].first_marriage = 2;
             db->marriages.push_back({6, 5, 5});
           },
           2)),
       0,
       "INDIV2.DAT RIN 5 parents_marriage 2: this individual is their own "
       "ancestor: RIN 5, a child of RIN 5 (RIN 5) [surprising IDs]\n"
       "MARR2.DAT MRIN 2 wife 5: the wife is among the children of this "
       "marriage (RIN 5) [surprising IDs]\n"
       "faults: 2, of which 0 stop kinmark\n"},
      {"a father who is his own great-grandson",
       files_of(changed(
           [](Database* db) {
             // RIN 3's son RIN 5 is the father of RIN 1.
             db->people[2].first_marriage = 2;
             db->people[4] = {3, 2};
             db->people[0].parents_marriage = 3;
             db->marriages.push_back({3, 0, 5});
             db->marriages.push_back({5, 0, 1});
           },
           1)),
       0,
       "INDIV2.DAT RIN 1 parents_marriage 3: this individual is their own "
       "ancestor: RIN 1, a child of RIN 5, a child of RIN 3, a child of "
       "RIN 1 (RIN 5) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"an empty marriage",
       files_of(changed([](Database* db) { db->marriages.push_back({}); })), 0,
       "MARR2.DAT MRIN 2 husband 0: the marriage has no husband, no wife and "
       "no children [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"the same couple married twice", files_of(changed([](Database* db) {
         db->marriages.push_back({1, 2});
         db->marriages[0].husband_next = 2;
         db->marriages[0].wife_next = 2;
       })),
       0,
       "MARR2.DAT MRIN 2 wife 2: the same husband and wife as another "
       "marriage (MRIN 1) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a next sibling of one who is no one's child",
       files_of(
           changed([](Database* db) { db->people[4].next_sibling = 2; }, 1)),
       0,
       "INDIV2.DAT RIN 5 next_sibling 2: this individual is in no "
       "marriage's children [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},

      // Worth knowing, and no fault.
      {"bytes after the last record",
       {family.indiv + "\x1a", family.marr},
       0,
       "INDIV2.DAT header count 4: 1 bytes follow the counted records "
       "[worth knowing]\n" +
           std::string(CONSISTENT)},
      {"a count that kinclear reads as 14: a digit in header byte 0",
       files_of(changed([](Database* db) { db->indiv_count_field = "14"; })), 0,
       "INDIV2.DAT header count 4: kinclear reads this count as 14 [worth "
       "knowing]\n" +
           std::string(CONSISTENT)},
      {"an ID held twice, with bytes to escape",
       files_of(changed([](Database* db) {
         db->people[0].id = "1.\x1b[2J";
         db->people[3].id = "1.\x1b[2J";
       })),
       0,
       "INDIV2.DAT RIN 1 id 1.\\x1b[2J: another individual holds the same "
       "ID (RIN 4) [worth knowing]\n"
       "INDIV2.DAT RIN 4 id 1.\\x1b[2J: another individual holds the same "
       "ID (RIN 1) [worth knowing]\n" +
           std::string(CONSISTENT)},

      // Several at once, in record order per file.
      {"a fault of each kind",
       files_of(changed(
           [](Database* db) {
             db->people[0].id = "7";
             db->people[3].id = "7";
             db->people[3].next_sibling = 3;
             db->people[4].parents_marriage = 1;
             db->marriages.push_back({});
           },
           1)),
       1,
       "INDIV2.DAT RIN 1 id 7: another individual holds the same ID (RIN 4) "
       "[worth knowing]\n"
       "INDIV2.DAT RIN 4 next_sibling 3: leads back into a chain of "
       "children that never ends (MRIN 1) [stops kinmark]\n"
       "INDIV2.DAT RIN 4 id 7: another individual holds the same ID (RIN 1) "
       "[worth knowing]\n"
       "INDIV2.DAT RIN 5 parents_marriage 1: the children of that marriage "
       "do not include this individual (MRIN 1) [surprising IDs]\n"
       "MARR2.DAT MRIN 2 husband 0: the marriage has no husband, no wife and "
       "no children [surprising IDs]\n"
       "faults: 3, of which 1 stop kinmark\n"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    write_file(dir.file("INDIV2.DAT"), c.files.indiv);
    write_file(dir.file("MARR2.DAT"), c.files.marr);
    RunResult r = run_kinlist(dir, {"--check"});
    EXPECT_EQ(r.status, c.status) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
  }
}

// The same findings as CSV: a row each, no summary, CR LF line ends, and a
// field quoted where it holds a comma or a quote. A count that cannot be
// read has no value.
TEST(KinlistCheck, CsvRows) {
  ScratchDir dir;
  Database db = changed(
      [](Database* db) {
        db->people[0].id = "7,\"x\"";
        db->people[1].id = "7,\"x\"";
        db->people[4].parents_marriage = 9;
        db->marriages.push_back({});
      },
      1);
  write_file(dir.file("INDIV2.DAT"), indiv_file(db));
  write_file(dir.file("MARR2.DAT"), marr_file(db));
  RunResult r = run_kinlist(dir, {"--check", "--csv"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "file,record,field,value,kind,fault,other_record\r\n"
            "INDIV2.DAT,RIN 1,id,\"7,\"\"x\"\"\",worth knowing,another "
            "individual holds the same ID,RIN 2\r\n"
            "INDIV2.DAT,RIN 2,id,\"7,\"\"x\"\"\",worth knowing,another "
            "individual holds the same ID,RIN 1\r\n"
            "INDIV2.DAT,RIN 5,parents_marriage,9,stops kinmark,beyond the 2 "
            "marriages of MARR2.DAT,\r\n"
            "MARR2.DAT,MRIN 2,husband,0,surprising IDs,\"the marriage has no "
            "husband, no wife and no children\",\r\n");

  write_file(dir.file("MARR2.DAT"), "  1");
  r = run_kinlist(dir, {"--csv", "--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "file,record,field,value,kind,fault,other_record\r\n"
            "INDIV2.DAT,RIN 1,first_marriage,1,stops kinmark,beyond the 0 "
            "marriages of MARR2.DAT,\r\n"
            "INDIV2.DAT,RIN 1,id,\"7,\"\"x\"\"\",worth knowing,another "
            "individual holds the same ID,RIN 2\r\n"
            "INDIV2.DAT,RIN 2,first_marriage,1,stops kinmark,beyond the 0 "
            "marriages of MARR2.DAT,\r\n"
            "INDIV2.DAT,RIN 2,id,\"7,\"\"x\"\"\",worth knowing,another "
            "individual holds the same ID,RIN 1\r\n"
            "INDIV2.DAT,RIN 3,next_sibling,4,surprising IDs,this individual "
            "is in no marriage's children,\r\n"
            "INDIV2.DAT,RIN 3,parents_marriage,1,stops kinmark,beyond the 0 "
            "marriages of MARR2.DAT,\r\n"
            "INDIV2.DAT,RIN 4,parents_marriage,1,stops kinmark,beyond the 0 "
            "marriages of MARR2.DAT,\r\n"
            "INDIV2.DAT,RIN 5,parents_marriage,9,stops kinmark,beyond the 0 "
            "marriages of MARR2.DAT,\r\n"
            "MARR2.DAT,header,count,,stops kinmark,the header is not whole: "
            "the file holds only 3 bytes,\r\n");
}

// The sample with a fault of each sort made in it, beside its export: a
// parents' marriage beyond the file (RIN 12), none where the file names
// one (RIN 27), a chain of children that leads back (RIN 14, which cuts
// RINs 15 to 22 off it), an ID held twice (RINs 23 and 24), an individual
// the file lacks with a next sibling (RIN 35), an empty marriage, and a
// byte after the records.
Files sample_with_faults() {
  Database db = sample_family();
  db.people[12 - 1].parents_marriage = 90;
  db.people[27 - 1].parents_marriage = 0;
  db.people[14 - 1].next_sibling = 13;
  db.people[23 - 1].id = "X1";
  db.people[24 - 1].id = "X1";
  Person stranger;
  stranger.next_sibling = 2;
  db.people.push_back(stranger);
  db.marriages.push_back({});
  return {indiv_file(db) + "\x1a", marr_file(db)};
}

void write_with_family_ged(const ScratchDir& dir, const Files& files) {
  write_file(dir.file("INDIV2.DAT"), files.indiv);
  write_file(dir.file("MARR2.DAT"), files.marr);
  write_file(dir.file("FAMILY.GED"),
             read_file(std::string(EXAMPLES_DIR) + "/FAMILY.GED"));
}

// Each line of `text` without its last field, after its last comma.
std::string without_last_column(const std::string& text) {
  std::string out;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    const std::string line = text.substr(at, end - at);
    out += line.substr(0, line.rfind(',')) + "\r\n";
    at = end + 2;
  }
  return out;
}

// With --names, each finding about an individual's record has the name of
// FAMILY.GED beside its RIN: the name where the file agrees with the
// database, "?" where it does not (a parents' marriage that the file does
// not name, and one beyond MARR2.DAT, which agrees with nothing), nothing
// where the file lacks the individual; a marriage and a header have none.
// The names count each individual once. A chain that never ends, which
// stops kinmark, keeps the names that the links still agree on. In CSV the
// names are a last column, after a byte-order mark, and their lines go to
// standard error; every other column is as without them.
TEST(KinlistCheck, NamesBesideTheFindings) {
  ScratchDir dir;
  write_with_family_ged(dir, sample_with_faults());
  const std::string source =
      "names from FAMILY.GED: 34 individuals, matched by their RIN lines\n";
  const std::string counted =
      "names: 11 shown, 2 withheld where FAMILY.GED and the database "
      "disagree, 1 not in FAMILY.GED\n";
  const struct {
    std::vector<std::string> args;
    const char* file;
    std::string err;
  } cases[] = {
      {{"--check", "--names", "FAMILY.GED"}, "sample-faults_names.txt", ""},
      // The header's set, named.
      {{"--names", "FAMILY.GED", "--charset", "ansel", "--check"},
       "sample-faults_names.txt",
       ""},
      {{"--csv", "--check", "--names", "FAMILY.GED"},
       "sample-faults_csv_names.txt",
       source + counted},
  };
  for (const auto& c : cases) {
    const std::string file = std::string("kinlist-check/") + c.file;
    SCOPED_TRACE(file);
    RunResult r = run_kinlist(dir, c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.out, expected_output(file, r.out));
  }
  const RunResult lines =
      run_kinlist(dir, {"--check", "--names", "FAMILY.GED"});
  EXPECT_EQ(lines.out.substr(0, source.size()), source);
  EXPECT_EQ(lines.out.substr(lines.out.size() - counted.size()), counted);

  const RunResult named =
      run_kinlist(dir, {"--check", "--csv", "--names", "FAMILY.GED"});
  const RunResult plain = run_kinlist(dir, {"--check", "--csv"});
  ASSERT_EQ(named.out.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_EQ(without_last_column(named.out.substr(3)), plain.out);
}

// A database whose every link points beyond the end of its file: the
// check lists every fault with "?" beside each RIN that FAMILY.GED has,
// and neither refuses the file nor fails; the status is that of the
// check.
TEST(KinlistCheck, NamesOfADatabaseBrokenThroughout) {
  ScratchDir dir;
  write_with_family_ged(dir,
                        files_of(links_beyond_every_file(sample_family())));
  RunResult r = run_kinlist(dir, {"--check", "--names", "FAMILY.GED"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, expected_output("kinlist-check/beyond-every-file_names.txt",
                                   r.out));
  RunResult csv =
      run_kinlist(dir, {"--check", "--names", "FAMILY.GED", "--csv"});
  EXPECT_EQ(csv.status, 1);
  EXPECT_EQ(csv.err,
            "names from FAMILY.GED: 34 individuals, matched by their RIN "
            "lines\n"
            "names: 0 shown, 34 withheld where FAMILY.GED and the database "
            "disagree, 0 not in FAMILY.GED\n");
}

// A database that kinmark accepts, yet whose every chain shares one tail:
// hundreds of findings that make IDs surprise, and none that stops kinmark.
// Its lines fill the check's buffer many times over.
TEST(KinlistCheck, EveryFindingOfASharedChain) {
  ScratchDir dir;
  dir.write_database(shared_chain(50, 40));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--check"}, {"--check", "--csv"}}) {
    const std::string file = std::string("kinlist-check/shared-chain-50_") +
                             (args.size() == 1 ? "lines.txt" : "csv.txt");
    SCOPED_TRACE(file);
    RunResult r = run_kinlist(dir, args);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_GT(r.out.size(), 16u * 1024);
    EXPECT_EQ(r.out, expected_output(file, r.out));
  }
}

// A file that cannot be read at all gets loading's message and no line; a
// run that writes the database keeps the check out.
TEST(KinlistCheck, FilesThatCannotBeRead) {
  const Files family = files_of(couple_with_children());
  const std::string missing = std::to_string(ENOENT);
  const struct {
    const char* what;
    const char* indiv;
    const char* marr;
    std::string err;
  } cases[] = {
      {"no INDIV2.DAT", nullptr, "marr",
       "Error #" + missing + " trying to open \"INDIV2.DAT\"!"},
      {"no MARR2.DAT", "indiv", nullptr,
       "Error #" + missing + " trying to open \"MARR2.DAT\"!"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    if (c.indiv != nullptr) write_file(dir.file("INDIV2.DAT"), family.indiv);
    if (c.marr != nullptr) write_file(dir.file("MARR2.DAT"), family.marr);
    for (const char* csv : {"", "--csv"}) {
      std::vector<std::string> args = {"--check"};
      if (*csv != '\0') args.push_back(csv);
      RunResult r = run_kinlist(dir, args);
      EXPECT_EQ(r.status, 1) << c.what << csv;
      EXPECT_EQ(r.out, "") << c.what << csv;
      EXPECT_EQ(r.err, c.err) << c.what << csv;
    }
  }

  for (bool exclusive : {true, false}) {
    ScratchDir dir;
    write_file(dir.file("INDIV2.DAT"), family.indiv);
    write_file(dir.file("MARR2.DAT"), family.marr);
    HeldLock held(dir.file("INDIV2.DAT"), exclusive);
    ASSERT_TRUE(held.taken());
    RunResult r = run_kinlist(dir, {"--check"});
    EXPECT_EQ(r.status, exclusive ? 1 : 0);
    EXPECT_EQ(r.out, exclusive ? "" : CONSISTENT);
    EXPECT_EQ(r.err,
              exclusive ? "\"INDIV2.DAT\" is in use by another run!" : "");
  }
}

// --check lists faults, not IDs: of the other options only --csv and
// --names go with it, and any other gets a message before a file is
// opened. --help and --version answer as always; after --preview, --check
// is one of kinlist's options given where kinmark's switches go.
TEST(KinlistCheck, OptionsThatGoTogether) {
  const std::string alone =
      "--check goes together with --csv and --names only; nothing was "
      "checked!";
  const std::string usage = usage_text("kinlist");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string out;
    std::string err;
  } cases[] = {
      {{"--check", "--explain"}, 1, "", alone},
      {{"--order=id", "--check"}, 1, "", alone},
      {{"--check", "--order=rin"}, 1, "", alone},
      {{"--changes", "--check", "--csv"}, 1, "", alone},
      {{"--check", "--relation"}, 1, "", alone},
      {{"--tree", "--check"}, 1, "", alone},
      {{"--check", "--preview"}, 1, "", alone},
      {{"--check", "--preview", "-a"}, 1, "", alone},
      {{"--names", "FAMILY.GED", "--check", "--tree"}, 1, "", alone},
      {{"--check", "--csv", "--names", "FAMILY.GED", "--explain"},
       1,
       "",
       alone},
      // A character set of no file, as in every view.
      {{"--check", "--charset", "ANSEL"}, 1, "", usage},
      {{"--check", "--help"}, 0, usage + "\n", ""},
      {{"--check", "--tree", "--version"}, 0, "kinlist 1.1.0\n", ""},
      {{"--check", "-x"}, 1, "", usage},
      {{"--preview", "--check"},
       1,
       "",
       usage_text("kinmark") +
           "\n--preview takes kinmark's switches, and kinmark refuses "
           "\"--check\".\nkinlist's own options go before --preview."},
  };
  for (const auto& c : cases) {
    std::string what;
    for (const std::string& arg : c.args) what += " " + arg;
    // No database: none of these opens a file.
    ScratchDir dir;
    RunResult r = run_kinlist(dir, c.args);
    EXPECT_EQ(r.status, c.status) << what;
    EXPECT_EQ(r.out, c.out) << what;
    EXPECT_EQ(r.err, c.err) << what;
  }
}

// A list of faults saved to a full disk must not look whole, whether the
// database is sound or kinmark refuses it.
TEST(KinlistCheck, AListThatCannotBeWrittenIsReported) {
  if (!std::filesystem::exists("/dev/full")) {
    GTEST_SKIP() << "no /dev/full here";
  }
  RunSetup full;
  full.stdout_path = "/dev/full";
  for (const Database& db : {couple_with_children(), changed([](Database* db) {
                               db->people[3].next_sibling = 3;
                             })}) {
    ScratchDir dir;
    dir.write_database(db);
    RunResult r = run_kinlist(dir, {"--check"}, full);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Error #28 trying to write the listing!");
  }
}

// What a run that was stopped left of the undo files, told after the
// database's findings as the next writing run or kinundo will judge it:
// from the files of a real `kinmark -r5` on the sample, before it, after
// it, and half-way through its fields.
TEST(KinlistCheck, UndoFilesThatAStoppedRunLeft) {
  ScratchDir run;
  run.write_database(sample_family());
  const std::string before = run.indiv();
  ASSERT_EQ(run_tool(kinmark_binary(), {"-r5"}, run.path()).status, 0);
  const std::string after = run.indiv();
  const std::string undo = read_file(run.file("KINUNDO.DAT"));
  const std::string half =
      after.substr(0, after.size() / 2) + before.substr(after.size() / 2);
  const std::string earlier = "KINUNDO.DAT of the run before";

  const std::string recorded = "the run that KINUNDO.DAT records, kinmark -r5,";
  const std::string next = " the next run of kinmark, kinclear or kinundo ";
  const std::string worth = " [worth knowing]\n";
  const struct {
    const char* what;
    std::string indiv;
    UndoFiles undo;  // its indiv unused
    bool temporary;  // a KINUNDO.TMP stands
    std::string out;
  } cases[] = {
      {"a run that wrote all of its IDs, with no undo file before it",
       after,
       {"", undo, ""},
       false,
       "KINUNDO.OLD: " + recorded +
           " wrote all of its IDs but was stopped before it ended;" + next +
           "removes KINUNDO.OLD" + worth},
      {"the same run, stopped before its first ID",
       before,
       {"", undo, ""},
       false,
       "KINUNDO.OLD: " + recorded + " was stopped before it wrote an ID;" +
           next +
           "removes KINUNDO.DAT and KINUNDO.OLD, as there was no undo file "
           "before that run" +
           worth},
      {"the same, with an undo file before it",
       before,
       {"", undo, earlier},
       false,
       "KINUNDO.OLD: " + recorded + " was stopped before it wrote an ID;" +
           next +
           "puts KINUNDO.OLD back as KINUNDO.DAT, the undo file of the run "
           "before" +
           worth},
      {"a run stopped after it kept the earlier file, before its own took "
       "the name",
       before,
       {"", MISSING, earlier},
       true,
       "KINUNDO.OLD: a run was stopped before it wrote an ID;" + next +
           "puts KINUNDO.OLD back as KINUNDO.DAT, the undo file of the run "
           "before" +
           worth +
           "KINUNDO.TMP: a run was stopped while it wrote its undo file, "
           "before it wrote an ID; the next run of kinmark or kinclear that "
           "changes an ID writes its own in its place" +
           worth},
      {"a second name of the earlier file, before the run's own took the "
       "name",
       before,
       {"", earlier, earlier},
       false,
       "KINUNDO.OLD: a run was stopped before its undo file took its place, "
       "and wrote no ID;" +
           next + "removes KINUNDO.OLD" + worth},
      {"a run stopped half-way through its IDs",
       half,
       {"", undo, earlier},
       false,
       "KINUNDO.OLD: " + recorded +
           " was stopped part of the way through its IDs; kinmark and "
           "kinclear stop until kinundo takes the run back or kinundo "
           "--redo finishes it" +
           worth},
      {"an undo file left unfinished, and no run under way",
       after,
       {"", undo, MISSING},
       true,
       "KINUNDO.TMP: a run was stopped while it wrote its undo file, before "
       "it wrote an ID; the next run of kinmark or kinclear that changes an "
       "ID writes its own in its place" +
           worth},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    write_undo_files(dir, run.marr(), {c.indiv, c.undo.undo, c.undo.earlier});
    if (c.temporary) write_file(dir.file("KINUNDO.TMP"), "half an undo file");
    RunResult r = run_kinlist(dir, {"--check"});
    EXPECT_EQ(r.status, 0) << c.what;
    EXPECT_EQ(r.err, "") << c.what;
    EXPECT_EQ(r.out, c.out + CONSISTENT) << c.what;
  }

  // In CSV, an undo file has no record, field or value.
  {
    ScratchDir dir;
    dir.write_database(couple_with_children());
    write_file(dir.file("KINUNDO.TMP"), "");
    RunResult r = run_kinlist(dir, {"--check", "--csv"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out,
              "file,record,field,value,kind,fault,other_record\r\n"
              "KINUNDO.TMP,,,,worth knowing,\"a run was stopped while it "
              "wrote its undo file, before it wrote an ID; the next run of "
              "kinmark or kinclear that changes an ID writes its own in its "
              "place\",\r\n");
  }

  // What the lines say of the next run is what it does: one that finds the
  // run finished removes KINUNDO.OLD and goes on; one that finds it cut
  // short stops.
  ScratchDir dir;
  write_file(dir.file("INDIV2.DAT"), after);
  write_file(dir.file("MARR2.DAT"), run.marr());
  write_file(dir.file("KINUNDO.DAT"), undo);
  write_file(dir.file("KINUNDO.OLD"), "");
  ASSERT_EQ(run_tool(kinmark_binary(), {"-r5"}, dir.path()).status, 0);
  EXPECT_EQ(read_file(dir.file("KINUNDO.OLD")), MISSING);
  EXPECT_EQ(read_file(dir.file("KINUNDO.DAT")), undo);
  write_file(dir.file("INDIV2.DAT"), half);
  write_file(dir.file("KINUNDO.OLD"), earlier);
  RunResult r = run_tool(kinmark_binary(), {"-r5"}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "A run of kinmark was interrupted: run kinundo to put back what "
            "it wrote, or kinundo --redo to finish it!");
}

// The check stops where a writing run would stop before its recovery: an
// undo file's name that holds no regular file, and a KINUNDO.DAT that the
// judgement of a stopped run needs and that is damaged.
TEST(KinlistCheck, UndoFilesThatStopTheCheck) {
  ScratchDir dir;
  dir.write_database(couple_with_children());
  std::filesystem::create_directory(dir.file("KINUNDO.TMP"));
  RunResult r = run_kinlist(dir, {"--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\"KINUNDO.TMP\" is not a regular file!");
  std::filesystem::remove(dir.file("KINUNDO.TMP"));

  write_file(dir.file("KINUNDO.DAT"), "not an undo file");
  write_file(dir.file("KINUNDO.OLD"), "");
  r = run_kinlist(dir, {"--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err.rfind("\"KINUNDO.DAT\" is damaged: ", 0), 0u) << r.err;
}

// The findings of `kinlist --check --csv` that stop kinmark.
std::vector<kin::FindingFields> stopping_rows(const std::string& csv) {
  std::vector<std::vector<std::string>> records;
  EXPECT_TRUE(parse_csv(csv, &records)) << "the last line has no CR LF";
  std::vector<kin::FindingFields> rows;
  for (size_t k = 1; k < records.size(); ++k) {
    const std::vector<std::string>& c = records[k];
    EXPECT_EQ(c.size(), 7u) << "line " << k + 1;
    if (c.size() == 7 && c[4] == "stops kinmark") {
      rows.push_back({c[0], c[1], c[2], c[3], c[4], c[5], c[6]});
    }
  }
  return rows;
}

// On generated families with links broken at random, and some with files
// cut short: kinlist --check ends with status 1 exactly where kinmark
// refuses the database as damaged (its loading and its link check, not a
// base that is not there), and then the record and field that kinmark
// names are among the faults that the check says stop kinmark; where
// kinmark runs, the check names no such fault.
TEST(KinlistCheck, StopsExactlyWhereKinmarkRefuses) {
  SplitMix64 rng{20260301};
  unsigned refused = 0;
  const unsigned rounds = 150;
  for (unsigned round = 0; round < rounds; ++round) {
    FamilyShape shape;
    shape.max_individuals = 20 + rng.below(200);
    shape.max_marriages = shape.max_individuals / 2;
    shape.generations = 3 + rng.below(6);
    Database db = generate_family(shape, round + 1);
    if (round % 5 != 4) break_links(&rng, &db);
    Files files = files_of(db);
    if (round % 7 == 3) {
      // Within the header, or within the records.
      const bool indiv = rng.chance(50);
      std::string& cut = indiv ? files.indiv : files.marr;
      const size_t header =
          indiv ? kin::INDIV_RECORD_SIZE : kin::MARR_RECORD_SIZE;
      cut.resize(rng.below(
          static_cast<uint32_t>(rng.chance(30) ? header : cut.size())));
    }
    ScratchDir dir;
    write_file(dir.file("INDIV2.DAT"), files.indiv);
    write_file(dir.file("MARR2.DAT"), files.marr);
    const RunResult check = run_kinlist(dir, {"--check", "--csv"});
    const RunResult mark = run_tool(kinmark_binary(), {}, dir.path());
    NamedFault named;
    const bool damaged = mark.status != 0 && parse_refusal(mark.err, &named);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + mark.err);
    EXPECT_EQ(check.status, damaged ? 1 : 0);
    EXPECT_EQ(check.err, "");
    const std::vector<kin::FindingFields> stopping = stopping_rows(check.out);
    if (!damaged) {
      EXPECT_TRUE(stopping.empty())
          << stopping[0].record << " " << stopping[0].field;
      continue;
    }
    ++refused;
    bool found = false;
    for (const kin::FindingFields& f : stopping) {
      found = found || names_fault(f, named);
    }
    EXPECT_TRUE(found) << "no such stopping finding: " << named.file << " "
                       << named.record << " " << named.field << " "
                       << named.value << " " << named.other;
  }
  // Most rounds break something that kinmark refuses, not all.
  EXPECT_GT(refused, rounds / 4);
  EXPECT_LT(refused, rounds);

  // Consistent families, of every shape that the generator gives.
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    FamilyShape shape;
    shape.generations = 4 + seed % 5;
    shape.max_individuals = 300;
    shape.old_id_percent = 0;
    shape.single_parent_percent = seed % 2 == 0 ? 20 : 0;
    ScratchDir dir;
    dir.write_database(generate_family(shape, seed));
    const RunResult r = run_kinlist(dir, {"--check"});
    EXPECT_EQ(r.status, 0) << "seed " << seed;
    EXPECT_EQ(r.err, "") << "seed " << seed;
    EXPECT_EQ(r.out, CONSISTENT) << "seed " << seed;
  }
}

}  // namespace
}  // namespace kintest
