/*
 * Checks that a name from a GEDCOM export is shown only beside a RIN whose record agrees with the
 * database. Most tests start from a small family built in memory, export it with the test helpers,
 * alter the export or the database, and run both through match(), which reduces the outcome to one
 * character per RIN. The order matters: whatever is to disagree must be changed on one side only,
 * so a change to the database comes after the export is taken. The last tests go through
 * load_names instead, with paths under the examples directory.
 */
#include "kinlist/names.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "gedcom/gedcom.h"
#include "tests/gedcom_export.h"
#include "tests/sample_family.h"
#include "tests/test_streams.h"
#include "tests/testdb.h"

namespace kin {
namespace {

using kintest::Database;

using kintest::ExportFamily;
using kintest::ExportPerson;
using kintest::GedcomExport;

// The outcome of one run of match(). `states` is built only where the file was taken, so a refused
// file leaves it empty, and tests can tell a refusal from a file that merely withholds every name.
struct Match {
  bool ok = false;
  NameTable names;
  // Collects what the reading and the matching both write, so comparing it with an empty string
  // proves that neither printed anything.
  std::string err;
  // Per RIN from 1: 'S' shown, '?' withheld, '-' not in the file.
  std::string states;
};

// Takes the whole way of a real file except the disk: the export is written out as text, parsed by
// read_gedcom, and only then matched against tables made from `db`. The two arguments are
// independent, which lets a test alter either side alone.
Match match(const GedcomExport& exported, const Database& db) {
  Match m;
  kintest::OutputCapture err;
  GedcomFile file;
  std::string text = kintest::gedcom_text(exported);
  // EXPECT rather than ASSERT, because ASSERT_TRUE can be used only in a function that returns
  // void. An export that does not parse therefore fails the test here but still goes on to the
  // matching.
  EXPECT_TRUE(read_gedcom("FAMILY.GED", "",
                          reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), &file, err.stream()))
      << err.text();
  FamilyTables tables = kintest::make_tables(db);
  m.ok = match_names(file, "FAMILY.GED", tables, &m.names, err.stream());
  m.err = err.text();
  // Entry 0 belongs to no RIN, so the walk starts at 1 and the state of RIN r lands at states[r -
  // 1]. The length follows the database and not the file: a record numbered 35 beside a database
  // of 34 leaves no character.
  for (unsigned r = 1; m.ok && r <= tables.individual_count; ++r) {
    NameState s = m.names.entries[r].state;
    m.states += s == NAME_SHOWN ? 'S' : s == NAME_WITHHELD ? '?' : '-';
  }
  return m;
}

// Finds a person by place, so it holds only while the records still stand in RIN order with none
// erased before the one wanted. The reference must not be kept across a push_back on `people`,
// which may move the records.
ExportPerson& person(GedcomExport* exported, unsigned rin) {
  return exported->people[rin - 1];
}
// The same for families: F7 is families[6], as long as none before it was removed.
ExportFamily& family(GedcomExport* exported, unsigned mrin) {
  return exported->families[mrin - 1];
}

// Also fixes the length: a result with one RIN too many or too few compares unequal, even if every
// state in it is 'S'.
const std::string ALL_34(34, 'S');

// States of the sample's 34 RINs: all shown but those given, as 'c'.
std::string all_but(std::initializer_list<unsigned> rins, char c) {
  std::string s = ALL_34;
  // RINs must lie from 1 to 34, as nothing checks the index. all_but({30}, '?') gives 29 times
  // 'S', one '?' and four times 'S'.
  for (unsigned r : rins) s[r - 1] = c;
  return s;
}

// Each case changes how the records are numbered but not the family they describe, so every name
// must still be shown. What differs is whether the RIN lines or the cross-references were used.
// The cases with one faulty RIN line show that the choice is made for the file as a whole: a
// single missing, malformed or repeated number sends all records to their cross-references.
TEST(MatchNames, WhichRecordIsWhichRin) {
  struct Case {
    const char* what;
    std::function<void(GedcomExport*)> change;
    NameMatch matched_by;
  } cases[] = {
      {"RIN lines", [](GedcomExport*) {}, MATCHED_BY_RIN_LINES},
      {"cross-references @I17@",
       [](GedcomExport* s) {
         for (ExportPerson& p : s->people) p.rin.clear();
       },
       MATCHED_BY_XREFS},
      {"cross-references @17@ and @P17@, a mix",
       [](GedcomExport* s) {
         // The links follow the records' new cross-references.
         for (unsigned r = 1; r <= s->people.size(); ++r) {
           // Odd RINs lose their letter and even ones change it: I7 becomes 7, I8 becomes P8.
           // Whole strings are compared, so I1 never touches I17, and a renamed link no longer
           // begins with I, so no later round renames it again.
           std::string old = "I" + std::to_string(r);
           std::string now = (r % 2 ? "" : "P") + std::to_string(r);
           person(s, r).xref = now;
           person(s, r).rin.clear();
           for (ExportFamily& f : s->families) {
             if (f.husband == old) f.husband = now;
             if (f.wife == old) f.wife = now;
             for (std::string& c : f.children) {
               if (c == old) c = now;
             }
           }
         }
       },
       MATCHED_BY_XREFS},
      {"RIN lines on some records only: the cross-references",
       [](GedcomExport* s) { person(s, 7).rin.clear(); }, MATCHED_BY_XREFS},
      {"a RIN line with no number: the cross-references",
       [](GedcomExport* s) { person(s, 7).rin = "7a"; }, MATCHED_BY_XREFS},
      {"a RIN line twice: the cross-references",
       [](GedcomExport* s) { person(s, 7).rin = "6"; }, MATCHED_BY_XREFS},
      {"RIN lines over cross-references that give other numbers",
       [](GedcomExport* s) {
         // Every record's cross-reference is off by 100; the links follow.
         auto moved = [](std::string* x) {
           // Skips the empty string of a missing partner, on which substr(1) would throw. I17
           // becomes I117, still a valid number, so if the cross-references were preferred, the
           // records would go to RINs 101 to 134 and none of the 34 would have a name.
           if (x->size() > 1 && (*x)[0] == 'I') {
             *x = "I" + std::to_string(100 + std::stoul(x->substr(1)));
           }
         };
         for (ExportPerson& p : s->people) moved(&p.xref);
         for (ExportFamily& f : s->families) {
           moved(&f.husband);
           moved(&f.wife);
           for (std::string& c : f.children) moved(&c);
         }
       },
       MATCHED_BY_RIN_LINES},
  };
  for (const Case& c : cases) {
    GedcomExport exported = kintest::export_gedcom(kintest::sample_family());
    c.change(&exported);
    Match m = match(exported, kintest::sample_family());
    // Ends the whole test at the first refused file; the comparisons below would only repeat the
    // failure with empty states.
    ASSERT_TRUE(m.ok) << c.what << ": " << m.err;
    EXPECT_EQ(m.names.matched_by, c.matched_by) << c.what;
    EXPECT_EQ(m.states, ALL_34) << c.what;
    EXPECT_EQ(m.err, "") << c.what;
  }
}

// Each case puts one difference into the export and lists every RIN that must lose its name
// through it. One changed family reaches further than the person edited: its partners have other
// spouses and its children other parents. Differences that the database cannot contradict, such as
// the sex of someone unmarried, must cost no name.
TEST(MatchNames, NeverAWrongName) {
  struct Case {
    const char* what;
    std::function<void(GedcomExport*)> change;
    std::string states;
  } cases[] = {
      {"a changed parent: August's parents are Wilhelm and Barbara there",
       [](GedcomExport* s) { person(s, 30).famc = "F7"; }, all_but({30}, '?')},
      {"parents there, none here",
       [](GedcomExport* s) { person(s, 26).famc = "F3"; }, all_but({26}, '?')},
      {"no parents there, but here",
       [](GedcomExport* s) { person(s, 30).famc.clear(); }, all_but({30}, '?')},
      {"a family without its wife there",
       [](GedcomExport* s) { family(s, 8).wife.clear(); },
       // August's mother and Karl's wife are none there, and Luise no
       // partner of her family.
       all_but({28, 29, 30}, '?')},
      {"a changed spouse: Christina's husband is Wilhelm there",
       [](GedcomExport* s) { family(s, 9).husband = "I26"; },
       // Ludwig is no partner of his family there, their son has another
       // father.
       all_but({12, 31, 32}, '?')},
      {"a marriage missing there",
       [](GedcomExport* s) { person(s, 1).fams = {"F5"}; }, all_but({1}, '?')},
      {"a marriage more there",
       [](GedcomExport* s) { person(s, 34).fams = {"F3"}; },
       all_but({34}, '?')},
      {"the spouses in another order",
       [](GedcomExport* s) {
         // The partners are compared without regard to the order of the FAMS lines, so swapping
         // the two families changes nothing.
         person(s, 1).fams = {"F6", "F5"};
       },
       ALL_34},
      {"a different sex: Margarethe a man there",
       [](GedcomExport* s) { person(s, 10).sex = "M"; }, all_but({10}, '?')},
      {"a different sex: Johann a woman there",
       [](GedcomExport* s) { person(s, 1).sex = "F"; }, all_but({1}, '?')},
      {"a sex the database cannot know",
       [](GedcomExport* s) { person(s, 13).sex = "F"; }, ALL_34},
      {"no sex there", [](GedcomExport* s) { person(s, 10).sex.clear(); },
       ALL_34},
      {"an individual the file lacks: Emma",
       [](GedcomExport* s) { s->people.erase(s->people.begin() + 26); },
       all_but({27}, '-')},
      {"one the database lacks, married to Ida there",
       [](GedcomExport* s) {
         // The newcomer gets a RIN line of its own, 35, so that the file is still matched by RIN
         // lines. It lies beyond the database's 34, so only its effect on others shows.
         s->people.push_back({"I35", "35", "Otto /Berg/", "M", "", {"F10"}});
         // Needed besides the new family: an individual's spouses are looked up through its own
         // FAMS lines, so F10 alone would leave Ida without a husband there and her name shown.
         person(s, 34).fams = {"F10"};
         s->families.push_back({"F10", "I35", "I34", {}});
       },
       all_but({34}, '?')},
      {"one the database lacks, a parent there",
       [](GedcomExport* s) {
         s->people.push_back({"I35", "35", "Otto /Berg/", "M", "", {"F3"}});
         // Friedrich's FAMS line still leads to F3, which now has I35 as husband. That is why RIN
         // 6 is withheld along with the daughter and the wife.
         family(s, 3).husband = "I35";
       },
       // Anna's father and Elisabeth's husband are another there, and
       // Friedrich is no partner of his family.
       all_but({3, 6, 7}, '?')},
      {"a link to no record",
       [](GedcomExport* s) { person(s, 28).famc = "F99"; }, all_but({28}, '?')},
      {"a link to a record of the other kind",
       [](GedcomExport* s) { person(s, 28).fams = {"I29"}; },
       all_but({28}, '?')},
  };
  for (const Case& c : cases) {
    GedcomExport exported = kintest::export_gedcom(kintest::sample_family());
    c.change(&exported);
    Match m = match(exported, kintest::sample_family());
    // No case costs more than three names, too few for the file to be refused; a refusal here
    // would mean that a change spread further than intended.
    ASSERT_TRUE(m.ok) << c.what << ": " << m.err;
    EXPECT_EQ(m.states, c.states) << c.what;
  }
}

// The reverse of the test above: the file stays as it was and the database moves away from it.
TEST(MatchNames, AChangeInTheDatabaseWithholdsTheSame) {
  Database db = kintest::sample_family();
  // Taken before the changes below; exported afterwards, the file would carry them too and
  // everything would agree.
  GedcomExport exported = kintest::export_gedcom(db);
  db.people[30 - 1].parents_marriage = 7;  // August, Wilhelm's son here
  EXPECT_EQ(match(exported, db).states, all_but({30}, '?'));
  // Starts again from the unchanged family, so that the second change is judged alone. The export
  // still fits, since it was never altered.
  db = kintest::sample_family();
  db.marriages[9 - 1].husband = 26;  // Christina married to Wilhelm here
  // One RIN more than when the same husband is changed in the file. Here the marriage itself names
  // Wilhelm, so 26 gains a wife the file does not give him; there his record has no FAMS line for
  // F9, so his own spouses still agree.
  EXPECT_EQ(match(exported, db).states, all_but({12, 26, 31, 32}, '?'));
}

// One file holding all three states at once, so that the columns, the sexes and the printed counts
// can be checked against each other: RIN 10 is withheld, RIN 34 is absent and the other 32 are
// shown.
TEST(MatchNames, TheColumnsTheSexAndTheLines) {
  GedcomExport exported = kintest::export_gedcom(kintest::sample_family());
  person(&exported, 13).sex = "F";  // unmarried: the database does not know it
  person(&exported, 10).famc = "F1";
  // Place 33 is RIN 34, the last record, so the places of the others stay valid for person().
  exported.people.erase(exported.people.begin() + 33);
  Match m = match(exported, kintest::sample_family());
  ASSERT_TRUE(m.ok) << m.err;
  EXPECT_EQ(name_column(m.names, 1), "Given1 Family");
  EXPECT_EQ(name_column(m.names, 10), "?");
  EXPECT_EQ(name_column(m.names, 34), "");
  // The table has entries 0 to 34, so RIN 35 lies just past its end and must give an empty name,
  // not a read beyond it.
  EXPECT_EQ(name_column(m.names, 35), "");  // beyond the database
  EXPECT_EQ(file_sex(m.names, 13), SEX_FEMALE);
  EXPECT_EQ(file_sex(m.names, 1), SEX_MALE);
  EXPECT_EQ(file_sex(m.names, 10), SEX_UNKNOWN);  // withheld
  EXPECT_EQ(file_sex(m.names, 34), SEX_UNKNOWN);  // not in the file

  NameCounts counts;
  // count_name adds to what `counts` already holds, so the totals need a fresh NameCounts: 32 + 1
  // + 1 makes the 34 RINs asked for.
  for (unsigned r = 1; r <= 34; ++r) count_name(m.names, r, &counts);
  kintest::OutputCapture out;
  print_names_source(m.names, out.stream());
  print_names_summary(m.names, counts, out.stream());
  EXPECT_EQ(out.text(),
            "names from FAMILY.GED: 33 individuals, matched by their RIN "
            "lines\n"
            "names: 32 shown, 1 withheld where FAMILY.GED and the database "
            "disagree, 1 not in FAMILY.GED\n");

  // Without RIN lines the same 33 records are matched by @I1@ to @I33@, which changes the end of
  // the source line.
  for (ExportPerson& p : exported.people) p.rin.clear();
  m = match(exported, kintest::sample_family());
  ASSERT_TRUE(m.ok) << m.err;
  // A capture of its own, because `out` still holds the two lines printed before.
  kintest::OutputCapture by_xrefs;
  print_names_source(m.names, by_xrefs.stream());
  EXPECT_EQ(by_xrefs.text(),
            "names from FAMILY.GED: 33 individuals, matched by the numbers "
            "in their cross-references\n");
}

// Two couples: four individuals with links, and one with none, who does
// not count.
Database two_couples() {
  Database db;
  // The number is each one's marriage, 0 for none: RINs 1 and 2 share marriage 1, RINs 3 and 4
  // marriage 2. With four linked individuals, two that agree are exactly half and one is fewer.
  db.people = {{1}, {1}, {2}, {2}, {0}};
  db.marriages = {{1, 2}, {3, 4}};
  return db;
}

// Covers both grounds for refusal: records that cannot be given RINs, and records that have them
// but describe another family. The messages are compared in full, since they must name the first
// record or RIN at fault and its line.
TEST(MatchNames, TheRefusal) {
  struct Case {
    const char* what;
    Database db;
    std::function<void(GedcomExport*)> change;
    std::string message;  // empty where the file is taken
  } cases[] = {
      {"no numbers at all", kintest::sample_family(),
       [](GedcomExport* s) {
         // Both ways of numbering have to fail. A letter after the digits spoils the
         // cross-reference: I2x gives no number. The families still name the old cross-references,
         // which does not matter in a file refused for its numbers.
         for (ExportPerson& p : s->people) {
           p.rin.clear();
           p.xref += "x";
         }
         person(s, 1).xref = "RO\x1bOT";  // shown without its escape
       },
       "\"FAMILY.GED\" does not say which individual is which RIN: neither "
       "its RIN lines nor its cross-references give each individual a number "
       "of its own (the first without: @RO\xEF\xBF\xBDOT@, line 3)"},
      {"a cross-reference number twice", kintest::sample_family(),
       [](GedcomExport* s) {
         for (ExportPerson& p : s->people) p.rin.clear();
         // P1 and I1 are different cross-references but give the same number, 1. The second record
         // to claim it is the one named.
         person(s, 2).xref = "P1";
       },
       "\"FAMILY.GED\" does not say which individual is which RIN: neither "
       "its RIN lines nor its cross-references give each individual a number "
       "of its own (the first without: @P1@, line 9)"},
      {"RIN lines on some: the first without one is named",
       kintest::sample_family(),
       [](GedcomExport* s) {
         for (ExportPerson& p : s->people) p.xref += "x";
         // The cross-references are spoiled on every record but the RIN line is missing on this
         // one alone. The message must name @I3x@, the first without a RIN line, and not @I1x@,
         // the first with a bad cross-reference.
         person(s, 3).rin.clear();
       },
       "\"FAMILY.GED\" does not say which individual is which RIN: neither "
       "its RIN lines nor its cross-references give each individual a number "
       "of its own (the first without: @I3x@, line 16)"},
      {"RIN 0 is none", kintest::sample_family(),
       [](GedcomExport* s) {
         for (ExportPerson& p : s->people) p.xref += "x";
         // RINs begin at 1, so this line counts as no number although it is all digits.
         person(s, 1).rin = "0";
       },
       "\"FAMILY.GED\" does not say which individual is which RIN: neither "
       "its RIN lines nor its cross-references give each individual a number "
       "of its own (the first without: @I1x@, line 3)"},
      {"another family's file", kintest::sample_family(),
       [](GedcomExport* s) {
         *s = kintest::export_gedcom(kintest::worked_example());
       },
       "\"FAMILY.GED\" does not describe this database: RIN 1 has other "
       "parents there (@I1@, line 3)"},
      {"an empty file", kintest::sample_family(),
       [](GedcomExport* s) { *s = GedcomExport(); },
       "\"FAMILY.GED\" does not describe this database: RIN 1 is not there"},
      {"half of the linked agree: taken", two_couples(),
       [](GedcomExport* s) { family(s, 2).husband.clear(); }, ""},
      {"fewer than half", two_couples(),
       [](GedcomExport* s) {
         // Costs RINs 3 and 4: he is no partner of his family there, and she has no husband. Two
         // of four still agree, which is enough, as the case before shows; the changed sex of RIN
         // 2 leaves one of four.
         family(s, 2).husband.clear();
         person(s, 2).sex = "M";
       },
       "\"FAMILY.GED\" does not describe this database: RIN 2 is a wife here "
       "and SEX M there (@I2@, line 8)"},
      {"fewer than half, a spouse first", two_couples(),
       [](GedcomExport* s) {
         // Three individuals disagree, each for a different reason: RIN 1 by spouses, RIN 3 by
         // parents, RIN 4 by sex. Only RIN 2 agrees, and the message gives the reason of the
         // lowest RIN.
         person(s, 1).fams.clear();
         person(s, 4).sex = "M";
         person(s, 3).famc = "F1";
       },
       "\"FAMILY.GED\" does not describe this database: RIN 1 has other "
       "spouses there (@I1@, line 3)"},
      {"a husband a woman there", two_couples(),
       [](GedcomExport* s) {
         person(s, 1).sex = "F";
         person(s, 3).sex = "F";
         // The third disagreement is what tips the scale: with RINs 1 and 3 alone, two of four
         // would agree and the file would be taken.
         person(s, 4).sex = "M";
       },
       "\"FAMILY.GED\" does not describe this database: RIN 1 is a husband "
       "here and SEX F there (@I1@, line 3)"},
      {"no individual with a link: nothing to refuse", Database{{{0}, {0}}},
       [](GedcomExport* s) { s->people.clear(); }, ""},
  };
  for (const Case& c : cases) {
    GedcomExport exported = kintest::export_gedcom(c.db);
    c.change(&exported);
    Match m = match(exported, c.db);
    // An empty message stands for a file that is taken, and the next check then also demands
    // silence. In the last case no individual has a link, and none out of none is not fewer than
    // half, so even a file without people is taken.
    EXPECT_EQ(m.ok, c.message.empty()) << c.what;
    EXPECT_EQ(m.err, c.message) << c.what;
  }
}

// A link beyond the end of its file, which only the database check reads:
// the individual whose record, parents' marriage or own marriage holds one
// agrees with nothing, and is no evidence against the file either, so that
// a database broken throughout is not taken for another family's; among
// the others, fewer than half that agree still refuse it. The file is the
// export of the family before its links were broken.
TEST(MatchNames, LinksBeyondTheirFile) {
  using kintest::sample_family;
  // `family` is exported intact, `broken` is applied to a copy of it, and `change` to the export,
  // so each case controls both sides separately.
  struct Case {
    const char* what;
    Database family;
    std::function<void(Database*)> broken;
    std::function<void(GedcomExport*)> change;
    std::string states;  // empty where the file is refused
  } cases[] = {
      {"August's parents' marriage beyond MARR2.DAT", sample_family(),
       [](Database* db) { db->people[30 - 1].parents_marriage = 90; },
       [](GedcomExport*) {}, all_but({30}, '?')},
      {"Johanna's next sibling and Margarethe's first marriage beyond",
       sample_family(),
       [](Database* db) {
         // A sibling link is not compared with the file, yet it withholds the name: any link in
         // the record that leads beyond its file is enough.
         db->people[13 - 1].next_sibling = 99;
         db->people[10 - 1].first_marriage = 99;
       },
       [](GedcomExport*) {}, all_but({10, 13}, '?')},
      {"Karl's wife beyond INDIV2.DAT", sample_family(),
       [](Database* db) { db->marriages[8 - 1].wife = 99; },
       // August's mother is beyond too; Luise, whom no marriage names
       // now, has other spouses here than there.
       [](GedcomExport*) {}, all_but({28, 29, 30}, '?')},
      {"every link beyond", sample_family(),
       [](Database* db) { *db = kintest::links_beyond_every_file(*db); },
       [](GedcomExport*) {}, std::string(34, '?')},
      {"every link beyond, and a file of another family", sample_family(),
       [](Database* db) { *db = kintest::links_beyond_every_file(*db); },
       [](GedcomExport* s) {
         *s = kintest::export_gedcom(kintest::worked_example());
       },
       std::string(13, '?') + std::string(21, '-')},
      // RIN 3 has no wife here, and RIN 4 a husband beyond the file.
      {"two of the three others agree", two_couples(),
       [](Database* db) { db->marriages[2 - 1].husband = 99; },
       [](GedcomExport*) {}, "SS??S"},
      {"one of the three others agrees", two_couples(),
       [](Database* db) { db->marriages[2 - 1].husband = 99; },
       [](GedcomExport* s) { person(s, 1).sex = "F"; }, ""},
  };
  for (const Case& c : cases) {
    GedcomExport exported = kintest::export_gedcom(c.family);
    c.change(&exported);
    // Copied because the case is const and its own family must stay whole.
    Database db = c.family;
    c.broken(&db);
    Match m = match(exported, db);
    EXPECT_EQ(m.ok, !c.states.empty()) << c.what << ": " << m.err;
    // In the two-couples cases RIN 4 is left out of the count, as her marriage names husband 99.
    // Of RINs 1, 2 and 3, the third disagrees: two of three is enough. With RIN 1 also given the
    // wrong sex, one of three is fewer than half, and the states stay empty.
    EXPECT_EQ(m.states, c.states) << c.what;
  }
}

// Ties the example file on disk to the sample family in memory: a change to either that the other
// does not follow loses names here.
TEST(LoadNames, TheExampleFileDescribesTheSampleFamily) {
  const std::string path = std::string(EXAMPLES_DIR) + "/FAMILY.GED";
  FamilyTables tables = kintest::make_tables(kintest::sample_family());
  NameTable names;
  kintest::OutputCapture err;
  ASSERT_TRUE(load_names(path, "", tables, &names, err.stream())) << err.text();
  EXPECT_EQ(err.text(), "");
  EXPECT_EQ(names.matched_by, MATCHED_BY_RIN_LINES);
  EXPECT_EQ(names.file_individuals, 34u);
  NameCounts counts;
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    count_name(names, r, &counts);
  }
  EXPECT_EQ(counts.shown, 34u);
  // The first check could pass with extra rows counted elsewhere; this one shows that no RIN was
  // withheld or absent.
  EXPECT_EQ(counts.withheld + counts.absent, 0u);
  struct Case {
    unsigned rin;
    // Expected in UTF-8. The literals are split after \xB6 because d and e are hexadecimal digits,
    // and an unbroken \xB6der would be read as one longer escape.
    std::string name;
  } cases[] = {
      {1,
       "Johann Schr\xC3\xB6"
       "der"},
      {7, "Elisabeth Lef\xC3\xA8vre"},
      {10, "Margarethe Gro\xC3\x9F"},
      {11, "Sophie Dvo\xC5\x99\xC3\xA1k"},
      {12,
       "Christina Schr\xC3\xB6"
       "der"},
      {13,
       "Johanna Schr\xC3\xB6"
       "der"},
      {23,
       "Zde\xC5\x88ka Schr\xC3\xB6"
       "der"},
      {24,
       "Tom\xC3\xA1\xC5\xA1 Schr\xC3\xB6"
       "der"},
      {25,
       "Barbara Schr\xC3\xB6"
       "der"},
      {27, "Emma Zimmermann"},
      {30,
       "August Schr\xC3\xB6"
       "der"},
      {31, "Ludwig S\xC3\xB8ndergaard"},
      {34, "Ida Lindqvist"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(name_column(names, c.rin), c.name) << "RIN " << c.rin;
  }
  // Johanna, 1.a, is unmarried: only the file says she is a daughter.
  EXPECT_EQ(tables.individuals[13].first_marriage, 0u);
  EXPECT_EQ(file_sex(names, 13), SEX_FEMALE);
}

// Three ways to fail before any matching begins: a path that does not exist, a directory, and a
// file that is there but is not GEDCOM. Each must return false with exactly one message.
TEST(LoadNames, AFileThatCannotBeRead) {
  FamilyTables tables = kintest::make_tables(kintest::sample_family());
  struct Case {
    std::string path;
    std::string message;
  } cases[] = {
      {std::string(EXAMPLES_DIR) + "/NO-SUCH.GED",
       "Error #2 trying to open \"" + std::string(EXAMPLES_DIR) +
           "/NO-SUCH.GED\"!"},
      {EXAMPLES_DIR,
       "\"" + std::string(EXAMPLES_DIR) + "\" is not a regular file!"},
      {std::string(EXAMPLES_DIR) + "/INDIV2.DAT",
       "\"" + std::string(EXAMPLES_DIR) +
           "/INDIV2.DAT\", line 1: not GEDCOM: the line does not begin with "
           "a level number and a blank"},
  };
  for (const Case& c : cases) {
    NameTable names;
    // A new capture for each case, so that the exact comparison does not see the message of the
    // case before.
    kintest::OutputCapture err;
    EXPECT_FALSE(load_names(c.path, "", tables, &names, err.stream()));
    EXPECT_EQ(err.text(), c.message);
  }
}

}  // namespace
}  // namespace kin
