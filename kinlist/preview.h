// --preview: what kinmark with the given switches would write, computed in
// memory and listed in the columns of --changes without its state column,
// or drawn as the tree of that run with --tree. Nothing is written.

#ifndef KINLIST_PREVIEW_H_
#define KINLIST_PREVIEW_H_

#include <cstdio>

#include "kinlist/listing_run.h"
#include "kinlist/options.h"

namespace kin {

// Returns the failure of a line of the table or the tree that was not
// written.
// REQUIRES: `listing` was loaded for options.preview.
SystemResult print_preview(const ListOptions& options,
                           const ListingRun& listing, FILE* out);

}  // namespace kin

#endif  // KINLIST_PREVIEW_H_
