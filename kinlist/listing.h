// The plain listing: one line per individual whose ID field is not empty,
// in RIN order or genealogical order, with the columns that --explain,
// --relation and --names add, between the scheme line of --explain and a
// line of counts; or the same rows as CSV. Returns the failure of a line
// of the table that was not written.

#ifndef KINLIST_LISTING_H_
#define KINLIST_LISTING_H_

#include <cstdio>

#include "kinlist/listing_run.h"
#include "kinlist/options.h"

namespace kin {

SystemResult print_listing(const ListOptions& options,
                           const ListingRun& listing, FILE* out);

}  // namespace kin

#endif  // KINLIST_LISTING_H_
