#include "kinlist/clashes.h"

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "familydb/undo_file.h"
#include "kinlist/explain.h"
#include "kinlist/relation.h"

namespace kin {

bool find_id_clashes(const ListingRun& listing, IdClashes* clashes) {
  *clashes = IdClashes();
  // A kinclear run gives no ID, so none is held twice after it.
  if (listing.source == RUN_CLEARING) return true;
  const Kinship& kinship = listing.kinship;
  if (!kinship.computed) return false;
  const unsigned count = static_cast<unsigned>(kinship.computed_ids.size()) - 1;
  // Each ID the run gives, with the first RIN it goes to: the one a row
  // names, however many share a cut ID.
  std::unordered_map<std::string, uint16_t> given;
  given.reserve(count);
  for (unsigned r = 1; r <= count; ++r) {
    if (kinship.computed_ids[r][0] != 0) {
      given.emplace(computed_id(kinship, r), static_cast<uint16_t>(r));
    }
  }
  std::vector<bool> counted(count + 1u, false);
  for (unsigned r = 1; r <= count && r < listing.fields.size(); ++r) {
    if (kinship.computed_ids[r][0] != 0 || listing.fields[r][0] == 0) continue;
    const auto same = given.find(field_text(listing.fields[r].data()));
    if (same == given.end()) continue;
    clashes->rows.push_back({static_cast<uint16_t>(r), same->second});
    if (!counted[same->second]) {
      counted[same->second] = true;
      ++clashes->ids;
    }
  }
  return true;
}

void print_id_clashes(const ListingRun& listing, const IdClashes& clashes,
                      FILE* out) {
  for (const IdClash& clash : clashes.rows) {
    fprintf(
        out, "RIN %u  %s  kept from before, the same ID as RIN %u\n",
        static_cast<unsigned>(clash.kept),
        printable_text(field_text(listing.fields[clash.kept].data())).c_str(),
        static_cast<unsigned>(clash.given));
  }
}

}  // namespace kin
