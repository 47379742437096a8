/*
 * Reads a generated database back through nothing but its links, records the first broken rule and
 * counts the features it met; the tests then hold these findings to the limits of the shape they
 * asked for. The survey works in passes that build on each other: links are held against the table
 * sizes before chains are walked, and chains must prove sound before depths are computed. The last
 * test compares the file bytes themselves, between runs and with a pinned hash.
 */
#include "tests/family_gen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kintest {
namespace {

// What a generated family looks like, seen only through its links.
struct Survey {
  std::string fault;   // the first inconsistency found, empty when none
  unsigned depth = 0;  // generations in the longest line of descent
  unsigned remarried_husbands = 0;
  unsigned remarried_wives = 0;
  unsigned cousin_marriages = 0;  // both partners have parents
  unsigned single_parent_marriages = 0;
  unsigned largest_sibship = 0;
  unsigned skip_marks = 0;
  unsigned old_ids = 0;
};

Survey survey(const Database& db) {
  Survey s;
  const unsigned n = static_cast<unsigned>(db.people.size());
  const unsigned nm = static_cast<unsigned>(db.marriages.size());
  // Keeps the first fault only, since later ones may be mere consequences of it.
  auto fail = [&s](const std::string& what) {
    if (s.fault.empty()) s.fault = what;
  };
  // RINs and MRINs count from 1 and the vectors from 0, so a link of 0 must be ruled out before
  // either lookup: 0 - 1 wraps to a huge index.
  auto person = [&db](unsigned rin) -> const Person& {
    return db.people[rin - 1];
  };
  auto marriage = [&db](unsigned mrin) -> const Marriage& {
    return db.marriages[mrin - 1];
  };
  if (n > 65535 || nm > 65535) fail("too many records");

  // Must come before the chain walks: they follow next_sibling without a range check of their own.
  for (unsigned k = 1; k <= n; ++k) {
    const Person& p = person(k);
    if (p.first_marriage > nm || p.parents_marriage > nm || p.next_sibling > n)
      fail("individual link out of range");
    if (p.mark == 'D') ++s.skip_marks;
    if (!p.id.empty()) ++s.old_ids;
  }

  std::vector<unsigned> chain_of(n + 1, 0);  // the marriage whose chain holds
  unsigned in_chains = 0;
  for (unsigned m = 1; m <= nm && s.fault.empty(); ++m) {
    const Marriage& mm = marriage(m);
    if (mm.husband > n || mm.wife > n || mm.first_child > n ||
        mm.husband_next > nm || mm.wife_next > nm) {
      fail("marriage link out of range");
      break;
    }
    if (mm.husband == 0 && mm.wife == 0) fail("marriage without partners");
    if ((mm.husband == 0) != (mm.wife == 0)) ++s.single_parent_marriages;
    // Only partners who both have parents can be siblings. The same parents' marriage is what
    // counts, so half-siblings from two marriages of one parent would pass.
    if (mm.husband != 0 && mm.wife != 0 &&
        person(mm.husband).parents_marriage != 0 &&
        person(mm.wife).parents_marriage != 0) {
      ++s.cousin_marriages;
      if (person(mm.husband).parents_marriage ==
          person(mm.wife).parents_marriage)
        fail("siblings married");
    }
    unsigned children = 0;
    for (unsigned c = mm.first_child; c != 0; c = person(c).next_sibling) {
      // Leaving at a child already claimed also ends a looping chain: in 5, 6, 5 the second visit
      // to 5 finds it marked. 0 can stand for "unclaimed" because MRINs start at 1.
      if (chain_of[c] != 0) {
        fail("child in two chains, or a chain that loops");
        break;
      }
      chain_of[c] = m;
      if (person(c).parents_marriage != m) fail("child of another marriage");
      ++children;
      ++in_chains;
    }
    if (children > s.largest_sibship) s.largest_sibship = children;
  }
  unsigned with_parents = 0;
  for (unsigned k = 1; k <= n; ++k) {
    if (person(k).parents_marriage != 0) ++with_parents;
  }
  // Without a fault so far, the chains hold distinct people who each name the right marriage, so
  // equal totals mean nobody is left out. With three people who have parents and two in chains,
  // one child is unreachable.
  if (with_parents != in_chains) fail("child missing from its chain");

  // Every marriage that names a person, against the chain read from the
  // person's first marriage.
  std::vector<unsigned> as_husband(n + 1, 0), as_wife(n + 1, 0);
  // Slot 0 gathers the absent partners of single-parent marriages and is never read.
  for (unsigned m = 1; m <= nm; ++m) {
    ++as_husband[marriage(m).husband];
    ++as_wife[marriage(m).wife];
  }
  for (unsigned k = 1; k <= n && s.fault.empty(); ++k) {
    if (as_husband[k] != 0 && as_wife[k] != 0) fail("husband and wife");
    unsigned first = person(k).first_marriage;
    if (first == 0) {
      if (as_husband[k] + as_wife[k] != 0) fail("marriage not in a chain");
      continue;
    }
    // The first marriage settles which side to follow for the whole chain, as the check above
    // allows a person one side only. If the first marriage names k on neither side, this is false
    // and the wife comparison below reports it.
    bool husband = marriage(first).husband == k;
    unsigned length = 0;
    // A sound chain holds at most nm marriages, so the bound ends a loop with a length of nm + 1,
    // which matches no count: with 3 marriages the walk gives up at 4.
    for (unsigned m = first; m != 0 && length <= nm;
         m = husband ? marriage(m).husband_next : marriage(m).wife_next) {
      if ((husband ? marriage(m).husband : marriage(m).wife) != k)
        fail("chain holds a marriage of someone else");
      ++length;
    }
    if (length != (husband ? as_husband[k] : as_wife[k]))
      fail("chain misses a marriage, or loops");
    if (length > 1) ++(husband ? s.remarried_husbands : s.remarried_wives);
  }

  // Depth of each person: 1 for those without parents, else one more than
  // the deeper parent. Parents may have higher RINs, so iterate to a fixed
  // point; a consistent family has no loop, so this ends.
  std::vector<unsigned> depth(n + 1, 0);
  // Depths start at 0 and only rise from pass to pass, so the running maximum never overshoots. If
  // RIN 1 is the child of RIN 2, the first pass gives both depth 1, the second raises RIN 1 to 2,
  // and the third changes nothing and ends the loop.
  for (bool changed = true; changed && s.fault.empty();) {
    changed = false;
    for (unsigned k = 1; k <= n; ++k) {
      unsigned pm = person(k).parents_marriage;
      unsigned d = 1;
      if (pm != 0) {
        unsigned h = marriage(pm).husband, w = marriage(pm).wife;
        // depth[0] stays 0, so an absent partner never counts as the deeper parent.
        unsigned above = depth[h] > depth[w] ? depth[h] : depth[w];
        d = above + 1;
      }
      if (d != depth[k]) {
        depth[k] = d;
        changed = true;
      }
      if (d > s.depth) s.depth = d;
      // In a loop of parents the depths would climb forever; 100 is well above the 40 generations
      // a shape may ask for. The break leaves the inner loop only, and the recorded fault ends the
      // outer one.
      if (d > 100) {
        fail("a loop of parents");
        break;
      }
    }
  }
  return s;
}

// Passing an earlier result as `h` continues that hash, so two files can be hashed as one run of
// bytes. The loop variable is unsigned because a plain char may be signed, and bytes from 0x80 up
// would then hash differently between platforms.
uint64_t fnv1a(const std::string& bytes, uint64_t h = 0xcbf29ce484222325ull) {
  for (unsigned char c : bytes) h = (h ^ c) * 0x100000001b3ull;
  return h;
}

TEST(FamilyGenTest, ShapesGiveConsistentFamilies) {
  FamilyShape deep;  // 40 generations, kept narrow
  deep.generations = 40;
  deep.generation_width = 12;
  deep.max_individuals = 3000;
  FamilyShape huge;  // runs into both caps
  huge.generations = 40;
  huge.generation_width = 0;
  huge.max_individuals = 65535;
  huge.max_marriages = 65535;
  FamilyShape plain;  // no shuffling, nothing special
  plain.shuffle_records = false;
  plain.remarriage_percent = 0;
  plain.cousin_marriage_percent = 0;
  plain.single_parent_percent = 0;
  plain.skip_mark_percent = 0;
  plain.old_id_percent = 0;
  // Four founder couples would need 8 people and 4 marriages, so both caps cut in among the
  // founders.
  FamilyShape tiny;  // caps smaller than the founders
  tiny.max_individuals = 3;
  tiny.max_marriages = 1;
  const struct {
    const char* name;
    FamilyShape shape;
  } cases[] = {
      {"default", FamilyShape()}, {"deep", deep}, {"huge", huge},
      {"plain", plain},           {"tiny", tiny},
  };
  for (const auto& c : cases) {
    for (uint64_t seed : {1ull, 2ull, 0xdeadbeefull}) {
      SCOPED_TRACE(std::string(c.name) + " seed " + std::to_string(seed));
      Database db = generate_family(c.shape, seed);
      Survey s = survey(db);
      EXPECT_EQ(s.fault, "");
      EXPECT_LE(db.people.size(), c.shape.max_individuals);
      EXPECT_LE(db.marriages.size(), c.shape.max_marriages);
      EXPECT_LE(s.depth, c.shape.generations);
      EXPECT_LE(s.largest_sibship, c.shape.max_children);
    }
  }
}

TEST(FamilyGenTest, DefaultShapeHasEveryFeature) {
  Survey s = survey(generate_family(FamilyShape(), 7));
  EXPECT_EQ(s.fault, "");
  EXPECT_GT(s.remarried_husbands, 0u);
  EXPECT_GT(s.remarried_wives, 0u);
  EXPECT_GT(s.cousin_marriages, 0u);
  EXPECT_GT(s.single_parent_marriages, 0u);
  EXPECT_GE(s.largest_sibship, 12u);
  EXPECT_GT(s.skip_marks, 0u);
  EXPECT_GT(s.old_ids, 0u);
  EXPECT_EQ(s.depth, 8u);
}

TEST(FamilyGenTest, DeepShapeReachesFortyGenerations) {
  FamilyShape shape;
  shape.generations = 40;
  shape.generation_width = 12;
  shape.max_individuals = 3000;
  EXPECT_EQ(survey(generate_family(shape, 3)).depth, 40u);
}

TEST(FamilyGenTest, CapsAreReached) {
  FamilyShape shape;
  shape.generations = 40;
  shape.generation_width = 0;
  shape.max_individuals = 65535;
  shape.max_marriages = 65535;
  Database db = generate_family(shape, 11);
  EXPECT_EQ(db.people.size(), 65535u);
}

// The same seed gives the same bytes on every platform: the pinned value
// fails when the generator's arithmetic comes to depend on the standard
// library or the host.
TEST(FamilyGenTest, SameSeedSameBytes) {
  FamilyShape shape;
  shape.max_individuals = 300;
  Database a = generate_family(shape, 42);
  Database b = generate_family(shape, 42);
  // A neighbouring seed must give other bytes, or a generator that ignored its seed would pass.
  Database c = generate_family(shape, 43);
  EXPECT_EQ(indiv_file(a), indiv_file(b));
  EXPECT_EQ(marr_file(a), marr_file(b));
  EXPECT_NE(indiv_file(a), indiv_file(c));
  EXPECT_EQ(fnv1a(marr_file(a), fnv1a(indiv_file(a))), 3989631939546759566ull);
}

}  // namespace
}  // namespace kintest
