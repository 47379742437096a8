// IDs held twice after a run. Individuals that a run does not reach keep the
// ID they hold, so an earlier numbering from another base or in another
// scheme stands beside the new one, and its IDs may be the very IDs that the
// new run gives to others. --preview shows them before the run and
// --changes after it, below their rows.

#ifndef KINLIST_CLASHES_H_
#define KINLIST_CLASHES_H_

#include <cstdint>
#include <cstdio>
#include <vector>

#include "kinlist/listing_run.h"

namespace kin {

// An individual the run does not reach whose kept ID is one the run gives.
struct IdClash {
  uint16_t kept;   // the RIN that keeps the ID
  uint16_t given;  // the lowest RIN that the run gives the same ID
};

struct IdClashes {
  std::vector<IdClash> rows;  // by the RIN that keeps the ID
  unsigned ids = 0;           // the different IDs among them
};

// The clashes between the IDs that the run of `listing` gives and those
// that INDIV2.DAT holds for everyone it does not reach, the IDs compared as
// texts. False, with none found, where the IDs the run gives are not known:
// a recorded kinmark run whose numbering could not be computed again. A
// kinclear run gives no ID, and so makes no clash.
bool find_id_clashes(const ListingRun& listing, IdClashes* clashes);

// One line per clash: "RIN 33  1  kept from before, the same ID as RIN 1".
void print_id_clashes(const ListingRun& listing, const IdClashes& clashes,
                      FILE* out);

}  // namespace kin

#endif  // KINLIST_CLASHES_H_
