// The links of both files as the tools follow them: each field by the name
// the manual gives it, the table a link points into, and the chains of
// children and of marriages that the links form. kinmark's link check and
// the database check judge the links here alike, so that the faults for
// which kinmark refuses a database are the faults that the check reports as
// stopping it.

#ifndef FAMILYDB_LINKS_H_
#define FAMILYDB_LINKS_H_

#include <cstdint>
#include <memory>

#include "familydb/familydb.h"

namespace kin {

// The fields of both records that the tools read, in the order of each
// record, with the header's count first.
enum RecordField : unsigned char {
  FIELD_COUNT,  // the header's record count
  // Individual records.
  FIELD_NEXT_SIBLING,
  FIELD_FIRST_MARRIAGE,
  FIELD_PARENTS_MARRIAGE,
  FIELD_ID,
  // Marriage records.
  FIELD_HUSBAND,
  FIELD_WIFE,
  FIELD_FIRST_CHILD,
  FIELD_HUSBAND_NEXT,
  FIELD_WIFE_NEXT,
};

// The links of each record, in the order of the record.
inline constexpr RecordField INDIVIDUAL_LINKS[] = {
    FIELD_NEXT_SIBLING, FIELD_FIRST_MARRIAGE, FIELD_PARENTS_MARRIAGE};
inline constexpr RecordField MARRIAGE_LINKS[] = {
    FIELD_HUSBAND, FIELD_WIFE, FIELD_FIRST_CHILD, FIELD_HUSBAND_NEXT,
    FIELD_WIFE_NEXT};

// The manual's name of the field: "next_sibling", "count", ...
const char* record_field_name(RecordField field);

// True for a link that holds a RIN, false for one that holds an MRIN.
// REQUIRES: `field` is a link.
bool links_to_individual(RecordField field);

// The value of link `field` of an entry. REQUIRES: `field` is a link of
// that record.
uint16_t individual_link(const IndividualEntry& entry, RecordField field);
uint16_t marriage_link(const MarriageEntry& entry, RecordField field);

// The records of the table that link `field` points into.
inline unsigned link_limit(const FamilyTables& tables, RecordField field) {
  return links_to_individual(field) ? tables.individual_count
                                    : tables.marriage_count;
}

// A link that names a record the table does not hold.
inline bool link_beyond(const FamilyTables& tables, RecordField field,
                        unsigned value) {
  return value > link_limit(tables, field);
}

// The link of `marriage` that carries on the chain of marriages on `side`.
inline RecordField next_marriage_field(MarriageSide side) {
  return side == HUSBAND_SIDE ? FIELD_HUSBAND_NEXT : FIELD_WIFE_NEXT;
}

// Where a chain leads, for every record of one table at once. The chains of
// children (through next_sibling) and the marriage chains of either side
// (through husband_next or wife_next) are paths in a graph where every
// record has at most one successor. Such a path either ends or runs into
// one loop and round it for ever; many paths may share their tails. A link
// beyond its table ends the chain here: the link check refuses it on its
// own.
enum ChainState : unsigned char {
  CHAIN_UNSEEN = 0,  // only while the chains are being followed
  CHAIN_ON_PATH,     // likewise
  CHAIN_ENDS,
  CHAIN_REACHES_LOOP,  // not on a loop, but the chain from here meets one
  CHAIN_IN_LOOP,
};

// The record after `rin` in its chain of children, and after `mrin` in a
// chain of marriages on `side`: its link, or 0 for a link beyond the table.
inline unsigned next_in_children(const FamilyTables& tables, unsigned rin) {
  unsigned next = tables.individuals[rin].next_sibling;
  return next <= tables.individual_count ? next : 0;
}
inline unsigned next_in_marriages(const FamilyTables& tables, MarriageSide side,
                                  unsigned mrin) {
  unsigned next = next_marriage(tables.marriages[mrin], side);
  return next <= tables.marriage_count ? next : 0;
}

struct ChainLoops {
  // By record; entry 0 exists, and is the end of every chain.
  std::unique_ptr<unsigned char[]> state;
  // CHAIN_IN_LOOP: the record of the loop whose link leads to this one.
  // CHAIN_REACHES_LOOP: the first record of a loop that the chain meets.
  // Otherwise 0.
  std::unique_ptr<uint16_t[]> link;
};

// Follows every chain of children, and every chain of marriages on `side`,
// of the tables, once each: time linear in the table. False when there is
// no memory for the result; prints nothing.
bool find_children_loops(const FamilyTables& tables, ChainLoops* loops);
bool find_marriage_loops(const FamilyTables& tables, MarriageSide side,
                         ChainLoops* loops);

// The first record of a loop that the chain from `start` meets, or 0 when
// that chain ends (and for a start of 0).
inline unsigned loop_entry(const ChainLoops& loops, unsigned start) {
  if (start == 0) return 0;
  switch (loops.state[start]) {
    case CHAIN_IN_LOOP:
      return start;
    case CHAIN_REACHES_LOOP:
      return loops.link[start];
    default:
      return 0;
  }
}

// The record whose link leads back to `entry`, a record on a loop: the link
// that makes the chain endless.
inline unsigned loop_back(const ChainLoops& loops, unsigned entry) {
  return loops.link[entry];
}

}  // namespace kin

#endif  // FAMILYDB_LINKS_H_
