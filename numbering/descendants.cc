// Spouses and children, generation by generation. A spouse gets the ID of the
// individual they were reached from plus a marriage letter, a child that ID
// plus a child symbol. Each pass expands the individuals numbered in the pass
// before it, found from the list of those who took an ID, not by scanning
// every RIN: the phase costs time in proportion to the individuals and the
// offers, and the sorting of each frontier by RIN, whatever the number of
// passes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "familydb/familydb.h"
#include "numbering/chain_tables.h"
#include "numbering/descendants_for_testing.h"
#include "numbering/id_symbols.h"
#include "numbering/numbering.h"

namespace kin {
namespace {

// Prefix: an ID of at most 10 characters and the separator. Candidate: the
// prefix, one letter or symbol, and the terminator.
constexpr size_t PREFIX_SIZE = ID_LENGTH + 1;
constexpr size_t CANDIDATE_SIZE = PREFIX_SIZE + 2;

// The individuals that take their first ID in a pass, in the order they take
// it: the next pass's frontier. Every individual takes a first ID at most
// once in the phase, so one list of every RIN holds all of the frontiers
// one after the other.
struct WorkList {
  uint16_t* rins;
  unsigned length;
};

// Gives `person` the candidate if they are open, or provisional with an ID
// that the candidate beats. Returns whether they took it; a first ID puts
// them on `taken`, when there is one.
bool offer(FamilyTables* tables, const RunOptions& options, uint16_t person,
           const char* candidate, WorkList* taken) {
  IndividualEntry& entry = tables->individuals[person];
  if (entry.status == STATUS_OPEN) {
    if (taken != nullptr) taken->rins[taken->length++] = person;
  } else if (entry.status != STATUS_PROVISIONAL ||
             better_candidate(options, candidate, entry.id) != 1) {
    return false;
  }
  set_id(entry.id, candidate);
  entry.status = STATUS_PROVISIONAL;
  return true;
}

static_assert(LAST_CHILD_POSITION <= CHAIN_TAIL_LENGTH,
              "the shortcut of a chain lies before the children with offers");

// One expansion of `person`: the candidate built from their ID, and where
// the offers it makes are noted.
struct Expansion {
  FamilyTables* tables = nullptr;
  const ChainTables* chains = nullptr;
  const RunOptions* options = nullptr;
  uint16_t person = 0;
  WorkList* taken = nullptr;
  Reach* reached = nullptr;
  ExpansionVisits* visits = nullptr;  // counts what is visited, unless null
  // The prefix, then the symbol of each offer in turn.
  char candidate[CANDIDATE_SIZE] = {};
  size_t prefix_length = 0;
  int16_t result = 0;  // 1 once an offer was taken
};

// Offers the candidate that ends in `symbol` to `to`, whom the expansion
// reaches through `marriage` as `step`.
void offer_with_symbol(Expansion* e, uint16_t to, uint16_t marriage,
                       ReachStep step, unsigned char symbol) {
  e->candidate[e->prefix_length] = static_cast<char>(symbol);
  if (!offer(e->tables, *e->options, to, e->candidate, e->taken)) return;
  e->result = 1;
  if (e->reached != nullptr) e->reached[to] = Reach{e->person, marriage, step};
}

// In the chain of children from `child`, of which only the last
// `with_symbols` have a position with a symbol, the first of those: reached
// from the chain's shortcut, so that at most CHAIN_TAIL_LENGTH children are
// passed.
uint16_t first_child_with_symbol(const Expansion& e, uint16_t child,
                                 uint64_t with_symbols) {
  const ChainTables& chains = *e.chains;
  if (chains.chain_tail[child] != 0) child = chains.chain_tail[child];
  while (chains.chain_length[child] > with_symbols) {
    if (e.visits != nullptr) ++e.visits->children;
    child = e.tables->individuals[child].next_sibling;
  }
  return child;
}

// Offers IDs to the children of `marriage` whose positions have a symbol,
// after the `children_before` positions of the marriages before it. The
// first child of the chain takes the highest position of this marriage,
// the last child the lowest: position children_before plus the children
// from this one to the end of the chain.
// REQUIRES: the marriage has children, and children_before is below
// LAST_CHILD_POSITION.
void offer_to_children(Expansion* e, uint16_t marriage,
                       uint64_t children_before) {
  const ChainTables& chains = *e->chains;
  uint16_t child = e->tables->marriages[marriage].first_child;
  if (children_before + chains.chain_length[child] > LAST_CHILD_POSITION) {
    child = first_child_with_symbol(*e, child,
                                    LAST_CHILD_POSITION - children_before);
  }
  for (; child != 0; child = e->tables->individuals[child].next_sibling) {
    if (e->visits != nullptr) ++e->visits->children;
    uint64_t position = children_before + chains.chain_length[child];
    offer_with_symbol(e, child, marriage, REACHED_AS_CHILD,
                      child_symbol(position));
  }
}

// What one expansion costs, however long the chains: the offers, and a walk
// to reach them, both bounded. The walk follows the marriage chain link by
// link up to the 191st marriage, the last with a letter. Beyond it only
// children can get an offer, so it jumps from one marriage with children to
// the next, and each such marriage uses up at least one of the 168 child
// positions that have a symbol: at most 168 jumps. Once both limits are
// passed, nothing further in the chain can get an offer, and the walk stops.
// So at most 191 + 168 marriages are visited. In a marriage's chain of
// children, the positions with symbols belong to its last children; the walk
// starts from the chain's shortcut, CHAIN_TAIL_LENGTH (256) from its end,
// and passes at most that many children without an offer, in the one
// marriage where the positions run out. Every other child visited gets an
// offer, at most 168 in all. One expansion therefore visits at most
// 359 marriages and 168 + 256 children, and makes at most 191 + 168 offers.
// `visits`, unless null, counts what is visited.
int16_t expand(FamilyTables* tables, const ChainTables& chains,
               const RunOptions& options, uint16_t person, WorkList* taken,
               Reach* reached, ExpansionVisits* visits = nullptr) {
  const IndividualEntry& self = tables->individuals[person];
  uint16_t marriage = self.first_marriage;
  if (marriage == 0) return 0;
  MarriageSide side = marriage_side(*tables, person);
  const uint16_t* next_with_children = chains.next_with_children[side].get();

  Expansion e;
  e.tables = tables;
  e.chains = &chains;
  e.options = &options;
  e.person = person;
  e.taken = taken;
  e.reached = reached;
  e.visits = visits;
  e.prefix_length = id_length(self.id);
  std::memcpy(e.candidate, self.id, e.prefix_length);
  if (options.number_ancestors &&
      std::memchr(e.candidate, ID_SEPARATOR, e.prefix_length) == nullptr) {
    e.candidate[e.prefix_length++] = ID_SEPARATOR;
  }

  uint64_t letters_used = 0;
  // Positions used by the marriages before this one, counted only until they
  // pass the last with a symbol.
  uint64_t children_before = 0;
  while (marriage != 0) {
    const MarriageEntry& entry = tables->marriages[marriage];
    if (visits != nullptr) ++visits->marriages;
    if (letters_used < LAST_MARRIAGE_LETTER) {
      ++letters_used;
      uint16_t spouse = spouse_in(entry, side);
      if (spouse != 0) {
        offer_with_symbol(&e, spouse, marriage, REACHED_AS_SPOUSE,
                          marriage_letter(letters_used));
      }
    }
    if (entry.first_child != 0 && children_before < LAST_CHILD_POSITION) {
      offer_to_children(&e, marriage, children_before);
      children_before += chains.chain_length[entry.first_child];
    }

    if (letters_used < LAST_MARRIAGE_LETTER) {
      marriage = next_marriage(entry, side);
    } else if (children_before < LAST_CHILD_POSITION) {
      marriage = next_with_children[marriage];
    } else {
      break;
    }
  }
  return e.result;
}

}  // namespace

int16_t better_candidate(const RunOptions& options, const char* candidate,
                         const unsigned char* id) {
  if (!options.number_ancestors) return 0;
  uint64_t offered =
      leading_digit_run(reinterpret_cast<const unsigned char*>(candidate));
  return offered < leading_digit_run(id) ? 1 : 0;
}

int16_t expand_person(FamilyTables* tables, const ChainTables& chains,
                      const RunOptions& options, uint16_t person) {
  return expand(tables, chains, options, person, nullptr, nullptr);
}

int16_t expand_person_counted(FamilyTables* tables, const ChainTables& chains,
                              const RunOptions& options, uint16_t person,
                              ExpansionVisits* visits) {
  return expand(tables, chains, options, person, nullptr, nullptr, visits);
}

void assign_descendant_ids(FamilyTables* tables, ChainTables* chains,
                           const RunOptions& options, FILE* out,
                           Reach* reached) {
  if (out != nullptr) std::fputs("Setting descendant IDs.", out);
  // Wider than a RIN, so that a table of 65,535 individuals ends the loop.
  unsigned count = tables->individual_count;
  WorkList list{chains->work_list.get(), 0};
  // The first frontier is whoever the earlier phases left STATUS_FRONTIER,
  // in RIN order; anyone left STATUS_PROVISIONAL joins the second.
  for (unsigned rin = 1; rin <= count; ++rin) {
    if (tables->individuals[rin].status == STATUS_FRONTIER) {
      list.rins[list.length++] = static_cast<uint16_t>(rin);
    }
  }
  unsigned frontier_begin = 0;
  unsigned frontier_end = list.length;
  for (unsigned rin = 1; rin <= count; ++rin) {
    if (tables->individuals[rin].status == STATUS_PROVISIONAL) {
      list.rins[list.length++] = static_cast<uint16_t>(rin);
    }
  }
  int16_t gave_ids;
  do {
    if (out != nullptr) {
      std::fputc('.', out);
      // The dots are the only sign of progress on a large database, and a
      // terminal would hold them back until the line ends.
      std::fflush(out);
    }
    gave_ids = 0;
    for (unsigned i = frontier_begin; i < frontier_end; ++i) {
      if (expand(tables, *chains, options, list.rins[i], &list, reached) != 0) {
        gave_ids = 1;
      }
    }
    // The statuses move on as if every RIN were swept: the frontier closes,
    // and those who took an ID in this pass become the next frontier,
    // expanded by ascending RIN.
    for (unsigned i = frontier_begin; i < frontier_end; ++i) {
      tables->individuals[list.rins[i]].status = STATUS_CLOSED;
    }
    for (unsigned i = frontier_end; i < list.length; ++i) {
      tables->individuals[list.rins[i]].status = STATUS_FRONTIER;
    }
    std::sort(list.rins + frontier_end, list.rins + list.length);
    frontier_begin = frontier_end;
    frontier_end = list.length;
  } while (gave_ids != 0);
}

void number_family(FamilyTables* tables, ChainTables* chains,
                   const RunOptions& options, FILE* out, Reach* reached) {
  assign_base_ids(options, tables);
  run_ancestor_phase(tables, options, out, reached);
  if (options.number_descendants) {
    assign_descendant_ids(tables, chains, options, out, reached);
  }
}

}  // namespace kin
