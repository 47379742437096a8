// The chain tables: what the descendant numbering needs to know about the
// chains of children and of marriages, worked out once after the link check,
// and the numbering's work list, so that the numbering itself allocates
// nothing.

#ifndef NUMBERING_CHAIN_TABLES_H_
#define NUMBERING_CHAIN_TABLES_H_

#include <cstdint>
#include <cstdio>
#include <memory>

#include "familydb/familydb.h"

namespace kin {

// How far from its end a chain of children has a shortcut (chain_tail): at
// least as far as the most children that one individual can offer an ID to
// (positions 1 to 168), so that the children who get offers are reached
// from it.
constexpr unsigned CHAIN_TAIL_LENGTH = 256;

// Indexed like the family tables they were built from. They let the
// descendant numbering learn a chain's length and reach the children and
// marriages that can still get an offer without walking the rest of a
// chain.
struct ChainTables {
  // Children in the chain from this RIN on, itself included; 0 for a RIN
  // whose chain never ends.
  std::unique_ptr<uint16_t[]> chain_length;
  // Where the chain from this RIN holds more than CHAIN_TAIL_LENGTH
  // children: the RIN from which exactly CHAIN_TAIL_LENGTH remain; else 0.
  std::unique_ptr<uint16_t[]> chain_tail;
  // By MarriageSide: the first marriage after this MRIN along that side's
  // next link whose chain of children is not empty; 0 for none.
  std::unique_ptr<uint16_t[]> next_with_children[2];
  // Room for every RIN once: the descendant numbering's frontiers.
  std::unique_ptr<uint16_t[]> work_list;
};

// Allocates and fills the chain tables of `tables`, in time linear in the
// tables. On a failed allocation writes the "Insufficient memory" message of
// the file whose records the table is indexed by, and returns false.
// REQUIRES: every link is in range. Only after check_family_links passed do
// the tables describe the chains as the numbering walks them; chains that
// loop still let it end.
bool build_chain_tables(const FamilyTables& tables, ChainTables* chains,
                        FILE* err = stderr);

// Frees the chain tables, which serve the numbering only, so that the store
// has their room.
void release_chain_tables(ChainTables* chains);

}  // namespace kin

#endif  // NUMBERING_CHAIN_TABLES_H_
