/*
 * Checks how numbers are read from text, how ID fields are filled and how damaged links are
 * reported. The first two tests call leading_number and set_id directly. The link tests get zeroed
 * tables from empty_tables, fill in a small family by RIN and MRIN and pass it to check_message,
 * which runs check_family_links and returns what it wrote. Where cases damage the family, it is
 * built afresh for each one, so no damage carries over. Messages are compared whole, so a change
 * of wording, or of the order in which records are checked, can fail a case here.
 */
#include "familydb/familydb.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "tests/test_streams.h"
#include "tests/testdb.h"

namespace kin {
namespace {

TEST(LeadingNumber, Table) {
  struct Case {
    std::string text;  // written from position 0 on, then a zero byte
    int16_t value;
  } cases[] = {
      {std::string(), 0},  // empty
      {"abc", 0},          // no digit
      {"12", 12},
      {"  0042", 42},  // blanks and leading zeros
      {"x7y8", 7},     // only the first run counts
      {"-5", 5},       // a minus sign is passed over
      {"1 2", 1},
      {"2A1", 2},
      {"abcdefghi5", 5},   // digit at position 9 counts
      {"abcdefghij5", 0},  // digit at position 10 does not
      {"0000000009", 9},
      {"00000000009", 0},     // the 9 stands at position 10
      {"123456789012", 722},  // 1234567890 modulo 65,536
      {"32767", 32767},
      {"32768", -32768},
      {"65535", -1},
      {"65536", 0},
      {std::string("ab\0"
                   "12",
                   5),
       0},  // a zero byte ends the text
      {"\xb5"
       "3",
       3},  // a byte from 0x80 is no digit
  };
  for (const Case& c : cases) {
    // Copied by the string's own length, so the zero byte inside the "ab" case and the digits
    // behind it reach the parser.
    std::vector<char> text(c.text.begin(), c.text.end());
    text.resize(16, '\0');
    EXPECT_EQ(leading_number(text.data()), c.value) << "text: " << c.text;
  }
}

TEST(IdField, SetIdTruncatesAndZeroFills) {
  unsigned char id[ID_LENGTH];
  // Filled with a byte that is not zero, so that the zero bytes expected below can only come from
  // set_id.
  memset(id, 'x', sizeof id);
  set_id(id, "1.2A");
  // Both strings are built with an explicit length; without it they would end at the first zero
  // byte and the filling would go unchecked.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id), ID_LENGTH),
            std::string("1.2A\0\0\0\0\0\0", ID_LENGTH));
  EXPECT_EQ(id_length(id), 4u);

  set_id(id, "1.234567890AB");  // longer than the field: its first 10 stay
  EXPECT_EQ(std::string(reinterpret_cast<char*>(id), ID_LENGTH), "1.23456789");
  EXPECT_EQ(id_length(id), 10u);  // a full field has no terminator

  // The field is still full from the step before, so a length of 0 shows that empty text clears
  // old bytes too.
  set_id(id, "");
  EXPECT_EQ(id_length(id), 0u);
}

// Tables of `people` individuals and `marriages` marriages, all links 0.
FamilyTables empty_tables(size_t people, size_t marriages) {
  kintest::Database db;
  db.people.resize(people);
  db.marriages.resize(marriages);
  return kintest::make_tables(db);
}

std::string check_message(const FamilyTables& t, bool* ok) {
  kintest::OutputCapture err;
  *ok = check_family_links(t, err.stream());
  return err.text();
}

TEST(CheckFamilyLinks, ConsistentFamilyPasses) {
  // A couple with two children; the husband remarries.
  FamilyTables db = empty_tables(5, 2);
  // The fields are husband, wife, first_child, husband_next and wife_next. RIN 1 is the husband
  // here and so follows husband_next: MRIN 1, then 2, then 0, which ends the chain.
  db.marriages[1] = {1, 2, 3, 2, 0};
  db.marriages[2] = {1, 5, 0, 0, 0};
  db.individuals[1].first_marriage = 1;
  db.individuals[2].first_marriage = 1;
  db.individuals[5].first_marriage = 2;
  db.individuals[3] = {4, 0, 1, {}, STATUS_OPEN};
  db.individuals[4].parents_marriage = 1;
  bool ok = false;
  EXPECT_EQ(check_message(db, &ok), "");
  EXPECT_TRUE(ok);
}

TEST(CheckFamilyLinks, LinksOutOfRange) {
  struct Case {
    const char* what;
    void (*damage)(FamilyTables*);
    const char* message;
  } cases[] = {
      {"next_sibling",
       [](FamilyTables* d) { d->individuals[2].next_sibling = 4; },
       "\"INDIV2.DAT\" is damaged: RIN 2 has next_sibling 4, but "
       "\"INDIV2.DAT\" holds only 3 individuals!"},
      {"first_marriage",
       [](FamilyTables* d) { d->individuals[3].first_marriage = 2; },
       "\"INDIV2.DAT\" is damaged: RIN 3 has first_marriage 2, but "
       "\"MARR2.DAT\" holds only 1 marriages!"},
      {"parents_marriage",
       [](FamilyTables* d) { d->individuals[1].parents_marriage = 65535; },
       "\"INDIV2.DAT\" is damaged: RIN 1 has parents_marriage 65535, but "
       "\"MARR2.DAT\" holds only 1 marriages!"},
      {"husband", [](FamilyTables* d) { d->marriages[1].husband = 9; },
       "\"MARR2.DAT\" is damaged: MRIN 1 has husband 9, but \"INDIV2.DAT\" "
       "holds only 3 individuals!"},
      {"wife", [](FamilyTables* d) { d->marriages[1].wife = 4; },
       "\"MARR2.DAT\" is damaged: MRIN 1 has wife 4, but \"INDIV2.DAT\" "
       "holds only 3 individuals!"},
      {"first_child",
       [](FamilyTables* d) { d->marriages[1].first_child = 40000; },
       "\"MARR2.DAT\" is damaged: MRIN 1 has first_child 40000, but "
       "\"INDIV2.DAT\" holds only 3 individuals!"},
      {"husband_next",
       [](FamilyTables* d) { d->marriages[1].husband_next = 2; },
       "\"MARR2.DAT\" is damaged: MRIN 1 has husband_next 2, but "
       "\"MARR2.DAT\" holds only 1 marriages!"},
      {"wife_next", [](FamilyTables* d) { d->marriages[1].wife_next = 7; },
       "\"MARR2.DAT\" is damaged: MRIN 1 has wife_next 7, but \"MARR2.DAT\" "
       "holds only 1 marriages!"},
  };
  for (const Case& c : cases) {
    // Three individuals and one marriage make 4 the smallest RIN and 2 the smallest MRIN that are
    // out of range.
    FamilyTables db = empty_tables(3, 1);
    // The links set here stay within the tables, so the one that the case damages is the first and
    // only fault found.
    db.marriages[1] = {1, 2, 3, 0, 0};
    c.damage(&db);
    bool ok = true;
    EXPECT_EQ(check_message(db, &ok), c.message) << c.what;
    EXPECT_FALSE(ok) << c.what;
  }
}

TEST(CheckFamilyLinks, EndlessChains) {
  struct Case {
    const char* what;
    void (*damage)(FamilyTables*);
    const char* message;  // nullptr: the chain ends and the check passes
  } cases[] = {
      {"children loop back to the first child",
       [](FamilyTables* d) {
         // The walk from first_child goes 3, 4, 3. The message names the RIN where the loop is
         // entered, 3, and the record whose link returns to it, RIN 4.
         d->individuals[3].next_sibling = 4;
         d->individuals[4].next_sibling = 3;
       },
       "\"INDIV2.DAT\" is damaged: the children of MRIN 1 never end, "
       "next_sibling 3 of RIN 4 leads back into them!"},
      {"a child that is its own next sibling",
       [](FamilyTables* d) { d->individuals[3].next_sibling = 3; },
       "\"INDIV2.DAT\" is damaged: the children of MRIN 1 never end, "
       "next_sibling 3 of RIN 3 leads back into them!"},
      {"two marriages sharing one ending chain",
       [](FamilyTables* d) {
         // The chains are 3, 4, 0 and 4, 0. RIN 4 is reached from two marriages, but neither chain
         // repeats a record, so this must not count as a loop.
         d->individuals[3].next_sibling = 4;
         d->marriages[2].first_child = 4;
       },
       nullptr},
      {"the husband's marriages loop",
       [](FamilyTables* d) {
         // RIN 5 runs into the same loop from MRIN 2, but individuals are checked in ascending
         // order, so RIN 1 is the one reported.
         d->marriages[1].husband_next = 2;
         d->marriages[2].husband_next = 1;
       },
       "\"MARR2.DAT\" is damaged: the marriages of RIN 1 never end, "
       "husband_next 1 of MRIN 2 leads back into them!"},
      {"the wife's marriages loop",
       [](FamilyTables* d) { d->marriages[1].wife_next = 1; },
       "\"MARR2.DAT\" is damaged: the marriages of RIN 2 never end, "
       "wife_next 1 of MRIN 1 leads back into them!"},
      // The numbering takes the side from the first marriage only, so a
      // loop on the other side's links is never walked.
      {"a loop on the side that is not walked",
       [](FamilyTables* d) {
         d->marriages[1].wife_next = 2;
         d->marriages[2].wife_next = 1;
         // RIN 2 was the only one to take the wife's side; RIN 1 and RIN 5 are husbands in their
         // first marriages, so nobody enters the wife_next loop.
         d->individuals[2].first_marriage = 0;
       },
       nullptr},
  };
  for (const Case& c : cases) {
    FamilyTables db = empty_tables(5, 2);
    db.marriages[1] = {1, 2, 3, 0, 0};
    db.marriages[2] = {5, 0, 0, 0, 0};
    db.individuals[1].first_marriage = 1;
    db.individuals[2].first_marriage = 1;
    db.individuals[5].first_marriage = 2;
    c.damage(&db);
    bool ok = false;
    std::string message = check_message(db, &ok);
    // Tested first because a std::string must not be compared with a null character pointer.
    if (c.message == nullptr) {
      EXPECT_EQ(message, "") << c.what;
      EXPECT_TRUE(ok) << c.what;
    } else {
      EXPECT_EQ(message, c.message) << c.what;
      EXPECT_FALSE(ok) << c.what;
    }
  }
}

}  // namespace
}  // namespace kin
