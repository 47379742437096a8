// Chains are paths in a graph where every node has at most one successor,
// and many of them may share one tail, so each table is filled by walks that
// stop at the first node already settled and hand the answer back along the
// path just walked: every node is settled once, and the cost is linear in
// the tables however the chains overlap.

#include "numbering/chain_tables.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <new>

#include "familydb/messages.h"

namespace kin {
namespace {

// The link check refuses every loop that the numbering could walk into.
// Chains that nobody walks may still loop; a walk that meets its own path
// stops there, so that filling the tables always ends.
enum Mark : unsigned char { UNSEEN = 0, ON_PATH = 1, SETTLED = 2 };

bool allocate(std::unique_ptr<uint16_t[]>* table, unsigned entries,
              const char* file, FILE* err) {
  table->reset(new (std::nothrow) uint16_t[entries]());
  if (*table == nullptr) fprintf(err, MSG_NO_MEMORY, file);
  return *table != nullptr;
}

// On a path of the sibling chain from `start`, `total` children long, whose
// walk stopped at the settled `node` with `beyond` children from there on:
// the RIN from which CHAIN_TAIL_LENGTH children remain, one and the same for
// every RIN of the path that is further from the end. 0 for a chain no
// longer than that.
unsigned chain_shortcut(const FamilyTables& t, const ChainTables& chains,
                        unsigned start, unsigned node, unsigned beyond,
                        unsigned total) {
  if (total <= CHAIN_TAIL_LENGTH) return 0;
  if (beyond > CHAIN_TAIL_LENGTH) return chains.chain_tail[node];
  if (beyond == CHAIN_TAIL_LENGTH) return node;
  unsigned shortcut = start;
  for (unsigned k = total; k > CHAIN_TAIL_LENGTH; --k) {
    shortcut = t.individuals[shortcut].next_sibling;
  }
  return shortcut;
}

// chain_length and chain_tail of every RIN.
void fill_sibling_chains(const FamilyTables& t, ChainTables* chains,
                         unsigned char* marks) {
  uint16_t* length = chains->chain_length.get();
  uint16_t* tail = chains->chain_tail.get();
  auto next = [&t](unsigned rin) { return t.individuals[rin].next_sibling; };
  for (unsigned start = 1; start <= t.individual_count; ++start) {
    if (marks[start] != UNSEEN) continue;
    unsigned unsettled = 0;
    unsigned node = start;
    while (node != 0 && marks[node] == UNSEEN) {
      marks[node] = ON_PATH;
      ++unsettled;
      node = next(node);
    }
    // Only a chain that never ends has length 0.
    bool endless = node != 0 && (marks[node] == ON_PATH || length[node] == 0);
    unsigned beyond = node == 0 || endless ? 0 : length[node];
    unsigned total = endless ? 0 : beyond + unsettled;
    unsigned shortcut = chain_shortcut(t, *chains, start, node, beyond, total);
    unsigned remaining = total;
    for (unsigned rin = start; marks[rin] == ON_PATH; rin = next(rin)) {
      marks[rin] = SETTLED;
      length[rin] = static_cast<uint16_t>(remaining);
      tail[rin] =
          static_cast<uint16_t>(remaining > CHAIN_TAIL_LENGTH ? shortcut : 0);
      if (remaining > 0) --remaining;
    }
  }
}

// For every MRIN, the first marriage after it along the next links of
// `side` that has children. Every marriage between the two is childless, so
// the answer found at the end of a walk holds for the whole path.
void fill_next_with_children(const FamilyTables& t, MarriageSide side,
                             ChainTables* chains, unsigned char* marks) {
  uint16_t* result = chains->next_with_children[side].get();
  auto next = [&t, side](unsigned m) {
    return next_marriage(t.marriages[m], side);
  };
  for (unsigned start = 1; start <= t.marriage_count; ++start) {
    if (marks[start] != UNSEEN) continue;
    unsigned answer = 0;
    for (unsigned node = start;;) {
      marks[node] = ON_PATH;
      unsigned following = next(node);
      if (following == 0) break;
      if (t.marriages[following].first_child != 0) {
        answer = following;
        break;
      }
      if (marks[following] == SETTLED) {
        answer = result[following];
        break;
      }
      if (marks[following] == ON_PATH) break;  // a loop without children
      node = following;
    }
    for (unsigned m = start; marks[m] == ON_PATH; m = next(m)) {
      marks[m] = SETTLED;
      result[m] = static_cast<uint16_t>(answer);
    }
  }
}

}  // namespace

bool build_chain_tables(const FamilyTables& t, ChainTables* chains, FILE* err) {
  unsigned people = t.individual_count + 1u;
  unsigned marriages = t.marriage_count + 1u;
  if (!allocate(&chains->chain_length, people, INDIV_NAME, err) ||
      !allocate(&chains->chain_tail, people, INDIV_NAME, err) ||
      !allocate(&chains->work_list, people, INDIV_NAME, err) ||
      !allocate(&chains->next_with_children[HUSBAND_SIDE], marriages, MARR_NAME,
                err) ||
      !allocate(&chains->next_with_children[WIFE_SIDE], marriages, MARR_NAME,
                err)) {
    return false;
  }
  // The marks are needed only while the tables are filled.
  unsigned largest = people > marriages ? people : marriages;
  std::unique_ptr<unsigned char[]> marks(
      new (std::nothrow) unsigned char[largest]());
  if (marks == nullptr) {
    fprintf(err, MSG_NO_MEMORY, people >= marriages ? INDIV_NAME : MARR_NAME);
    return false;
  }
  fill_sibling_chains(t, chains, marks.get());
  for (MarriageSide side : {HUSBAND_SIDE, WIFE_SIDE}) {
    std::fill(marks.get(), marks.get() + largest, UNSEEN);
    fill_next_with_children(t, side, chains, marks.get());
  }
  return true;
}

void release_chain_tables(ChainTables* chains) {
  chains->chain_length.reset();
  chains->chain_tail.reset();
  chains->work_list.reset();
  for (std::unique_ptr<uint16_t[]>& table : chains->next_with_children) {
    table.reset();
  }
}

}  // namespace kin
