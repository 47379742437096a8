// Ancestor numbers: the base is 1, the father of n is 2n and the mother
// 2n + 1. The walk is depth-first pre-order, father before mother, and an
// individual is numbered the first time the walk reaches them.

#include <cstdint>
#include <cstdio>

#include "familydb/familydb.h"
#include "numbering/numbering.h"

namespace kin {
namespace {

// The largest number whose decimal text fits the ID field. An ancestor whose
// number would be larger stays unnumbered, so the walk never climbs above
// them.
constexpr uint64_t LARGEST_ANCESTOR_NUMBER = 9999999999ULL;

// How deep the walk can go. A frame is pushed for a father on top of his
// child's frame, or for a mother in place of her child's frame once the
// child's father's line is done; either way each frame's number is at least
// twice the number of the frame below it. The first frame's number is at
// least 1, so frame k (counted from 0) holds a number of at least 2^k. Only
// numbers up to LARGEST_ANCESTOR_NUMBER get a frame, and that is below 2^34, so
// k is at most 33: 34 frames cover every database, however long its lines and
// whatever cycles its parent links form. This is what lets the walk run
// without recursion and without allocating.
constexpr int WALK_DEPTH_LIMIT = 34;
static_assert((1ULL << (WALK_DEPTH_LIMIT - 1)) <= LARGEST_ANCESTOR_NUMBER &&
                  LARGEST_ANCESTOR_NUMBER < (1ULL << WALK_DEPTH_LIMIT),
              "the depth limit follows from the largest number");

// The number first: 16 bytes a frame instead of 24.
struct WalkFrame {
  uint64_t number;
  uint16_t person;
  bool father_done;  // the father's whole line has been walked
};

// Numbers `parent` with `number` if the number fits the ID field and the
// parent is still open; returns whether it did.
bool number_parent(FamilyTables* tables, uint16_t parent, uint64_t number,
                   uint16_t child, uint16_t parents, Reach* reached) {
  if (parent == 0 || number > LARGEST_ANCESTOR_NUMBER) return false;
  if (tables->individuals[parent].status != STATUS_OPEN) return false;
  give_ancestor_number(tables, parent, number);
  if (reached != nullptr) {
    reached[parent] = Reach{child, parents, REACHED_AS_PARENT};
  }
  return true;
}

}  // namespace

void give_ancestor_number(FamilyTables* tables, uint16_t person,
                          uint64_t number) {
  IndividualEntry& entry = tables->individuals[person];
  char text[24];
  std::snprintf(text, sizeof text, "%llu",
                static_cast<unsigned long long>(number));
  set_id(entry.id, text);
  entry.status = STATUS_FRONTIER;
}

void assign_ancestor_ids(FamilyTables* tables, uint16_t person, uint64_t number,
                         Reach* reached) {
  // Number 0 is no ancestor number: it would double to itself and break the
  // depth bound.
  if (number == 0 || number > LARGEST_ANCESTOR_NUMBER) return;
  WalkFrame stack[WALK_DEPTH_LIMIT];
  int depth = 0;
  stack[depth++] = WalkFrame{number, person, false};
  while (depth > 0) {
    WalkFrame& top = stack[depth - 1];
    uint16_t parents = tables->individuals[top.person].parents_marriage;
    if (parents == 0) {
      --depth;
      continue;
    }
    const MarriageEntry& marriage = tables->marriages[parents];
    if (!top.father_done) {
      top.father_done = true;
      uint64_t father_number = 2 * top.number;
      if (number_parent(tables, marriage.husband, father_number, top.person,
                        parents, reached)) {
        stack[depth++] = WalkFrame{father_number, marriage.husband, false};
      }
      continue;
    }
    // The mother is looked at only now, after her husband's whole line.
    uint64_t mother_number = 2 * top.number + 1;
    uint16_t child = top.person;
    --depth;
    if (number_parent(tables, marriage.wife, mother_number, child, parents,
                      reached)) {
      stack[depth++] = WalkFrame{mother_number, marriage.wife, false};
    }
  }
}

void run_ancestor_phase(FamilyTables* tables, const RunOptions& options,
                        FILE* out, Reach* reached) {
  if (!options.number_ancestors) return;
  if (out != nullptr) std::fputs("Setting ancestor IDs.\n", out);
  // The husband's whole ancestry is numbered before any of the wife's.
  BasePeople base = base_people(*tables, options);
  for (int i = 0; i < base.count; ++i) {
    assign_ancestor_ids(tables, base.people[i].rin, base.people[i].number,
                        reached);
  }
}

}  // namespace kin
