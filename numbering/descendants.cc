// Spouses and children, generation by generation. A spouse gets the ID of the
// individual they were reached from plus a marriage letter, a child that ID
// plus a child symbol. Each pass expands the individuals numbered in the pass
// before it; the `status` field is the only record of who that is.

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "familydb/familydb.h"
#include "numbering/numbering.h"

namespace kin {
namespace {

// Child positions run across all of one individual's marriages: "1" to "9",
// then "a" on (code 87 + position). Position 168 has code 255; a later
// position has no symbol of one byte that is not a zero byte or a control
// character.
constexpr uint64_t LAST_CHILD_POSITION = 168;
// The k-th marriage of a chain has the letter with code 64 + k: "A" on, up to
// code 255 for the 191st.
constexpr uint64_t LAST_MARRIAGE_LETTER = 191;

// Prefix: an ID of at most 10 characters and the separator. Candidate: the
// prefix, one letter or symbol, and the terminator.
constexpr size_t PREFIX_SIZE = ID_LENGTH + 1;
constexpr size_t CANDIDATE_SIZE = PREFIX_SIZE + 2;

unsigned char child_symbol(uint64_t position) {
  if (position <= 9) return static_cast<unsigned char>('0' + position);
  return static_cast<unsigned char>(87 + position);
}

unsigned char marriage_letter(uint64_t index) {
  return static_cast<unsigned char>(64 + index);
}

// Gives `person` the candidate if they are open, or provisional with an ID
// that the candidate beats. Returns whether they took it.
bool offer(FamilyTables* tables, const RunOptions& options, uint16_t person,
           const char* candidate) {
  IndividualEntry& entry = tables->individuals[person];
  if (entry.status == STATUS_OPEN ||
      (entry.status == STATUS_PROVISIONAL &&
       better_candidate(options, candidate, entry.id) == 1)) {
    set_id(entry.id, candidate);
    entry.status = STATUS_PROVISIONAL;
    return true;
  }
  return false;
}

}  // namespace

int16_t better_candidate(const RunOptions& options, const char* candidate,
                         const unsigned char* id) {
  if (!options.number_ancestors) return 0;
  uint64_t offered =
      leading_digit_run(reinterpret_cast<const unsigned char*>(candidate));
  return offered < leading_digit_run(id) ? 1 : 0;
}

int16_t expand_person(FamilyTables* tables, const RunOptions& options,
                      uint16_t person) {
  const IndividualEntry& self = tables->individuals[person];
  uint16_t marriage = self.first_marriage;
  if (marriage == 0) return 0;
  MarriageSide side = marriage_side(*tables, person);

  char candidate[CANDIDATE_SIZE] = {};
  size_t prefix_length = id_length(self.id);
  std::memcpy(candidate, self.id, prefix_length);
  if (options.number_ancestors &&
      std::memchr(candidate, '.', prefix_length) == nullptr) {
    candidate[prefix_length++] = '.';
  }

  int16_t result = 0;
  // Wide counters: in a malformed database whose chains still end, one person
  // can have far more than 65,535 child positions.
  uint64_t children_before = 0;
  uint64_t marriage_index = 0;
  while (marriage != 0) {
    const MarriageEntry& entry = tables->marriages[marriage];
    ++marriage_index;
    uint16_t spouse = spouse_in(entry, side);
    if (spouse != 0 && marriage_index <= LAST_MARRIAGE_LETTER) {
      candidate[prefix_length] =
          static_cast<char>(marriage_letter(marriage_index));
      if (offer(tables, options, spouse, candidate)) result = 1;
    }

    uint64_t count = 0;
    for (uint16_t child = entry.first_child; child != 0;
         child = tables->individuals[child].next_sibling) {
      ++count;
    }
    // The first child of the chain takes the highest position of this
    // marriage, the last child the lowest.
    uint64_t position = children_before + count;
    for (uint16_t child = entry.first_child; child != 0;
         child = tables->individuals[child].next_sibling) {
      if (position <= LAST_CHILD_POSITION) {
        candidate[prefix_length] = static_cast<char>(child_symbol(position));
        if (offer(tables, options, child, candidate)) result = 1;
      }
      --position;
    }
    children_before += count;

    marriage = next_marriage(entry, side);
  }
  return result;
}

void assign_descendant_ids(FamilyTables* tables, const RunOptions& options,
                           FILE* out) {
  std::fputs("Setting descendant IDs.", out);
  // Wider than a RIN, so that a table of 65,535 individuals ends the loops.
  unsigned count = tables->individual_count;
  int16_t gave_ids;
  do {
    std::fputc('.', out);
    // The dots are the only sign of progress on a large database, and a
    // terminal would hold them back until the line ends.
    std::fflush(out);
    gave_ids = 0;
    for (unsigned rin = 1; rin <= count; ++rin) {
      if (tables->individuals[rin].status == STATUS_FRONTIER) {
        gave_ids |= expand_person(tables, options, static_cast<uint16_t>(rin));
      }
    }
    for (unsigned rin = 1; rin <= count; ++rin) {
      NumberingStatus& status = tables->individuals[rin].status;
      if (status == STATUS_FRONTIER) {
        status = STATUS_CLOSED;
      } else if (status == STATUS_PROVISIONAL) {
        status = STATUS_FRONTIER;
      }
    }
  } while (gave_ids != 0);
}

}  // namespace kin
