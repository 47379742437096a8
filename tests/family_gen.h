// Generates consistent family databases of a chosen shape from a seed, for
// tests and benchmarks that need more than a hand-drawn family: founder
// couples, generations of children, remarriages, cousin marriages, large
// sibships, skip marks and pre-existing IDs.
//
// The same shape and seed give the same database on every platform and
// standard library: the generator draws from its own splitmix64 stream and
// turns draws into ranges with its own arithmetic, never with a standard
// distribution.

#ifndef TESTS_FAMILY_GEN_H_
#define TESTS_FAMILY_GEN_H_

#include <cstdint>

#include "tests/testdb.h"

namespace kintest {

// splitmix64: small, fast, and fully determined by its 64-bit state.
struct SplitMix64 {
  uint64_t state = 0;

  uint64_t next();
  // A number from 0 to n - 1 (0 when n is 0), from the high bits of one
  // draw.
  uint32_t below(uint32_t n);
  // True with a chance of `percent` in 100.
  bool chance(unsigned percent);
};

// The knobs of a generated family. Percentages are chances per person or per
// marriage, from 0 to 100.
struct FamilyShape {
  // Couples without parents in the database, the roots of the family.
  unsigned founder_couples = 4;
  // Generations of people, the founders' included; up to 40. The last
  // generation has no children.
  unsigned generations = 8;
  // At most this many people of one generation marry; the others stay
  // single. Keeps deep families from growing without bound; 0 means no
  // limit.
  unsigned generation_width = 48;
  // The database holds at most this many individuals and marriages (each up
  // to 65,535); the family stops growing where either runs out.
  unsigned max_individuals = 2000;
  unsigned max_marriages = 1000;
  // Children of one marriage: up to this many (at most 15). Most marriages
  // have 0 to 4; `large_family_percent` of them have 8 or more.
  unsigned max_children = 15;
  unsigned large_family_percent = 10;
  // A person born into the family who stays single.
  unsigned single_percent = 15;
  // After each marriage, the chance of one more (a remarriage); at most four
  // marriages per person.
  unsigned remarriage_percent = 15;
  // A marriage whose partner is another member of the same generation (a
  // cousin of some degree, never a sibling) instead of someone from outside.
  unsigned cousin_marriage_percent = 20;
  // A marriage with one partner only (the other is 0).
  unsigned single_parent_percent = 3;
  // Individuals with the skip mark 'D' in record byte 10.
  unsigned skip_mark_percent = 3;
  // Individuals that already hold an ID; some of those IDs fill all 10
  // bytes, some begin with a zero byte and hold other bytes after it.
  unsigned old_id_percent = 10;
  // Hand out RINs and MRINs in random order, rather than generation by
  // generation, so that the RIN order that the numbering follows has no
  // relation to the family's structure.
  bool shuffle_records = true;
};

// A consistent database of the given shape: every link is 0 or within its
// table; every child is in exactly one chain, that of its parents' marriage;
// every person's marriage chain, read from `first_marriage` through
// `husband_next` (a husband) or `wife_next` (a wife), holds exactly that
// person's marriages; every person is only ever a husband or only ever a
// wife. Count fields are left empty, so the headers hold the true counts.
Database generate_family(const FamilyShape& shape, uint64_t seed);

// The database that made one expansion cost the product of its chains: it
// passes every link check, yet every individual's first marriage is MRIN 1,
// both next-marriage links of every marriage lead to the next MRIN up to
// `marriages`, and every marriage's first child starts one shared chain of
// children 2, 3, ... `people`. Marriage m has husband RIN m and wife RIN
// m + 1 where those exist, so RIN 1, the husband of MRIN 1, walks the chain
// on the husband side and everyone else on the wife side.
// REQUIRES: people and marriages from 2 to 65,535.
Database shared_chain(unsigned people, unsigned marriages);

// A line of descent: RIN k is the only child of RIN k - 1, from a marriage
// that names that one parent only, so that every descendant pass of a run
// from RIN 1 numbers exactly one person and its tree is `people` levels
// deep.
// REQUIRES: people from 2 to 65,535.
Database line_of_descent(unsigned people);

// A pedigree collapse as deep as `people` allows: rung k is the couple of
// RIN 2k - 1 (the husband) and RIN 2k (the wife), married in MRIN k, and
// their two children are the next rung, who marry each other. The wife of
// the next rung comes first in the chain, so that her brother takes the
// lower child position: numbered from RIN 1, every rung's children hang
// under its husband, the brother continues the ladder and the sister, drawn
// after him, waits in the tree until the whole ladder below him is drawn.
// REQUIRES: people from 2 to 65,535.
Database pedigree_ladder(unsigned people);

// A generated family of 3,000 in which everyone holds an ID typed before,
// so that kinlist's plain listing fills several blocks of the stream buffer
// (more than 12 KiB): a listing in which one write can fail in the middle.
Database long_listing_family();

// Breaks from 1 to 4 links of a family at random, for the tests that hold
// the database check to kinmark: a link set to any record of its table or
// just beyond it (one in four), or the last marriage of an individual's
// chain, or the last child of a marriage, led back to the first.
// REQUIRES: `db` holds an individual and a marriage.
void break_links(SplitMix64* rng, Database* db);

}  // namespace kintest

#endif  // TESTS_FAMILY_GEN_H_
