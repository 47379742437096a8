#include "familydb/links.h"

#include <new>

namespace kin {
namespace {

// Settles every record of a table of `records` whose successor is
// next(record) (0 or a record of the table). Each walk stops at the first
// record settled before, or at one of its own path, which closes a loop;
// then it hands its answer back along the path it took. Every record is so
// walked over once and settled once, however the chains overlap.
template <typename Next>
bool find_chain_loops(unsigned records, Next next, ChainLoops* loops) {
  loops->state.reset(new (std::nothrow) unsigned char[records + 1u]());
  loops->link.reset(new (std::nothrow) uint16_t[records + 1u]());
  if (loops->state == nullptr || loops->link == nullptr) return false;
  unsigned char* state = loops->state.get();
  uint16_t* link = loops->link.get();
  for (unsigned start = 1; start <= records; ++start) {
    if (state[start] != CHAIN_UNSEEN) continue;
    unsigned node = start;
    while (node != 0 && state[node] == CHAIN_UNSEEN) {
      state[node] = CHAIN_ON_PATH;
      node = next(node);
    }
    unsigned char settled = CHAIN_ENDS;
    unsigned entry = 0;
    if (node != 0 && state[node] == CHAIN_ON_PATH) {
      // The path came back to itself: from `node` on it is a loop.
      unsigned on_loop = node;
      do {
        unsigned following = next(on_loop);
        state[on_loop] = CHAIN_IN_LOOP;
        link[following] = static_cast<uint16_t>(on_loop);
        on_loop = following;
      } while (on_loop != node);
      settled = CHAIN_REACHES_LOOP;
      entry = node;
    } else if (node != 0 && state[node] == CHAIN_IN_LOOP) {
      settled = CHAIN_REACHES_LOOP;
      entry = node;
    } else if (node != 0 && state[node] == CHAIN_REACHES_LOOP) {
      settled = CHAIN_REACHES_LOOP;
      entry = link[node];
    }
    for (unsigned r = start; state[r] == CHAIN_ON_PATH; r = next(r)) {
      state[r] = settled;
      link[r] = static_cast<uint16_t>(entry);
    }
  }
  return true;
}

}  // namespace

const char* record_field_name(RecordField field) {
  switch (field) {
    case FIELD_COUNT:
      return "count";
    case FIELD_NEXT_SIBLING:
      return "next_sibling";
    case FIELD_FIRST_MARRIAGE:
      return "first_marriage";
    case FIELD_PARENTS_MARRIAGE:
      return "parents_marriage";
    case FIELD_ID:
      return "id";
    case FIELD_HUSBAND:
      return "husband";
    case FIELD_WIFE:
      return "wife";
    case FIELD_FIRST_CHILD:
      return "first_child";
    case FIELD_HUSBAND_NEXT:
      return "husband_next";
    case FIELD_WIFE_NEXT:
      return "wife_next";
  }
  return "";
}

bool links_to_individual(RecordField field) {
  return field == FIELD_NEXT_SIBLING || field == FIELD_HUSBAND ||
         field == FIELD_WIFE || field == FIELD_FIRST_CHILD;
}

uint16_t individual_link(const IndividualEntry& entry, RecordField field) {
  switch (field) {
    case FIELD_NEXT_SIBLING:
      return entry.next_sibling;
    case FIELD_FIRST_MARRIAGE:
      return entry.first_marriage;
    case FIELD_PARENTS_MARRIAGE:
      return entry.parents_marriage;
    default:
      return 0;
  }
}

uint16_t marriage_link(const MarriageEntry& entry, RecordField field) {
  switch (field) {
    case FIELD_HUSBAND:
      return entry.husband;
    case FIELD_WIFE:
      return entry.wife;
    case FIELD_FIRST_CHILD:
      return entry.first_child;
    case FIELD_HUSBAND_NEXT:
      return entry.husband_next;
    case FIELD_WIFE_NEXT:
      return entry.wife_next;
    default:
      return 0;
  }
}

bool find_children_loops(const FamilyTables& t, ChainLoops* loops) {
  return find_chain_loops(
      t.individual_count,
      [&t](unsigned rin) { return next_in_children(t, rin); }, loops);
}

bool find_marriage_loops(const FamilyTables& t, MarriageSide side,
                         ChainLoops* loops) {
  return find_chain_loops(
      t.marriage_count,
      [&t, side](unsigned mrin) { return next_in_marriages(t, side, mrin); },
      loops);
}

}  // namespace kin
