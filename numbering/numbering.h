// Ancestor and descendant numbering on the family tables in memory, and the
// base that both start from. Neither phase can fail, and neither allocates:
// the descendant phase's work list and the chain tables it reads are built
// before it (build_chain_tables).

#ifndef NUMBERING_NUMBERING_H_
#define NUMBERING_NUMBERING_H_

#include <cstdint>
#include <cstdio>

#include "familydb/familydb.h"
#include "numbering/chain_tables.h"
#include "numbering/switches.h"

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

// False, after writing the message on `err` unless it is null, when the base
// names no record of the tables: RIN or MRIN 0, or one above the count.
bool base_in_tables(const RunOptions& options, const FamilyTables& tables,
                    FILE* err = stderr);

// Gives the base individual the ID "1", or the base couple's husband "2" and
// wife "3" (base_people), each with STATUS_FRONTIER, whatever status loading
// gave them.
// REQUIRES: the base lies within the tables (base_in_tables).
void assign_base_ids(const RunOptions& options, FamilyTables* tables);

// How an individual came by the ID that the numbering left them: for a
// listing that names each individual's relation to the base, which depends
// on the path the numbering took and not only on the ID, since an ID cut at
// 10 characters no longer tells it. A caller that wants it supplies an
// array indexed by RIN, zero-filled; the phases fill in the entries of the
// individuals they number and leave the base's alone. kinmark supplies none
// and pays nothing for it.
enum ReachStep : uint8_t {
  REACHED_NOT = 0,    // not numbered by either phase
  REACHED_AS_PARENT,  // a parent of `from`, through `from`'s parents'
                      // marriage `marriage`
  REACHED_AS_SPOUSE,  // a spouse of `from` in their marriage `marriage`
  REACHED_AS_CHILD,   // a child of `from`, in the chain of `from`'s
                      // marriage `marriage`
};
struct Reach {
  uint16_t from;
  uint16_t marriage;
  ReachStep step;
};

// Gives `person` the ID of ancestor number `number` and STATUS_FRONTIER,
// whatever ID and status they had.
void give_ancestor_number(FamilyTables* tables, uint16_t person,
                          uint64_t number);

// Prints "Setting ancestor IDs." on `out` (unless it is null) and numbers
// the ancestors of the base, when number_ancestors is on; otherwise does
// nothing. `reached`, when not null, learns how each ancestor was reached.
// REQUIRES: the base has its ID and STATUS_FRONTIER; links are in range.
void run_ancestor_phase(FamilyTables* tables, const RunOptions& options,
                        FILE* out = stdout, Reach* reached = nullptr);

// Numbers the parents of `person`, who holds ancestor number `number`, and
// every further ancestor reachable through them: depth-first, father first,
// first reach wins. An ancestor whose number would need more than the 10
// digits of the ID field stays unnumbered, and the walk does not climb above
// them; that limit also bounds the walk's depth, so it needs no recursion.
// REQUIRES: `number` is at least 1 (0 numbers nobody).
void assign_ancestor_ids(FamilyTables* tables, uint16_t person, uint64_t number,
                         Reach* reached = nullptr);

// Prints "Setting descendant IDs." and one "." per pass on `out` (unless it
// is null), and numbers spouses and children pass by pass from every
// STATUS_FRONTIER individual; `reached`, when not null, learns from whom and
// how each of them took the ID they keep.
// Each pass expands by ascending RIN those who took an ID in the pass before;
// the cost is in proportion to the individuals and the offers.
// REQUIRES: links are in range, every chain ends, and `chains` are built
// from `tables`.
void assign_descendant_ids(FamilyTables* tables, ChainTables* chains,
                           const RunOptions& options, FILE* out = stdout,
                           Reach* reached = nullptr);

// Offers IDs to the spouses and children of the STATUS_FRONTIER individual
// `person`; returns 1 when it stored at least one ID. A child beyond position
// 168 or a spouse beyond the 191st marriage, whose symbol would need a code
// above 255, gets no offer but still uses up its position or letter; the
// expansion stops where nothing further can get one.
// REQUIRES: as for assign_descendant_ids.
int16_t expand_person(FamilyTables* tables, const ChainTables& chains,
                      const RunOptions& options, uint16_t person);

// The numbering of one run, in its order: the base IDs, the ancestor phase,
// and the descendant phase when number_descendants is on. `out` and
// `reached` as for the phases.
// REQUIRES: the base lies within the tables (base_in_tables), links are in
// range, every chain ends, and the chain tables are built.
void number_family(FamilyTables* tables, ChainTables* chains,
                   const RunOptions& options, FILE* out = stdout,
                   Reach* reached = nullptr);

// 1 when `candidate` (zero-terminated, at most 12 characters) is to replace
// the provisional `id` (10 bytes, zero-filled): only with number_ancestors
// on, and only when the candidate's first run of digits among positions 0 to
// 9 is the smaller number. Compared exactly, without 16-bit wrap, since
// ancestor numbers reach ten digits.
int16_t better_candidate(const RunOptions& options, const char* candidate,
                         const unsigned char* id);

}  // namespace kin

#endif  // NUMBERING_NUMBERING_H_
