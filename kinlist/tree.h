// The numbered family drawn as an indented tree that reads as a family:
// each spouse under the individual the numbering reached them from, and
// under the spouse the children of that marriage, in the order of its chain
// of children (the application's order); the children of a marriage that
// has no spouse line under it stay under their parent. The ancestors form a
// pedigree: each under the child the numbering reached them through, the
// father before the mother, with the lines that start from an ancestor
// under that ancestor; the base (or, for a couple, both partners) at the
// left. A marriage between two individuals of the tree that neither line
// shows as a spouse line is named on both lines ("married to 10.27").
// ASCII but for the names, so that every console shows it.
//
// The tree may be as deep as the file is long, so its lines stop growing at
// TREE_INDENT_DEPTH levels: a line below that is indented as a line at that
// depth is, and its depth is written before its ID. Memory and output stay
// in proportion to the family.

#ifndef KINLIST_TREE_H_
#define KINLIST_TREE_H_

#include <cstdio>

#include "kinlist/listing_run.h"
#include "kinlist/options.h"
#include "platform/system_result.h"

namespace kin {

constexpr unsigned TREE_INDENT_DEPTH = 32;

// One line per individual that the computation of the run numbered:
// "ID  RIN  relationship", with --names "ID  RIN  name  relationship", its
// ID the computed one, drawn under the line above it with "|-- ", "`-- "
// and "|   ". Where INDIV2.DAT holds another ID, the line says so. A line
// more than TREE_INDENT_DEPTH levels below its root begins, after the
// indent, with "[depth N] ".
//
// Unless the tree is a preview, it explains itself: where no individual
// holds an ID of the run, one line says so instead of the tree, and where
// individuals hold IDs that the run did not give them, a last line counts
// them. Returns the failure of a line that was not written.
SystemResult print_tree(const ListOptions& options, const ListingRun& listing,
                        FILE* out);

}  // namespace kin

#endif  // KINLIST_TREE_H_
