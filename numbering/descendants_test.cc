#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "numbering/descendants_for_testing.h"
#include "numbering/numbering.h"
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

// The chain tables of `tables`, as a run builds them before the phase.
ChainTables chains_of(const FamilyTables& tables) {
  ChainTables chains;
  EXPECT_TRUE(build_chain_tables(tables, &chains));
  return chains;
}

int16_t expand(FamilyTables* tables, const RunOptions& options,
               uint16_t person) {
  return expand_person(tables, chains_of(*tables), options, person);
}

void number_descendants(FamilyTables* tables, const RunOptions& options,
                        FILE* out) {
  ChainTables chains = chains_of(*tables);
  assign_descendant_ids(tables, &chains, options, out);
}

RunOptions ancestors(bool on) {
  RunOptions options;
  options.number_ancestors = on;
  return options;
}

// RIN 1, with the ID `id` and STATUS_FRONTIER, is the husband of one marriage
// per entry of `children_per_marriage`, chained in that order. The children
// of each marriage are new individuals; `children[m]` lists their RINs in
// chain order. With `with_spouses` each marriage has a new wife.
struct Parent {
  FamilyTables tables;
  std::vector<std::vector<uint16_t>> children;
  std::vector<uint16_t> wives;
};

Parent parent_with(const std::vector<unsigned>& children_per_marriage,
                   bool with_spouses, const std::string& id = "1") {
  Parent parent;
  std::vector<Person> people(1);
  people[0].first_marriage = children_per_marriage.empty() ? 0 : 1;
  people[0].id = id;
  people[0].status = STATUS_FRONTIER;
  std::vector<Marriage> marriages;
  for (size_t m = 0; m < children_per_marriage.size(); ++m) {
    Marriage marriage = {1, 0, 0, 0, 0};
    if (m + 1 < children_per_marriage.size()) {
      marriage.husband_next = static_cast<uint16_t>(m + 2);
    }
    uint16_t mrin = static_cast<uint16_t>(m + 1);
    if (with_spouses) {
      people.emplace_back();
      people.back().first_marriage = mrin;
      marriage.wife = static_cast<uint16_t>(people.size());
      parent.wives.push_back(marriage.wife);
    }
    parent.children.emplace_back();
    for (unsigned c = 0; c < children_per_marriage[m]; ++c) {
      people.emplace_back();
      people.back().parents_marriage = mrin;
      uint16_t rin = static_cast<uint16_t>(people.size());
      if (c == 0) {
        marriage.first_child = rin;
      } else {
        people[rin - 2].next_sibling = rin;
      }
      parent.children.back().push_back(rin);
    }
    marriages.push_back(marriage);
  }
  parent.tables = make_tables({people, marriages});
  return parent;
}

TEST(ChildSymbols, CountedAcrossMarriagesFirstChildHighest) {
  struct Case {
    std::vector<unsigned> children_per_marriage;
    std::vector<std::string> symbols;  // per marriage, in chain order
  } cases[] = {
      {{3}, {"321"}},
      {{12}, {"cba987654321"}},        // past 9 on to "a"
      {{9, 3}, {"987654321", "cba"}},  // the second goes on at 10
      {{3, 2}, {"321", "54"}},         // the second goes on at 4
      {{3, 0, 2}, {"321", "", "54"}},  // no children: nothing used
      {{0, 2}, {"", "21"}},
  };
  for (const Case& c : cases) {
    Parent p = parent_with(c.children_per_marriage, false);
    EXPECT_EQ(expand(&p.tables, ancestors(false), 1), 1);
    for (size_t m = 0; m < c.symbols.size(); ++m) {
      std::string got;
      for (uint16_t child : p.children[m]) {
        std::string id = id_text(p.tables, child);
        ASSERT_EQ(id.size(), 2u);
        EXPECT_EQ(id[0], '1');
        got += id[1];
        EXPECT_EQ(p.tables.individuals[child].status, STATUS_PROVISIONAL);
      }
      EXPECT_EQ(got, c.symbols[m]) << "marriage " << m + 1;
    }
  }
}

TEST(ChildSymbols, HighPositionsUpToCode255ThenNoOffer) {
  const int NONE = -1;
  struct Check {
    size_t marriage;  // 0-based
    size_t child;     // 0-based index in chain order
    int code;         // of the child symbol, or NONE for no offer
  };
  struct Case {
    std::vector<unsigned> children_per_marriage;
    std::vector<Check> checks;
  } cases[] = {
      {{168},
       {{0, 0, 255},      // position 168
        {0, 1, 254},      // 167
        {0, 132, '{'},    // 36, the code after "z"
        {0, 133, 'z'},    // 35
        {0, 158, 'a'},    // 10
        {0, 159, '9'},    // 9
        {0, 167, '1'}}},  // 1
      {{169},
       {{0, 0, NONE},  // position 169 would wrap to a zero byte
        {0, 1, 255},   // the others keep their symbols
        {0, 168, '1'}}},
      {{160, 10},
       {{1, 0, NONE},   // 170
        {1, 1, NONE},   // 169
        {1, 2, 255},    // 168
        {1, 9, 248}}},  // 161
      // Symbols from code 128 on stay right however large the marriage.
      {{41, 186},
       {{1, 0, NONE},     // 227
        {1, 58, NONE},    // 169
        {1, 59, 255},     // 168
        {1, 185, 129}}},  // 42
  };
  for (const Case& c : cases) {
    Parent p = parent_with(c.children_per_marriage, false);
    expand(&p.tables, ancestors(false), 1);
    for (const Check& check : c.checks) {
      uint16_t child = p.children[check.marriage][check.child];
      std::string id = id_text(p.tables, child);
      if (check.code == NONE) {
        EXPECT_EQ(id, "") << "child " << check.child;
        EXPECT_EQ(p.tables.individuals[child].status, STATUS_OPEN);
      } else {
        ASSERT_EQ(id.size(), 2u) << "child " << check.child;
        EXPECT_EQ(static_cast<unsigned char>(id[1]), check.code)
            << "child " << check.child;
      }
    }
  }
}

TEST(ChildSymbols, CountedOnPastTheLastMarriageLetter) {
  // Marriages beyond the 191st get no letter, but their children still take
  // positions, and get symbols until position 168 is passed.
  const int NONE = -1;
  struct Check {
    size_t marriage;  // 1-based
    size_t child;     // 0-based index in chain order
    int code;         // of the child symbol, or NONE for no offer
  };
  struct Case {
    std::vector<std::pair<size_t, unsigned>> children;  // marriage, count
    std::vector<Check> checks;
  } cases[] = {
      // Childless up to the 200th, then two, then three at the 300th.
      {{{200, 2}, {300, 3}},
       {{200, 0, '2'}, {200, 1, '1'}, {300, 0, '5'}, {300, 2, '3'}}},
      // The first has 167; the 230th goes on at 168 to 170, the 240th at
      // 171.
      {{{1, 167}, {230, 3}, {240, 1}},
       {{1, 0, 254},
        {230, 0, NONE},
        {230, 1, NONE},
        {230, 2, 255},
        {240, 0, NONE}}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned> per_marriage(300, 0);
    for (const auto& [marriage, count] : c.children) {
      per_marriage[marriage - 1] = count;
    }
    Parent p = parent_with(per_marriage, true);
    expand(&p.tables, ancestors(false), 1);
    EXPECT_EQ(id_text(p.tables, p.wives[190]), "1\xff");  // the 191st
    EXPECT_EQ(id_text(p.tables, p.wives[191]), "");
    for (const Check& check : c.checks) {
      uint16_t child = p.children[check.marriage - 1][check.child];
      std::string id = id_text(p.tables, child);
      if (check.code == NONE) {
        EXPECT_EQ(id, "") << "marriage " << check.marriage;
      } else {
        ASSERT_EQ(id.size(), 2u) << "marriage " << check.marriage;
        EXPECT_EQ(static_cast<unsigned char>(id[1]), check.code)
            << "marriage " << check.marriage << " child " << check.child;
      }
    }
  }
}

TEST(ChildSymbols, PositionsDoNotWrapIn16Bits) {
  // RIN 1 has 257 marriages. The first 256 share one chain of 256 children
  // (RINs 2 to 257), which the database's rules forbid but which ends; the
  // 257th has one child of its own (RIN 258) at position 65,537. A 16-bit
  // count would put that child at position 1.
  std::vector<Person> people(258);
  people[0] = {1, 0, 0, "1", ' ', STATUS_FRONTIER};
  for (unsigned rin = 2; rin < 257; ++rin) {
    people[rin - 1].next_sibling = static_cast<uint16_t>(rin + 1);
  }
  std::vector<Marriage> marriages(257, Marriage{1, 0, 2, 0, 0});
  for (unsigned m = 0; m < 256; ++m) {
    marriages[m].husband_next = static_cast<uint16_t>(m + 2);
  }
  marriages[256].first_child = 258;
  FamilyTables tables = make_tables({people, marriages});

  expand(&tables, ancestors(false), 1);
  EXPECT_EQ(id_text(tables, 2), "");        // position 256
  EXPECT_EQ(id_text(tables, 90), "1\xff");  // position 168
  EXPECT_EQ(id_text(tables, 257), "11");    // position 1
  EXPECT_EQ(id_text(tables, 258), "");
  EXPECT_EQ(tables.individuals[258].status, STATUS_OPEN);
}

TEST(ChildSymbols, ChildThatDoesNotTakeStillUsesItsPosition) {
  struct Case {
    NumberingStatus status;  // of the middle child of three
    const char* id;          // its ID before
    const char* after;       // and after
  } cases[] = {
      {STATUS_OPEN, "", "1.2"},
      {STATUS_FRONTIER, "2.1", "2.1"},
      {STATUS_CLOSED, "Locked", "Locked"},
      {STATUS_PROVISIONAL, "0.5", "0.5"},  // the existing ID wins
      {STATUS_PROVISIONAL, "5.1", "1.2"},  // the candidate wins
  };
  for (const Case& c : cases) {
    Parent p = parent_with({3}, false);
    IndividualEntry& middle = p.tables.individuals[p.children[0][1]];
    set_id(middle.id, c.id);
    middle.status = c.status;
    expand(&p.tables, ancestors(true), 1);
    EXPECT_EQ(id_text(p.tables, p.children[0][0]), "1.3") << c.id;
    EXPECT_EQ(id_text(p.tables, p.children[0][1]), c.after) << c.id;
    EXPECT_EQ(id_text(p.tables, p.children[0][2]), "1.1") << c.id;
  }
}

TEST(MarriageLetters, CountedAlongTheChainUpToCode255) {
  // 257 marriages, each with a wife: an 8-bit letter would have come round to
  // "A" again at the 257th.
  Parent p = parent_with(std::vector<unsigned>(257, 0), true);
  expand(&p.tables, ancestors(false), 1);
  struct Check {
    size_t marriage;  // 1-based
    const char* id;
  } checks[] = {
      {1, "1A"}, {2, "1B"}, {26, "1Z"}, {27, "1["}, {191, "1\xff"},  // code 255
      {192, ""},  // beyond: no offer
      {257, ""},
  };
  for (const Check& check : checks) {
    EXPECT_EQ(id_text(p.tables, p.wives[check.marriage - 1]), check.id)
        << "marriage " << check.marriage;
  }
  EXPECT_EQ(p.tables.individuals[p.wives[191]].status, STATUS_OPEN);
}

TEST(MarriageLetters, MarriageWithoutSpouseUsesItsLetter) {
  Parent p = parent_with({0, 1}, true);
  p.tables.marriages[1].wife = 0;
  EXPECT_EQ(expand(&p.tables, ancestors(true), 1), 1);
  EXPECT_EQ(id_text(p.tables, p.wives[0]), "");
  EXPECT_EQ(id_text(p.tables, p.wives[1]), "1.B");
  EXPECT_EQ(id_text(p.tables, p.children[1][0]), "1.1");
}

TEST(ExpandPerson, SideIsTakenFromTheFirstMarriage) {
  // RIN 1 is the wife of MRIN 1 and, against the database's rules, the
  // husband of MRIN 2. The chain is read on the wife side throughout:
  // MRIN 2's husband is the spouse there, and MRIN 2's husband_next is not
  // followed.
  std::vector<Person> people(5);
  people[0].first_marriage = 1;
  people[0].id = "1";
  people[0].status = STATUS_FRONTIER;
  FamilyTables tables = make_tables(
      {people, {{2, 1, 0, 0, 2}, {3, 1, 0, 3, 0}, {1, 4, 0, 0, 0}}});
  expand(&tables, ancestors(true), 1);
  EXPECT_EQ(id_text(tables, 2), "1.A");
  EXPECT_EQ(id_text(tables, 3), "1.B");
  EXPECT_EQ(id_text(tables, 4), "");
}

TEST(ExpandPerson, ResultTellsWhetherAnIdWasStored) {
  Parent none = parent_with({}, true);
  EXPECT_EQ(expand(&none.tables, ancestors(true), 1), 0);

  Parent taken = parent_with({1}, true);
  taken.tables.individuals[taken.wives[0]].status = STATUS_CLOSED;
  taken.tables.individuals[taken.children[0][0]].status = STATUS_FRONTIER;
  EXPECT_EQ(expand(&taken.tables, ancestors(true), 1), 0);

  Parent replaced = parent_with({1}, true);
  IndividualEntry& child = replaced.tables.individuals[replaced.children[0][0]];
  child.status = STATUS_PROVISIONAL;
  set_id(child.id, "3.1");
  replaced.tables.individuals[replaced.wives[0]].status = STATUS_CLOSED;
  EXPECT_EQ(expand(&replaced.tables, ancestors(true), 1), 1);
  EXPECT_EQ(id_text(replaced.tables, replaced.children[0][0]), "1.1");
}

TEST(ExpandPerson, SeparatorAndTruncation) {
  struct Case {
    bool ancestors;
    const char* id;      // of the expanded individual
    const char* spouse;  // the spouse's ID afterwards
  } cases[] = {
      {true, "1", "1.A"},
      {true, "2.3", "2.3A"},  // one separator only
      {false, "1", "1A"},
      {false, "2.3", "2.3A"},
      {true, "12345678", "12345678.A"},    // exactly 10
      {true, "123456789", "123456789."},   // the letter is cut off
      {true, "1234567890", "1234567890"},  // so is the separator
      {true, "1.23456789", "1.23456789"},  // a full prefix passes unchanged
      {false, "123456789", "123456789A"},
  };
  for (const Case& c : cases) {
    Parent p = parent_with({0}, true, c.id);
    expand(&p.tables, ancestors(c.ancestors), 1);
    EXPECT_EQ(id_text(p.tables, p.wives[0]), c.spouse) << c.id;
    EXPECT_EQ(id_text(p.tables, 1), c.id);
    EXPECT_EQ(p.tables.individuals[1].status, STATUS_FRONTIER);
  }
}

TEST(BetterCandidate, ComparesLeadingNumbersExactly) {
  struct Case {
    bool ancestors;
    const char* candidate;
    std::string id;  // the first 10 bytes are the ID field
    int16_t better;
  } cases[] = {
      {false, "1.A", "2.A", 0},  // without ancestor numbers the first stays
      {true, "2.1", "3.1", 1},
      {true, "3.1", "2.1", 0},
      {true, "2.3", "2.1", 0},          // equal: the first offer stays
      {true, "10.1", "9.1", 0},         // numbers, not texts
      {true, "32767.1", "32768.1", 1},  // 16 bits would wrap 32768 negative
      {true, "30000.1", "40000.1", 1},
      {true, "65536.1", "1.1", 0},  // 16 bits would make it 0
      {true, "8589934592", "9999999999", 1},
      {true, "9999999999", "8589934592", 0},
      // A full field has no terminator; the digit after it never counts.
      {true, "1234567891", std::string("12345678901"), 0},
      {true, "123456789.", std::string("12345678901"), 1},
  };
  for (const Case& c : cases) {
    unsigned char id[ID_LENGTH + 1];
    std::memset(id, 0, sizeof id);
    std::memcpy(id, c.id.data(),
                c.id.size() < sizeof id ? c.id.size() : sizeof id);
    EXPECT_EQ(better_candidate(ancestors(c.ancestors), c.candidate, id),
              c.better)
        << c.candidate << " against " << c.id;
  }
}

TEST(BetterCandidate, AgreesWithLeadingNumberWithin16Bits) {
  const char* texts[] = {"1.A", "2.31", "3", "17.2B", "255.1", "32767.9", "x"};
  for (const char* a : texts) {
    for (const char* b : texts) {
      unsigned char id[ID_LENGTH];
      set_id(id, b);
      EXPECT_EQ(better_candidate(ancestors(true), a, id),
                leading_number(a) < leading_number(b) ? 1 : 0)
          << a << " against " << b;
    }
  }
}

// A line of descent: RIN k is the only child of RIN k - 1, for k up to
// `generations` + 1; RIN 1 is the base with the ID "1". The last RIN is the
// wife of the individual `spouse_of_generation` generations below the base.
FamilyTables descent_line(unsigned generations, unsigned spouse_of_generation) {
  unsigned line = generations + 1;
  std::vector<Person> people(line + 1);
  std::vector<Marriage> marriages(line);
  for (unsigned rin = 1; rin <= line; ++rin) {
    people[rin - 1].first_marriage = static_cast<uint16_t>(rin);
    marriages[rin - 1].husband = static_cast<uint16_t>(rin);
    if (rin < line) {
      marriages[rin - 1].first_child = static_cast<uint16_t>(rin + 1);
      people[rin].parents_marriage = static_cast<uint16_t>(rin);
    }
  }
  uint16_t wife = static_cast<uint16_t>(line + 1);
  marriages[spouse_of_generation].wife = wife;
  people[wife - 1].first_marriage =
      static_cast<uint16_t>(spouse_of_generation + 1);
  people[0].id = "1";
  people[0].status = STATUS_FRONTIER;
  return make_tables({people, marriages});
}

TEST(DescendantPhase, IdsStopGrowingAtTenCharacters) {
  struct Case {
    bool ancestors;
    unsigned generations;  // below the base
    unsigned full_at;      // the first generation with 10 characters
  } cases[] = {
      {true, 9, 8},    // "1." and eight symbols
      {false, 10, 9},  // "1" and nine symbols
  };
  for (const Case& c : cases) {
    FamilyTables tables = descent_line(c.generations, c.full_at);
    OutputCapture out;
    number_descendants(&tables, ancestors(c.ancestors), out.stream());
    // One pass per generation, and the empty last one.
    EXPECT_EQ(out.text(),
              "Setting descendant IDs." + std::string(c.generations + 1, '.'));
    std::string full = c.ancestors ? "1.11111111" : "1111111111";
    for (unsigned g = 1; g <= c.generations; ++g) {
      std::string expected = full.substr(0, ID_LENGTH - (c.full_at - g));
      if (g >= c.full_at) expected = full;
      EXPECT_EQ(id_text(tables, g + 1), expected) << "generation " << g;
    }
    // The spouse of the first full generation gets the same 10 characters.
    EXPECT_EQ(id_text(tables, c.generations + 2), full);
    for (unsigned rin = 1; rin <= tables.individual_count; ++rin) {
      EXPECT_EQ(tables.individuals[rin].status, STATUS_CLOSED);
    }
  }
}

TEST(DescendantPhase, NothingToExpandIsOneEmptyPass) {
  std::vector<Person> people(2);
  people[0].id = "1";
  people[0].status = STATUS_FRONTIER;
  FamilyTables tables = make_tables({people, {}});
  OutputCapture out;
  number_descendants(&tables, RunOptions(), out.stream());
  EXPECT_EQ(out.text(), "Setting descendant IDs." + std::string(1, '.'));
  EXPECT_EQ(id_text(tables, 2), "");
  EXPECT_EQ(tables.individuals[1].status, STATUS_CLOSED);
  EXPECT_EQ(tables.individuals[2].status, STATUS_OPEN);
}

TEST(DescendantPhase, FirstPassThatOffersWinsAndClosedAreNotExpanded) {
  // RIN 1 the base "1", RIN 2 an ancestor "3", both frontier. RIN 3, the
  // base's child, marries RIN 4, who is also RIN 2's spouse: RIN 4 takes
  // "3.A" in the first pass, and "1.1A" in the second pass comes too late.
  // RIN 5 is a skip-marked child of the base whose own child RIN 6 no other
  // route reaches.
  std::vector<Person> people(6);
  people[0] = {1, 0, 0, "1", ' ', STATUS_FRONTIER};
  people[1] = {2, 0, 0, "3", ' ', STATUS_FRONTIER};
  people[2] = {3, 1, 5};
  people[3] = {2, 0, 0};
  people[4] = {4, 1, 0, "", 'D'};
  people[5] = {0, 4, 0};
  FamilyTables tables = make_tables(
      {people,
       {{1, 0, 3, 0, 0}, {2, 4, 0, 0, 3}, {3, 4, 0, 0, 0}, {5, 0, 6, 0, 0}}});
  OutputCapture out;
  number_descendants(&tables, RunOptions(), out.stream());
  EXPECT_EQ(out.text(), "Setting descendant IDs." + std::string(2, '.'));
  EXPECT_EQ(id_text(tables, 3), "1.2");  // the skip-marked child uses 1
  EXPECT_EQ(id_text(tables, 4), "3.A");
  EXPECT_EQ(id_text(tables, 5), "");
  EXPECT_EQ(id_text(tables, 6), "");
  EXPECT_EQ(tables.individuals[6].status, STATUS_OPEN);
}

// The bound on one expansion, counted rather than timed: however long the
// chain of marriages, and however long their chains of children, an
// expansion visits at most 191 + 168 marriages and 168 + 256 children.
TEST(ExpansionBound, VisitsAtMost359MarriagesAnd424Children) {
  struct Case {
    const char* what;
    std::vector<unsigned> children_per_marriage;
    unsigned marriages;  // visited
    unsigned children;
  } cases[] = {
      // Letters run out at the 191st marriage; one child each used up the
      // 168 positions long before.
      {"2,000 marriages with a child each", std::vector<unsigned>(2000, 1), 191,
       168},
      // The first 191 are childless: the walk jumps on from one marriage
      // with children to the next, 168 times, and stops.
      {"children only after the letters",
       [] {
         std::vector<unsigned> v(2000, 1);
         std::fill(v.begin(), v.begin() + 191, 0u);
         return v;
       }(),
       359, 168},
      // One long chain: from its shortcut, 256 from its end, the walk passes
      // the 88 children without a symbol to reach the last 168.
      {"one marriage with 3,000 children", {3000}, 1, 256},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Parent p = parent_with(c.children_per_marriage, true);
    ExpansionVisits visits;
    expand_person_counted(&p.tables, chains_of(p.tables), ancestors(false), 1,
                          &visits);
    EXPECT_EQ(visits.marriages, c.marriages);
    EXPECT_EQ(visits.children, c.children);
    EXPECT_LE(visits.marriages, 359u);
    EXPECT_LE(visits.children, 168u + 256u);
  }
}

}  // namespace
}  // namespace kin
