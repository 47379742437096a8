// Ancestor and descendant numbering on the family tables in memory. Neither
// phase can fail, and neither allocates: the descendant phase's work list
// and the chain tables it reads come with the tables (build_chain_tables).

#ifndef NUMBERING_NUMBERING_H_
#define NUMBERING_NUMBERING_H_

#include <cstdint>
#include <cstdio>

#include "familydb/familydb.h"
#include "numbering/run_options.h"

namespace kin {

// The individuals a run starts from, with their ancestor numbers: the base
// individual as 1, or the base couple's husband as 2 and wife as 3, in that
// order. A partner of RIN 0 is left out.
// REQUIRES: the base lies within the tables.
struct BasePerson {
  uint16_t rin;
  uint64_t number;
};
struct BasePeople {
  int count;
  BasePerson people[2];
};
BasePeople base_people(const FamilyTables& tables, const RunOptions& options);

// Gives `person` the ID of ancestor number `number` and STATUS_FRONTIER,
// whatever ID and status they had.
void give_ancestor_number(FamilyTables* tables, uint16_t person,
                          uint64_t number);

// Prints "Setting ancestor IDs." on `out` and numbers the ancestors of the
// base, when number_ancestors is on; otherwise does nothing.
// REQUIRES: the base has its ID and STATUS_FRONTIER; links are in range.
void run_ancestor_phase(FamilyTables* tables, const RunOptions& options,
                        FILE* out = stdout);

// Numbers the parents of `person`, who holds ancestor number `number`, and
// every further ancestor reachable through them: depth-first, father first,
// first reach wins. An ancestor whose number would need more than the 10
// digits of the ID field stays unnumbered, and the walk does not climb above
// them; that limit also bounds the walk's depth, so it needs no recursion.
// REQUIRES: `number` is at least 1 (0 numbers nobody).
void assign_ancestor_ids(FamilyTables* tables, uint16_t person,
                         uint64_t number);

// Prints "Setting descendant IDs." and one "." per pass on `out`, and numbers
// spouses and children pass by pass from every STATUS_FRONTIER individual.
// Each pass expands by ascending RIN those who took an ID in the pass before;
// the cost is in proportion to the individuals and the offers.
// REQUIRES: links are in range, every chain ends, and the chain tables are
// built.
void assign_descendant_ids(FamilyTables* tables, const RunOptions& options,
                           FILE* out = stdout);

// Offers IDs to the spouses and children of the STATUS_FRONTIER individual
// `person`; returns 1 when it stored at least one ID. A child beyond position
// 168 or a spouse beyond the 191st marriage, whose symbol would need a code
// above 255, gets no offer but still uses up its position or letter; the
// expansion stops where nothing further can get one.
// REQUIRES: as for assign_descendant_ids.
int16_t expand_person(FamilyTables* tables, const RunOptions& options,
                      uint16_t person);

// What one expansion visited, for the tests of its bound: the marriages of
// the chain it looked at, and the children whose positions it took.
struct ExpansionVisits {
  unsigned marriages = 0;
  unsigned children = 0;
};

// expand_person, counting into *visits what the expansion visits.
int16_t expand_person_counted(FamilyTables* tables, const RunOptions& options,
                              uint16_t person, ExpansionVisits* visits);

// 1 when `candidate` (zero-terminated, at most 12 characters) is to replace
// the provisional `id` (10 bytes, zero-filled): only with number_ancestors
// on, and only when the candidate's first run of digits among positions 0 to
// 9 is the smaller number. Compared exactly, without 16-bit wrap, since
// ancestor numbers reach ten digits.
int16_t better_candidate(const RunOptions& options, const char* candidate,
                         const unsigned char* id);

}  // namespace kin

#endif  // NUMBERING_NUMBERING_H_
