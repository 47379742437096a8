/*
 * Builds small families in memory, bends a link or the file bytes, and compares what the database
 * check reports with an exact expected text or table. Data runs from a Database through files_of
 * to the two files in a scratch directory, which are then loaded afresh and checked, so the tests
 * cover the encoded bytes as well as the rules. The later tests turn from fixed cases to generated
 * families and use kinmark's own loading and link check as the yardstick. The helpers work on the
 * current directory, so a test holds an InScratchDir and writes both files before it calls them,
 * except where a file is meant to be absent.
 */
#include "familydb/check.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "familydb/messages.h"
#include "tests/family_gen.h"
#include "tests/refusal.h"
#include "tests/test_files.h"
#include "tests/test_streams.h"
#include "tests/testdb.h"

namespace kin {
namespace {

using kintest::couple_with_children;
using kintest::Database;
using kintest::Marriage;
using kintest::Person;

// A number of 0 means no one: couple(3, 0, 1) is a marriage of RIN 3 with no wife, whose first
// child is RIN 1. The links to next marriages stay as Marriage sets them, and no individual is
// touched, so a case must set first_marriage and the like itself.
Marriage couple(uint16_t husband, uint16_t wife, uint16_t first_child = 0) {
  Marriage m;
  m.husband = husband;
  m.wife = wife;
  m.first_child = first_child;
  return m;
}

// The files of `db`, changed as a case asks.
struct Files {
  // Whole file contents as bytes, so that a case can cut them short or append to them after
  // encoding, which no change to a Database could express.
  std::string indiv;
  std::string marr;
};

Files files_of(const Database& db) {
  return {kintest::indiv_file(db), kintest::marr_file(db)};
}

// What the check prints for the files in the current directory: a line per
// finding, then the summary.
std::string check_output(bool* loaded = nullptr) {
  // Messages are captured apart from findings, so that a failed load or check can return its
  // message alone.
  kintest::OutputCapture out, err;
  CheckedDatabase database;
  bool ok = load_checked_database(&database, err.stream());
  // Set before the early return below, so that the caller learns of a failed load too.
  if (loaded != nullptr) *loaded = ok;
  if (!ok) return "load failed: " + err.text();
  CheckSummary summary;
  // One FindingLines serves all findings and then the summary. The sink holds it by reference, so
  // it must outlive the call to check_database.
  FindingLines lines;
  lines.out = out.stream();
  FindingSink print = [&lines](const Finding& f, const FindingContext& c) {
    print_finding(&lines, f, c);
  };
  if (!check_database(database, print, &summary, err.stream())) {
    return "check failed: " + err.text();
  }
  print_check_summary(&lines, summary);
  // Error text is appended even after a successful check, so an unexpected message there breaks
  // the comparison instead of passing unseen.
  return out.text() + err.text();
}

// Both files are written for each case because the cases share one directory: a file left from the
// case before would otherwise be checked with the new one.
std::string check_files(const Files& files) {
  write_bytes(INDIV_NAME, files.indiv);
  write_bytes(MARR_NAME, files.marr);
  return check_output();
}

// `expected` is the entire output, summary line included, so a case fails on an extra finding or a
// changed order just as on a missing one. `what` is shown when the comparison fails.
struct Case {
  const char* what;
  Files files;
  const char* expected;
};

// A database with `change` made to the family.
template <typename Change>
Files changed(Change change, unsigned more = 0) {
  // Without `more` the family is RIN 1 and 2, the couple of MRIN 1, and their children RIN 3 and
  // 4. Further individuals follow from RIN 5 with no links. Indexes start at 0 and record numbers
  // at 1, so people[3] is RIN 4 and marriages[0] is MRIN 1.
  Database db = couple_with_children(more);
  change(&db);
  return files_of(db);
}

// The cases go by severity: faults that stop kinmark, faults that make IDs surprise, notes, then
// mixtures. Most changes also set the links that belong with them, such as the first_marriage of a
// new spouse, since a half-made change would add findings of its own. Notes do not count as
// faults: with nothing else found, the summary still says the database is consistent.
TEST(CheckDatabase, EachFault) {
  const Case cases[] = {
      {"the family as it should be", files_of(couple_with_children()),
       "database consistent\n"},
      {"no one at all", files_of(Database()), "database consistent\n"},

      // Faults that stop kinmark.
      {"an INDIV2.DAT of no bytes",
       {"", kintest::marr_file(Database())},
       "INDIV2.DAT header count: the header is not whole: the file holds "
       "only 0 bytes [stops kinmark]\n"
       "faults: 1, of which 1 stop kinmark\n"},
      {"a MARR2.DAT shorter than its header: every link to a marriage is "
       "beyond it",
       {kintest::indiv_file(couple_with_children()),
        kintest::marr_file(couple_with_children()).substr(0, 20)},
       "INDIV2.DAT RIN 1 first_marriage 1: beyond the 0 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       "INDIV2.DAT RIN 2 first_marriage 1: beyond the 0 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       // With no marriage, RIN 3 is no one's child, yet has a sibling.
       "INDIV2.DAT RIN 3 next_sibling 4: this individual is in no "
       "marriage's children [surprising IDs]\n"
       "INDIV2.DAT RIN 3 parents_marriage 1: beyond the 0 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       "INDIV2.DAT RIN 4 parents_marriage 1: beyond the 0 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       "MARR2.DAT header count: the header is not whole: the file holds only "
       "20 bytes [stops kinmark]\n"
       "faults: 6, of which 5 stop kinmark\n"},
      {"INDIV2.DAT ends in its last record, so that RIN 4 is not there",
       {kintest::indiv_file(couple_with_children())
            .substr(0, static_cast<size_t>(id_field_end(4))),
        kintest::marr_file(couple_with_children())},
       "INDIV2.DAT header count 4: the file ends after 3 whole records "
       "[stops kinmark]\n"
       "INDIV2.DAT RIN 3 next_sibling 4: beyond the 3 individuals of "
       "INDIV2.DAT [stops kinmark]\n"
       "faults: 2, of which 2 stop kinmark\n"},
      {"links beyond the tables, in both files", changed([](Database* db) {
         // Three links beyond their tables give three findings: 9 is past the 4 individuals, while
         // 7 and 2 are past the single marriage. The two of RIN 4 come first because INDIV2.DAT is
         // reported before MARR2.DAT.
         db->people[3].next_sibling = 9;
         db->people[3].first_marriage = 7;
         db->marriages[0].wife_next = 2;
       }),
       "INDIV2.DAT RIN 4 next_sibling 9: beyond the 4 individuals of "
       "INDIV2.DAT [stops kinmark]\n"
       "INDIV2.DAT RIN 4 first_marriage 7: beyond the 1 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       "MARR2.DAT MRIN 1 wife_next 2: beyond the 1 marriages of MARR2.DAT "
       "[stops kinmark]\n"
       "faults: 3, of which 3 stop kinmark\n"},
      {"children that never end: RIN 4 leads back to RIN 3",
       changed([](Database* db) { db->people[3].next_sibling = 3; }),
       "INDIV2.DAT RIN 4 next_sibling 3: leads back into a chain of "
       "children that never ends (MRIN 1) [stops kinmark]\n"
       "faults: 1, of which 1 stop kinmark\n"},
      {"marriages that never end: RIN 1's second marriage leads back to "
       "the first",
       changed(
           [](Database* db) {
             // RIN 5 is the wife of the new MRIN 2 and names it, so her side is in order. RIN 1's
             // chain runs MRIN 1, MRIN 2, MRIN 1, and the finding falls on the link that closes
             // the loop, husband_next of MRIN 2.
             db->people[4].first_marriage = 2;
             db->marriages.push_back(couple(1, 5));
             db->marriages[0].husband_next = 2;
             db->marriages[1].husband_next = 1;
           },
           1),
       "MARR2.DAT MRIN 2 husband_next 1: leads back into a chain of "
       "marriages that never ends (RIN 1) [stops kinmark]\n"
       "faults: 1, of which 1 stop kinmark\n"},

      // Faults that make the IDs surprise.
      {"a next sibling of one who is no one's child",
       changed([](Database* db) { db->people[4].next_sibling = 2; }, 1),
       "INDIV2.DAT RIN 5 next_sibling 2: this individual is in no "
       "marriage's children [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a child whose first marriage is the parents'",
       changed([](Database* db) { db->people[2].first_marriage = 1; }),
       "INDIV2.DAT RIN 3 first_marriage 1: this individual is neither "
       "husband nor wife of that marriage [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a husband who is the wife of his second marriage",
       changed(
           [](Database* db) {
             // RIN 1's chain is whole, MRIN 1 and then MRIN 2, but he is husband in the first and
             // wife in the second. The chain goes on through husband_next of MRIN 1, where he is
             // the husband.
             db->people[4].first_marriage = 2;
             db->marriages.push_back(couple(5, 1));
             db->marriages[0].husband_next = 2;
           },
           1),
       "INDIV2.DAT RIN 1 first_marriage 1: husband in one marriage of this "
       "chain and wife in another (MRIN 2) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"parents whose children do not include the individual",
       changed([](Database* db) { db->people[4].parents_marriage = 1; }, 1),
       "INDIV2.DAT RIN 5 parents_marriage 1: the children of that marriage "
       "do not include this individual (MRIN 1) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a child that names no parents",
       changed([](Database* db) { db->people[3].parents_marriage = 0; }),
       "INDIV2.DAT RIN 4 parents_marriage 0: this individual is among the "
       "children of a marriage it does not name (MRIN 1) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a child in the chains of two marriages",
       changed(
           [](Database* db) {
             // MRIN 2 takes RIN 4 as its first child, while RIN 4 still follows RIN 3 among the
             // children of MRIN 1. RIN 4 names MRIN 1 as parents, so the finding gives MRIN 2 as
             // the other marriage.
             db->people[4].first_marriage = 2;
             db->people[5].first_marriage = 2;
             db->marriages.push_back(couple(5, 6, 4));
           },
           2),
       "INDIV2.DAT RIN 4 parents_marriage 1: this individual is among the "
       "children of more than one marriage (MRIN 2) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a father who is his own grandson", changed([](Database* db) {
         // RIN 3, a child of RIN 1, becomes husband in MRIN 2, whose first child is RIN 1. Going
         // up from RIN 1 leads by MRIN 2 to RIN 3 and by MRIN 1 back to RIN 1. The links agree
         // with one another, so the ancestry is the one fault.
         db->people[0].parents_marriage = 2;
         db->people[2].first_marriage = 2;
         db->marriages.push_back(couple(3, 0, 1));
       }),
       "INDIV2.DAT RIN 1 parents_marriage 2: this individual is their own "
       "ancestor: RIN 1, a child of RIN 3, a child of RIN 1 (RIN 3) "
       "[surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a husband among his own children, and so his own father",
       changed(
           [](Database* db) {
             // RIN 5 is both husband and first child of MRIN 2. One mistake thus shows up twice,
             // as a loop of ancestors at the individual and as a husband among the children at the
             // marriage.
             db->people[4].first_marriage = 2;
             db->people[4].parents_marriage = 2;
             db->people[5].first_marriage = 2;
             db->marriages.push_back(couple(5, 6, 5));
           },
           2),
       "INDIV2.DAT RIN 5 parents_marriage 2: this individual is their own "
       "ancestor: RIN 5, a child of RIN 5 (RIN 5) [surprising IDs]\n"
       "MARR2.DAT MRIN 2 husband 5: the husband is among the children of "
       "this marriage (RIN 5) [surprising IDs]\n"
       "faults: 2, of which 0 stop kinmark\n"},
      {"a marriage missing from the husband's chain",
       changed(
           [](Database* db) {
             // RIN 1's chain ends at MRIN 1, whose husband_next is left unset, so it does not
             // reach MRIN 2 although that marriage names him. RIN 5 does name MRIN 2, which keeps
             // the wife's side out of the findings.
             db->people[4].first_marriage = 2;
             db->marriages.push_back(couple(1, 5));
           },
           1),
       "MARR2.DAT MRIN 2 husband 1: this marriage is not in the husband's "
       "chain of marriages (RIN 1) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"the same individual as husband and wife",
       changed(
           [](Database* db) {
             // RIN 5's chain holds the marriage, so what remains to report is that one individual
             // fills both places.
             db->people[4].first_marriage = 2;
             db->marriages.push_back(couple(5, 5));
           },
           1),
       "MARR2.DAT MRIN 2 wife 5: the wife is the husband too (RIN 5) "
       "[surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"an empty marriage",
       changed([](Database* db) { db->marriages.push_back(Marriage()); }),
       "MARR2.DAT MRIN 2 husband 0: the marriage has no husband, no wife and "
       "no children [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"the same couple married twice", changed([](Database* db) {
         // Both partners' chains are led on to MRIN 2. Without these two links the new marriage
         // would also be missing from the chains, and the repeated couple would not stand alone.
         // The finding falls on the later marriage and names the earlier.
         db->marriages.push_back(couple(1, 2));
         db->marriages[0].husband_next = 2;
         db->marriages[0].wife_next = 2;
       }),
       "MARR2.DAT MRIN 2 wife 2: the same husband and wife as another "
       "marriage (MRIN 1) [surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},
      {"a chain that goes on into a stranger's marriage",
       changed(
           [](Database* db) {
             // MRIN 2 belongs to RIN 5 and RIN 6, who both name it as their first marriage. The
             // fault lies in husband_next of MRIN 1, which carries RIN 1's chain into it.
             db->people[4].first_marriage = 2;
             db->people[5].first_marriage = 2;
             db->marriages.push_back(couple(5, 6));
             db->marriages[0].husband_next = 2;
           },
           2),
       "MARR2.DAT MRIN 1 husband_next 2: leads an individual's chain of "
       "marriages to one of which they are neither husband nor wife (RIN 1) "
       "[surprising IDs]\n"
       "faults: 1, of which 0 stop kinmark\n"},

      // Worth knowing.
      {"bytes after the last record",
       {kintest::indiv_file(couple_with_children()) + "junk!",
        kintest::marr_file(couple_with_children())},
       "INDIV2.DAT header count 4: 5 bytes follow the counted records [worth "
       "knowing]\n"
       "database consistent\n"},
      {"a count that kinclear reads as 14: a digit in header byte 0",
       changed([](Database* db) { db->indiv_count_field = "14"; }),
       "INDIV2.DAT header count 4: kinclear reads this count as 14 [worth "
       "knowing]\n"
       "database consistent\n"},
      {"IDs held twice, one of them with bytes to escape",
       changed([](Database* db) {
         // Two pairs share an ID, RIN 1 with 3 and RIN 2 with 4, and each holder gets a note
         // naming the other. The second ID is the letter A, a backslash and a byte of value 1. It
         // is printed with the backslash doubled and the byte as a hexadecimal escape, which the
         // expected literal has to escape once more.
         db->people[0].id = "7";
         db->people[1].id = "A\\\x01";
         db->people[2].id = "7";
         db->people[3].id = "A\\\x01";
       }),
       "INDIV2.DAT RIN 1 id 7: another individual holds the same ID (RIN 3) "
       "[worth knowing]\n"
       "INDIV2.DAT RIN 2 id A\\\\\\x01: another individual holds the same ID "
       "(RIN 4) [worth knowing]\n"
       "INDIV2.DAT RIN 3 id 7: another individual holds the same ID (RIN 1) "
       "[worth knowing]\n"
       "INDIV2.DAT RIN 4 id A\\\\\\x01: another individual holds the same ID "
       "(RIN 2) [worth knowing]\n"
       "database consistent\n"},

      // Several at once, in record order per file.
      {"a loop of children, a link beyond and a missing marriage",
       changed(
           [](Database* db) {
             // The three faults do not hide one another: RIN 4 closes a loop with RIN 3, RIN 5
             // names marriage 5 of 2, and MRIN 2 is not in RIN 1's chain. The first two stop
             // kinmark, hence 3 faults of which 2 stop it.
             db->people[3].next_sibling = 3;
             db->people[4].first_marriage = 2;
             db->people[4].parents_marriage = 5;
             db->marriages.push_back(couple(1, 5));
           },
           1),
       "INDIV2.DAT RIN 4 next_sibling 3: leads back into a chain of "
       "children that never ends (MRIN 1) [stops kinmark]\n"
       "INDIV2.DAT RIN 5 parents_marriage 5: beyond the 2 marriages of "
       "MARR2.DAT [stops kinmark]\n"
       "MARR2.DAT MRIN 2 husband 1: this marriage is not in the husband's "
       "chain of marriages (RIN 1) [surprising IDs]\n"
       "faults: 3, of which 2 stop kinmark\n"},
      {"two marriages whose children both run into one loop",
       changed(
           [](Database* db) {
             // The children of MRIN 1 run 3, 4, 3, closing at RIN 4's link. Those of MRIN 2 run 7,
             // 4, 3, 4, closing at RIN 3's link. One loop therefore gives two stopping findings,
             // and as both chains pass through RIN 3 and RIN 4, each of these is also a child of
             // two marriages.
             db->people[3].next_sibling = 3;
             db->people[4].first_marriage = 2;
             db->people[5].first_marriage = 2;
             db->people[6].parents_marriage = 2;
             db->people[6].next_sibling = 4;
             db->marriages.push_back(couple(5, 6, 7));
           },
           3),
       // RIN 7's chain meets the loop at RIN 4, whose way back is RIN 3's.
       "INDIV2.DAT RIN 3 next_sibling 4: leads back into a chain of "
       "children that never ends (MRIN 2) [stops kinmark]\n"
       "INDIV2.DAT RIN 3 parents_marriage 1: this individual is among the "
       "children of more than one marriage (MRIN 2) [surprising IDs]\n"
       "INDIV2.DAT RIN 4 next_sibling 3: leads back into a chain of "
       "children that never ends (MRIN 1) [stops kinmark]\n"
       "INDIV2.DAT RIN 4 parents_marriage 1: this individual is among the "
       "children of more than one marriage (MRIN 2) [surprising IDs]\n"
       "faults: 4, of which 2 stop kinmark\n"},
  };
  InScratchDir dir;
  for (const Case& c : cases) {
    // An expectation that does not end the test, so the remaining cases still run after one fails.
    EXPECT_EQ(check_files(c.files), c.expected) << c.what;
  }
}

// The same findings as plain values, for a table's columns.
TEST(CheckDatabase, FindingFields) {
  InScratchDir dir;
  Database db;
  db.people.resize(2);
  db.people[0].id = "1.2A";
  db.people[1].id = "1.2A";
  // With a marriage file too short for its header there are 0 marriages, so this link is beyond
  // the table. It gives the second stopping fault beside the broken header.
  db.people[1].first_marriage = 1;
  write_bytes(INDIV_NAME, kintest::indiv_file(db));
  // Two bytes are less than a header, yet loading succeeds: a file that is too short is left for
  // the check to report, unlike one that cannot be opened.
  write_bytes(MARR_NAME, " 1");
  CheckedDatabase database;
  ASSERT_TRUE(load_checked_database(&database));
  std::vector<std::vector<std::string>> rows;
  CheckSummary summary;
  ASSERT_TRUE(check_database(
      database,
      [&rows](const Finding& f, const FindingContext& c) {
        FindingFields v = finding_fields(f, c);
        rows.push_back({v.file, v.record, v.field, v.value, v.kind, v.fault,
                        v.other_record});
      },
      &summary));
  // Rows are compared in the order in which the sink received them: by file, then by record, and
  // for RIN 2 the marriage link before the ID.
  const std::vector<std::vector<std::string>> expected = {
      {"INDIV2.DAT", "RIN 1", "id", "1.2A", "worth knowing",
       "another individual holds the same ID", "RIN 2"},
      {"INDIV2.DAT", "RIN 2", "first_marriage", "1", "stops kinmark",
       "beyond the 0 marriages of MARR2.DAT", ""},
      {"INDIV2.DAT", "RIN 2", "id", "1.2A", "worth knowing",
       "another individual holds the same ID", "RIN 1"},
      // No count can be read: no value.
      {"MARR2.DAT", "header", "count", "", "stops kinmark",
       "the header is not whole: the file holds only 2 bytes", ""},
  };
  EXPECT_EQ(rows, expected);
  // Four rows, but two faults: notes are counted apart from faults, while the stopping ones are
  // counted within them.
  EXPECT_EQ(summary.faults, 2u);
  EXPECT_EQ(summary.stopping, 2u);
  EXPECT_EQ(summary.notes, 2u);
}

// A file that cannot be read at all is no finding: loading's message, as
// kinmark gives it.
TEST(CheckDatabase, MissingFile) {
  InScratchDir dir;
  // MARR2.DAT is deliberately not written, so opening it fails with ENOENT.
  write_bytes(INDIV_NAME, kintest::indiv_file(couple_with_children()));
  // Starts as true, so that finding it false shows that check_output really stored the failed
  // load.
  bool loaded = true;
  std::string output = check_output(&loaded);
  EXPECT_FALSE(loaded);
  // The number is taken from ENOENT rather than written out, so the text follows the platform's
  // own value.
  EXPECT_EQ(output, "load failed: Error #" + std::to_string(ENOENT) +
                        " trying to open \"MARR2.DAT\"!");
}

// What kinmark makes of the files in the current directory: "" when its
// loading and its link check accept them, else its message.
std::string kinmark_refusal() {
  kintest::OutputCapture out, err;
  FamilyTables tables;
  // The link check runs only on tables that loaded, so the message returned comes from the first
  // of the two steps that refuses. An empty result stands for acceptance, so a refusal has to
  // write something to `err` to be told apart.
  if (load_family_tables(true, &tables, out.stream(), err.stream()) &&
      check_family_links(tables, err.stream())) {
    return "";
  }
  return err.text();
}

// The check of the files in the current directory: every stopping finding
// as plain values, and the summary.
std::vector<FindingFields> stopping_findings(CheckSummary* summary) {
  std::vector<FindingFields> stopping;
  CheckedDatabase database;
  kintest::OutputCapture err;
  // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros return without a value and cannot
  // be used in a function that returns one.
  EXPECT_TRUE(load_checked_database(&database, err.stream())) << err.text();
  EXPECT_TRUE(check_database(
      database,
      [&stopping](const Finding& f, const FindingContext& c) {
        if (fault_kind(f.fault) == STOPS_KINMARK) {
          // Converted inside the sink, because `database` is local to this function and is gone
          // when the caller reads the findings.
          stopping.push_back(finding_fields(f, c));
        }
      },
      summary, err.stream()));
  return stopping;
}

// On generated families with links broken at random, and on some with files
// cut short: the check finds a fault that stops kinmark exactly when
// kinmark's loading or link check refuses the database, and then the
// record and field that kinmark's message names are among those faults.
TEST(CheckDatabase, StopsExactlyWhereKinmarkRefuses) {
  InScratchDir dir;
  // The seed is fixed, so each run makes the same rounds. The generator is shared by all rounds,
  // so a round's breaks depend on those before it, and one round cannot be repeated alone from its
  // number.
  kintest::SplitMix64 rng{20250117};
  unsigned refused = 0;
  for (unsigned round = 0; round < 400; ++round) {
    kintest::FamilyShape shape;
    shape.max_individuals = 20 + rng.below(300);
    shape.max_marriages = shape.max_individuals / 2;
    shape.generations = 3 + rng.below(6);
    Database db = kintest::generate_family(shape, round + 1);
    // Rounds 4, 9, 14 and so on keep their links whole, so consistent families are compared with
    // kinmark too.
    if (round % 5 != 4) kintest::break_links(&rng, &db);
    Files files = files_of(db);
    // This runs independently of the broken links: round 3 has both, while round 24 has whole
    // links and at most a shortened file.
    if (round % 7 == 3) {
      // Within the header, or within the records.
      bool indiv = rng.chance(50);
      // A reference, so the resize below shortens the file in `files` that is written afterwards.
      std::string& cut = indiv ? files.indiv : files.marr;
      // The header takes up the space of one record, so the record size serves as its length.
      size_t header = indiv ? INDIV_RECORD_SIZE : MARR_RECORD_SIZE;
      cut.resize(rng.below(
          static_cast<uint32_t>(rng.chance(30) ? header : cut.size())));
    }
    write_bytes(INDIV_NAME, files.indiv);
    write_bytes(MARR_NAME, files.marr);

    // Both sides read the same files from the current directory, and nothing is written between
    // the two calls.
    std::string refusal = kinmark_refusal();
    CheckSummary summary;
    std::vector<FindingFields> stopping = stopping_findings(&summary);
    SCOPED_TRACE("round " + std::to_string(round) + ": " + refusal);
    // The summary's count must agree with the findings that actually reached the sink.
    EXPECT_EQ(summary.stopping, stopping.size());
    // This is one direction of the rule: where kinmark accepts the files, no finding may claim to
    // stop it. The rest of the loop body is the other direction.
    if (refusal.empty()) {
      EXPECT_EQ(summary.stopping, 0u);
      continue;
    }
    ++refused;
    kintest::NamedFault named;
    ASSERT_TRUE(kintest::parse_refusal(refusal, &named));
    bool found = false;
    for (const FindingFields& f : stopping) {
      // One match is enough, because kinmark's message names a single fault while the check goes
      // on and may list many.
      found = found || kintest::names_fault(f, named);
    }
    EXPECT_TRUE(found) << "no such stopping finding: " << named.file << " "
                       << named.record << " " << named.field << " "
                       << named.value << " " << named.other;
  }
  // Most rounds break something that kinmark refuses, not all.
  EXPECT_GT(refused, 100u);
  // Together with the lower bound this shows that both directions were really tried: a run in
  // which kinmark refused everything, or hardly anything, would prove little.
  EXPECT_LT(refused, 400u);
}

// Consistent generated families give no finding at all; with the old IDs
// that users typed, only IDs held twice are worth knowing, and none is a
// fault. The database whose chains all share one tail passes kinmark's
// link check: nothing of it stops kinmark.
TEST(CheckDatabase, ConsistentFamilies) {
  InScratchDir dir;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    kintest::FamilyShape shape;
    // Gives 6 to 10 generations: seed 5 makes 6 and seed 4 makes 10.
    shape.generations = 6 + seed % 5;
    shape.old_id_percent = 0;
    // The family is generated once for each file, which relies on equal shape and seed giving the
    // same family. Otherwise the links of the two files would not match.
    write_bytes(INDIV_NAME,
                kintest::indiv_file(kintest::generate_family(shape, seed)));
    write_bytes(MARR_NAME,
                kintest::marr_file(kintest::generate_family(shape, seed)));
    // The full output is compared here, so even a note, such as an ID held twice, would fail.
    EXPECT_EQ(check_output(), "database consistent\n") << "seed " << seed;

    shape.old_id_percent = 30;
    Files files = files_of(kintest::generate_family(shape, seed));
    write_bytes(INDIV_NAME, files.indiv);
    write_bytes(MARR_NAME, files.marr);
    CheckSummary summary;
    // Called for the summary and for the expectations inside it; the returned findings are not
    // needed. The text is not compared, since IDs held twice may add notes.
    stopping_findings(&summary);
    EXPECT_EQ(summary.faults, 0u) << "seed " << seed;
  }
  Files shared = files_of(kintest::shared_chain(300, 200));
  write_bytes(INDIV_NAME, shared.indiv);
  write_bytes(MARR_NAME, shared.marr);
  // The premise of what follows: if kinmark refused this database, the expectations below would
  // say nothing, so the test ends here.
  ASSERT_EQ(kinmark_refusal(), "");
  CheckSummary summary;
  stopping_findings(&summary);
  EXPECT_EQ(summary.stopping, 0u);
  // Passing kinmark is not the same as being consistent: the shared chains must still be reported,
  // as faults of the kind that does not stop it.
  EXPECT_GT(summary.faults, 0u);
}

}  // namespace
}  // namespace kin
