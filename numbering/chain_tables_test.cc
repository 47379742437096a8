#include "numbering/chain_tables.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "tests/testdb.h"

namespace kin {
namespace {

FamilyTables empty_tables(size_t people, size_t marriages) {
  kintest::Database db;
  db.people.resize(people);
  db.marriages.resize(marriages);
  return kintest::make_tables(db);
}

// What the chain tables must say, found by walking each chain from its
// start; a walk longer than the table has entered a loop.
struct WalkedChain {
  unsigned length = 0;  // 0: never ends
  unsigned tail = 0;
};

WalkedChain walk_children(const FamilyTables& t, unsigned rin) {
  WalkedChain w;
  for (unsigned r = rin; r != 0; r = t.individuals[r].next_sibling) {
    if (++w.length > t.individual_count) return WalkedChain();
  }
  if (w.length > CHAIN_TAIL_LENGTH) {
    w.tail = rin;
    for (unsigned k = w.length; k > CHAIN_TAIL_LENGTH; --k) {
      w.tail = t.individuals[w.tail].next_sibling;
    }
  }
  return w;
}

unsigned walk_to_children(const FamilyTables& t, unsigned mrin,
                          MarriageSide side) {
  unsigned m = mrin;
  for (unsigned steps = 0; steps <= t.marriage_count; ++steps) {
    m = next_marriage(t.marriages[m], side);
    if (m == 0 || t.marriages[m].first_child != 0) return m;
  }
  return 0;  // a loop of childless marriages
}

TEST(ChainTables, ShortcutWhereChainsJoin) {
  // RINs 1 to 300 form one chain; RIN 301 joins it where exactly
  // CHAIN_TAIL_LENGTH remain, RIN 302 one further on.
  FamilyTables t = empty_tables(302, 1);
  for (unsigned k = 1; k < 300; ++k) {
    t.individuals[k].next_sibling = static_cast<uint16_t>(k + 1);
  }
  t.individuals[301].next_sibling = 45;
  t.individuals[302].next_sibling = 46;
  ChainTables c;
  ASSERT_TRUE(build_chain_tables(t, &c));
  struct Expect {
    unsigned rin, length, tail;
  } expected[] = {
      {1, 300, 45}, {44, 257, 45},  {45, 256, 0},
      {300, 1, 0},  {301, 257, 45}, {302, 256, 0},
  };
  for (const Expect& e : expected) {
    EXPECT_EQ(c.chain_length[e.rin], e.length) << "RIN " << e.rin;
    EXPECT_EQ(c.chain_tail[e.rin], e.tail) << "RIN " << e.rin;
  }
}

TEST(ChainTables, AgreeWithAWalkOfEveryChain) {
  // Long runs of links to the next number, so that chains pass the
  // shortcut's length, broken by links anywhere, which make chains share
  // tails and loop, and by ends.
  uint32_t state = 12345;
  auto below = [&state](unsigned n) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % n;
  };
  for (int round = 0; round < 40; ++round) {
    unsigned people = 1 + below(round % 2 ? 900 : 20);
    unsigned marriages = 1 + below(round % 2 ? 600 : 15);
    unsigned end_chance = 1 + below(round % 3 ? 4 : 300);
    auto link = [&](unsigned k, unsigned count) -> uint16_t {
      unsigned pick = below(1000);
      if (pick < end_chance) return 0;
      if (pick < end_chance + 15)
        return static_cast<uint16_t>(1 + below(count));
      return static_cast<uint16_t>(k < count ? k + 1 : 0);
    };
    FamilyTables t = empty_tables(people, marriages);
    for (unsigned k = 1; k <= people; ++k) {
      t.individuals[k].next_sibling = link(k, people);
    }
    for (unsigned k = 1; k <= marriages; ++k) {
      MarriageEntry& m = t.marriages[k];
      m.first_child =
          below(4) == 0 ? static_cast<uint16_t>(1 + below(people)) : 0;
      m.husband_next = link(k, marriages);
      m.wife_next = link(k, marriages);
    }
    ChainTables c;
    ASSERT_TRUE(build_chain_tables(t, &c));
    for (unsigned k = 1; k <= people; ++k) {
      WalkedChain w = walk_children(t, k);
      ASSERT_EQ(c.chain_length[k], w.length)
          << "round " << round << " RIN " << k;
      ASSERT_EQ(c.chain_tail[k], w.tail) << "round " << round << " RIN " << k;
    }
    for (unsigned k = 1; k <= marriages; ++k) {
      for (MarriageSide side : {HUSBAND_SIDE, WIFE_SIDE}) {
        ASSERT_EQ(c.next_with_children[side][k], walk_to_children(t, k, side))
            << "round " << round << " MRIN " << k << " side " << side;
      }
    }
  }
}

}  // namespace
}  // namespace kin
