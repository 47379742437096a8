#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "familydb/test_tables.h"
#include "numbering/numbering.h"

namespace kin {
namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

TestPerson base_person(uint16_t parents_marriage) {
  TestPerson p;
  p.parents_marriage = parents_marriage;
  p.id = "1";
  p.status = STATUS_FRONTIER;
  return p;
}

TestPerson child_of(uint16_t parents_marriage) {
  TestPerson p;
  p.parents_marriage = parents_marriage;
  return p;
}

// X (RIN 6) is both the father of the base's paternal grandfather FF (RIN 4)
// and the father of the base's mother M (RIN 3).
FamilyTables collapse_family(NumberingStatus grandfather_status) {
  std::vector<TestPerson> people = {
      base_person(1),  // 1 base
      child_of(2),     // 2 F
      child_of(4),     // 3 M
      child_of(3),     // 4 FF
      child_of(0),     // 5 FM
      child_of(0),     // 6 X
      child_of(0),     // 7 XW, mother of FF
      child_of(0),     // 8 XW2, mother of M
  };
  people[3].status = grandfather_status;
  people[3].id = "old";
  return make_tables(
      people,
      {{2, 3, 0, 0, 0}, {4, 5, 0, 0, 0}, {6, 7, 0, 0, 0}, {6, 8, 0, 0, 0}});
}

TEST(AncestorPhase, PedigreeCollapseFirstReachWins) {
  struct Case {
    NumberingStatus grandfather;
    std::vector<std::string> ids;  // RIN 1 to 8
  } cases[] = {
      // X is reached first above FF and keeps 8; 6 goes to nobody.
      {STATUS_OPEN, {"1", "2", "3", "4", "5", "8", "9", "7"}},
      // FF skip-marked: the walk stops there, X is reached through M only.
      {STATUS_CLOSED, {"1", "2", "3", "old", "5", "6", "", "7"}},
  };
  for (const Case& c : cases) {
    FamilyTables tables = collapse_family(c.grandfather);
    RunOptions options;
    CaptureStdout();
    run_ancestor_phase(&tables, options);
    EXPECT_EQ(GetCapturedStdout(), "Setting ancestor IDs.\n");
    for (unsigned rin = 1; rin <= 8; ++rin) {
      EXPECT_EQ(id_text(tables, rin), c.ids[rin - 1]) << "RIN " << rin;
      NumberingStatus expected =
          c.ids[rin - 1].empty()
              ? STATUS_OPEN
              : (c.ids[rin - 1] == "old" ? STATUS_CLOSED : STATUS_FRONTIER);
      EXPECT_EQ(tables.individuals[rin].status, expected) << "RIN " << rin;
    }
  }
}

TEST(AncestorPhase, MotherIsLookedAtAfterTheFathersLine) {
  // The base's mother (RIN 3) is also the mother of the base's father: the
  // father's line reaches her first, as 5, and 3 goes to nobody.
  std::vector<TestPerson> people = {base_person(1), child_of(2), child_of(0),
                                    child_of(0)};
  FamilyTables tables = make_tables(people, {{2, 3, 0, 0, 0}, {4, 3, 0, 0, 0}});
  assign_ancestor_ids(&tables, 1, 1);
  EXPECT_EQ(id_text(tables, 2), "2");
  EXPECT_EQ(id_text(tables, 3), "5");
  EXPECT_EQ(id_text(tables, 4), "4");
}

TEST(AncestorPhase, OffPrintsAndChangesNothing) {
  FamilyTables tables = collapse_family(STATUS_OPEN);
  RunOptions options;
  options.number_ancestors = false;
  CaptureStdout();
  run_ancestor_phase(&tables, options);
  EXPECT_EQ(GetCapturedStdout(), "");
  EXPECT_EQ(id_text(tables, 1), "1");
  for (unsigned rin = 2; rin <= 8; ++rin) {
    EXPECT_EQ(tables.individuals[rin].status, STATUS_OPEN);
    EXPECT_EQ(id_text(tables, rin), rin == 4 ? "old" : "");
  }
}

TEST(AncestorPhase, MissingParentsAndPartners) {
  struct Case {
    const char* what;
    bool couple;
    std::vector<MarriageEntry> marriages;  // MRIN 1 is the parents' or base
    std::vector<std::string> ids;          // RIN 1 to 5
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
    std::vector<TestPerson> people(5);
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
    FamilyTables tables = make_tables(people, c.marriages);
    CaptureStdout();
    run_ancestor_phase(&tables, options);
    EXPECT_EQ(GetCapturedStdout(), "Setting ancestor IDs.\n") << c.what;
    for (unsigned rin = 1; rin <= 5; ++rin) {
      EXPECT_EQ(id_text(tables, rin), c.ids[rin - 1])
          << c.what << ", RIN " << rin;
    }
  }
}

TEST(AncestorPhase, LockedParentKeepsIdAndStopsTheWalk) {
  // RIN 2 (the father) holds a locked ID; his father RIN 4 is reached only
  // through him, so stays unnumbered.
  std::vector<TestPerson> people = {base_person(1), child_of(2), child_of(0),
                                    child_of(0), child_of(0)};
  people[1].id = "Locked";
  people[1].status = STATUS_CLOSED;
  FamilyTables tables = make_tables(people, {{2, 3, 0, 0, 0}, {4, 5, 0, 0, 0}});
  CaptureStdout();
  run_ancestor_phase(&tables, RunOptions());
  GetCapturedStdout();
  EXPECT_EQ(id_text(tables, 2), "Locked");
  EXPECT_EQ(tables.individuals[2].status, STATUS_CLOSED);
  EXPECT_EQ(id_text(tables, 3), "3");
  EXPECT_EQ(id_text(tables, 4), "");
  EXPECT_EQ(id_text(tables, 5), "");
}

TEST(AncestorPhase, ParentCycleEnds) {
  // The base's father is his own grandson: the walk meets the base again and
  // goes on to the mother of that marriage only.
  std::vector<TestPerson> people = {base_person(1), child_of(2), child_of(0)};
  FamilyTables tables = make_tables(people, {{2, 0, 0, 0, 0}, {1, 3, 0, 0, 0}});
  assign_ancestor_ids(&tables, 1, 1);
  EXPECT_EQ(id_text(tables, 1), "1");
  EXPECT_EQ(id_text(tables, 2), "2");
  EXPECT_EQ(id_text(tables, 3), "5");
}

// A line of 65,535 generations, each the only child of the next: the walk
// must neither overflow the stack nor give a number that needs 11 digits.
FamilyTables deep_line(bool through_mothers) {
  const unsigned count = 65535;
  std::vector<TestPerson> people(count);
  std::vector<MarriageEntry> marriages(count - 1);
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
  return make_tables(people, marriages);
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
    std::vector<TestPerson> people = {child_of(1), child_of(2), child_of(0),
                                      child_of(0)};
    FamilyTables tables =
        make_tables(people, {{2, 3, 0, 0, 0}, {4, 0, 0, 0, 0}});
    tables.individuals[1].status = STATUS_FRONTIER;
    assign_ancestor_ids(&tables, 1, c.number);
    EXPECT_EQ(id_text(tables, 2), c.parents[0]) << c.number;
    EXPECT_EQ(id_text(tables, 3), c.parents[1]) << c.number;
    EXPECT_EQ(id_text(tables, 4), c.grandparents) << c.number;
  }
}

}  // namespace
}  // namespace kin
