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

  char candidate[CANDIDATE_SIZE] = {};
  size_t prefix_length = id_length(self.id);
  std::memcpy(candidate, self.id, prefix_length);
  if (options.number_ancestors &&
      std::memchr(candidate, ID_SEPARATOR, prefix_length) == nullptr) {
    candidate[prefix_length++] = ID_SEPARATOR;
  }

  int16_t result = 0;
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
        candidate[prefix_length] =
            static_cast<char>(marriage_letter(letters_used));
        if (offer(tables, options, spouse, candidate, taken)) {
          result = 1;
          if (reached != nullptr) {
            reached[spouse] = Reach{person, marriage, REACHED_AS_SPOUSE};
          }
        }
      }
    }

    uint16_t child = entry.first_child;
    if (child != 0 && children_before < LAST_CHILD_POSITION) {
      // The first child of the chain takes the highest position of this
      // marriage, the last child the lowest: position children_before plus
      // the children from this one to the end of the chain.
      uint64_t count = chains.chain_length[child];
      if (children_before + count > LAST_CHILD_POSITION) {
        uint64_t with_symbols = LAST_CHILD_POSITION - children_before;
        if (chains.chain_tail[child] != 0) child = chains.chain_tail[child];
        while (chains.chain_length[child] > with_symbols) {
          if (visits != nullptr) ++visits->children;
          child = tables->individuals[child].next_sibling;
        }
      }
      for (; child != 0; child = tables->individuals[child].next_sibling) {
        if (visits != nullptr) ++visits->children;
        uint64_t position = children_before + chains.chain_length[child];
        candidate[prefix_length] = static_cast<char>(child_symbol(position));
        if (offer(tables, options, child, candidate, taken)) {
          result = 1;
          if (reached != nullptr) {
            reached[child] = Reach{person, marriage, REACHED_AS_CHILD};
          }
        }
      }
      children_before += count;
    }

    if (letters_used < LAST_MARRIAGE_LETTER) {
      marriage = next_marriage(entry, side);
    } else if (children_before < LAST_CHILD_POSITION) {
      marriage = next_with_children[marriage];
    } else {
      break;
    }
  }
  return result;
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
