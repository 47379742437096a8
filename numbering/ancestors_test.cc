#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "numbering/numbering.h"
#include "tests/sample_family.h"
#include "tests/test_streams.h"
#include "tests/testdb.h"

namespace kin {
namespace {

using kintest::id_field;
using kintest::id_text;
using kintest::make_tables;
using kintest::Marriage;
using kintest::OutputCapture;
using kintest::Person;

Person base_person(uint16_t parents_marriage) {
  Person p;
  p.parents_marriage = parents_marriage;
  p.id = "1";
  p.status = STATUS_FRONTIER;
  return p;
}

Person child_of(uint16_t parents_marriage) {
  Person p;
  p.parents_marriage = parents_marriage;
  return p;
}

// The pedigree collapse as the base step leaves it: the base (RIN 1) has
// the ID "1" and STATUS_FRONTIER; the others hold their old IDs.
FamilyTables collapse_family(char grandfather_mark) {
  FamilyTables tables =
      make_tables(kintest::pedigree_collapse(grandfather_mark));
  set_id(tables.individuals[1].id, "1");
  tables.individuals[1].status = STATUS_FRONTIER;
  return tables;
}

TEST(AncestorPhase, PedigreeCollapseFirstReachWins) {
  struct Case {
    char grandfather_mark;
    std::vector<std::string> ids;  // RIN 1 to 8
  } cases[] = {
      // X is reached first above FF and keeps 8; 6 goes to nobody.
      {' ', {"1", "2", "3", "4", "5", "8", "9", "7"}},
      // FF skip-marked: the walk stops there, X is reached through M only.
      {'D', {"1", "2", "3", "old4", "5", "6", "old7", "7"}},
  };
  for (const Case& c : cases) {
    FamilyTables tables = collapse_family(c.grandfather_mark);
    RunOptions options;
    OutputCapture out;
    run_ancestor_phase(&tables, options, out.stream());
    EXPECT_EQ(out.text(), "Setting ancestor IDs.\n");
    for (unsigned rin = 1; rin <= 8; ++rin) {
      const std::string& id = c.ids[rin - 1];
      EXPECT_EQ(id_text(tables, rin), id) << "RIN " << rin;
      NumberingStatus expected = STATUS_FRONTIER;
      if (id.compare(0, 3, "old") == 0) {
        expected =
            rin == 4 && c.grandfather_mark == 'D' ? STATUS_CLOSED : STATUS_OPEN;
      }
      EXPECT_EQ(tables.individuals[rin].status, expected) << "RIN " << rin;
    }
  }
}

TEST(AncestorPhase, MotherIsLookedAtAfterTheFathersLine) {
  // The base's mother (RIN 3) is also the mother of the base's father: the
  // father's line reaches her first, as 5, and 3 goes to nobody.
  std::vector<Person> people = {base_person(1), child_of(2), child_of(0),
                                child_of(0)};
  FamilyTables tables =
      make_tables({people, {{2, 3, 0, 0, 0}, {4, 3, 0, 0, 0}}});
  assign_ancestor_ids(&tables, 1, 1);
  EXPECT_EQ(id_text(tables, 2), "2");
  EXPECT_EQ(id_text(tables, 3), "5");
  EXPECT_EQ(id_text(tables, 4), "4");
}

TEST(AncestorPhase, OffPrintsAndChangesNothing) {
  FamilyTables tables = collapse_family(' ');
  RunOptions options;
  options.number_ancestors = false;
  OutputCapture out;
  run_ancestor_phase(&tables, options, out.stream());
  EXPECT_EQ(out.text(), "");
  EXPECT_EQ(id_text(tables, 1), "1");
  for (unsigned rin = 2; rin <= 8; ++rin) {
    EXPECT_EQ(tables.individuals[rin].status, STATUS_OPEN);
    EXPECT_EQ(id_text(tables, rin), "old" + std::to_string(rin));
  }
}

TEST(AncestorPhase, MissingParentsAndPartners) {
  struct Case {
    const char* what;
    bool couple;
    std::vector<Marriage> marriages;  // MRIN 1 is the parents' or base
    std::vector<std::string> ids;     // RIN 1 to 5
  } cases[] = {
      // RIN 1 is the base, its parents' marriage is MRIN 1.
      {"no husband: only the mother, 2 given to nobody",
       false,
       {{0, 3, 0, 0, 0}},
       {"1", "", "3", "", ""}},
      {"no wife: only the father",
       false,
       {{2, 0, 0, 0, 0}},
       {"1", "2", "", "", ""}},
      // Couple mode: MRIN 1 is the base couple of RINs 2 and 3, whose
      // parents' marriages are MRINs 2 and 3.
      {"couple without a husband: the wife's side gets 6 and 7",
       true,
       {{0, 3, 0, 0, 0}, {4, 5, 0, 0, 0}, {4, 5, 0, 0, 0}},
       {"", "", "3", "6", "7"}},
      {"couple sharing parents: the husband's side wins",
       true,
       {{2, 3, 0, 0, 0}, {4, 5, 0, 0, 0}, {4, 5, 0, 0, 0}},
       {"", "2", "3", "4", "5"}},
      {"couple without partners: nothing",
       true,
       {{0, 0, 0, 0, 0}, {4, 5, 0, 0, 0}, {4, 5, 0, 0, 0}},
       {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    std::vector<Person> people(5);
    RunOptions options;
    if (c.couple) {
      options.base_is_couple = true;
      people[1].parents_marriage = 2;
      people[2].parents_marriage = 3;
      for (int i = 0; i < 2; ++i) {
        uint16_t partner =
            i == 0 ? c.marriages[0].husband : c.marriages[0].wife;
        if (partner != 0) {
          people[partner - 1].id = i == 0 ? "2" : "3";
          people[partner - 1].status = STATUS_FRONTIER;
        }
      }
    } else {
      people[0] = base_person(1);
    }
    FamilyTables tables = make_tables({people, c.marriages});
    OutputCapture out;
    run_ancestor_phase(&tables, options, out.stream());
    EXPECT_EQ(out.text(), "Setting ancestor IDs.\n") << c.what;
    for (unsigned rin = 1; rin <= 5; ++rin) {
      EXPECT_EQ(id_text(tables, rin), c.ids[rin - 1])
          << c.what << ", RIN " << rin;
    }
  }
}

TEST(AncestorPhase, LockedParentKeepsIdAndStopsTheWalk) {
  // RIN 2 (the father) holds a locked ID; his father RIN 4 is reached only
  // through him, so stays unnumbered.
  std::vector<Person> people = {base_person(1), child_of(2), child_of(0),
                                child_of(0), child_of(0)};
  people[1].id = "Locked";
  people[1].status = STATUS_CLOSED;
  FamilyTables tables =
      make_tables({people, {{2, 3, 0, 0, 0}, {4, 5, 0, 0, 0}}});
  OutputCapture out;
  run_ancestor_phase(&tables, RunOptions(), out.stream());
  EXPECT_EQ(id_text(tables, 2), "Locked");
  EXPECT_EQ(tables.individuals[2].status, STATUS_CLOSED);
  EXPECT_EQ(id_text(tables, 3), "3");
  EXPECT_EQ(id_text(tables, 4), "");
  EXPECT_EQ(id_text(tables, 5), "");
}

TEST(AncestorPhase, ParentCycleEnds) {
  // The base's father is his own grandson: the walk meets the base again and
  // goes on to the mother of that marriage only.
  std::vector<Person> people = {base_person(1), child_of(2), child_of(0)};
  FamilyTables tables =
      make_tables({people, {{2, 0, 0, 0, 0}, {1, 3, 0, 0, 0}}});
  assign_ancestor_ids(&tables, 1, 1);
  EXPECT_EQ(id_text(tables, 1), "1");
  EXPECT_EQ(id_text(tables, 2), "2");
  EXPECT_EQ(id_text(tables, 3), "5");
}

// A line of 65,535 generations, each the only child of the next: the walk
// must neither overflow the stack nor give a number that needs 11 digits.
FamilyTables deep_line(bool through_mothers) {
  const unsigned count = 65535;
  std::vector<Person> people(count);
  std::vector<Marriage> marriages(count - 1);
  for (unsigned rin = 1; rin < count; ++rin) {
    people[rin - 1].parents_marriage = static_cast<uint16_t>(rin);
    uint16_t parent = static_cast<uint16_t>(rin + 1);
    if (through_mothers) {
      marriages[rin - 1].wife = parent;
    } else {
      marriages[rin - 1].husband = parent;
    }
  }
  people[0].id = "1";
  people[0].status = STATUS_FRONTIER;
  return make_tables({people, marriages});
}

TEST(AncestorPhase, DeepLineStopsAtTenDigits) {
  // Fathers: RIN k gets 2^(k-1); 2^33 = 8589934592 is the last that fits.
  FamilyTables fathers = deep_line(false);
  assign_ancestor_ids(&fathers, 1, 1);
  EXPECT_EQ(id_field(fathers, 2), std::string("2\0\0\0\0\0\0\0\0\0", 10));
  // The 14th generation: five digits, then zero bytes.
  EXPECT_EQ(id_field(fathers, 15), std::string("16384\0\0\0\0\0", 10));
  EXPECT_EQ(id_text(fathers, 16), "32768");
  EXPECT_EQ(id_text(fathers, 34), "8589934592");
  EXPECT_EQ(fathers.individuals[34].status, STATUS_FRONTIER);
  EXPECT_EQ(id_text(fathers, 35), "");
  EXPECT_EQ(fathers.individuals[35].status, STATUS_OPEN);
  EXPECT_EQ(id_text(fathers, 65535), "");

  // Mothers: RIN k gets 2^k - 1; 2^33 - 1 fits, 2^34 - 1 does not.
  FamilyTables mothers = deep_line(true);
  assign_ancestor_ids(&mothers, 1, 1);
  EXPECT_EQ(id_text(mothers, 2), "3");
  EXPECT_EQ(id_text(mothers, 33), "8589934591");
  EXPECT_EQ(id_text(mothers, 34), "");
  EXPECT_EQ(mothers.individuals[34].status, STATUS_OPEN);
}

TEST(AncestorPhase, LargestNumberIsTenDigits) {
  struct Case {
    uint64_t number;           // given to RIN 1
    std::string parents[2];    // RINs 2 and 3
    std::string grandparents;  // RIN 4, the father's father
  } cases[] = {
      // Both parents fit, the very last being 9,999,999,999.
      {4999999999ULL, {"9999999998", "9999999999"}, ""},
      // 10,000,000,000 has 11 digits: neither parent is numbered.
      {5000000000ULL, {"", ""}, ""},
      // Number 0 is no ancestor number and starts nothing.
      {0, {"", ""}, ""},
  };
  for (const Case& c : cases) {
    std::vector<Person> people = {child_of(1), child_of(2), child_of(0),
                                  child_of(0)};
    FamilyTables tables =
        make_tables({people, {{2, 3, 0, 0, 0}, {4, 0, 0, 0, 0}}});
    tables.individuals[1].status = STATUS_FRONTIER;
    assign_ancestor_ids(&tables, 1, c.number);
    EXPECT_EQ(id_text(tables, 2), c.parents[0]) << c.number;
    EXPECT_EQ(id_text(tables, 3), c.parents[1]) << c.number;
    EXPECT_EQ(id_text(tables, 4), c.grandparents) << c.number;
  }
}

}  // namespace
}  // namespace kin
