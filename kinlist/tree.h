// The numbered family drawn as an indented tree: each individual under the
// one the numbering reached them from, the ancestors (the base first) at the
// left in ancestor-number order. ASCII only, so that every console shows it.
// The tree may be as deep as the file is long, so its lines stop growing at
// TREE_INDENT_DEPTH levels: a line below that is indented as a line at that
// depth is, and its depth is written before its ID. Memory and output stay
// in proportion to the family.

#ifndef KINLIST_TREE_H_
#define KINLIST_TREE_H_

#include <cstdio>
#include <vector>

#include "kinlist/explain.h"
#include "kinlist/relation.h"
#include "numbering/numbering.h"

namespace kin {

constexpr unsigned TREE_INDENT_DEPTH = 32;

// One line per individual that the computation of `kinship` numbered:
// "ID  RIN  relationship", its ID the computed one, drawn under its
// predecessor with "|-- ", "`-- " and "|   "; the individuals under one
// predecessor in genealogical order. Where INDIV2.DAT holds another ID
// (`stored`, the fields by RIN), the line says so. A line more than
// TREE_INDENT_DEPTH levels below its root begins, after the indent, with
// "[depth N] ".
// REQUIRES: `reached` and `kinship` come from the same computation.
void print_tree(const Kinship& kinship, const Reach* reached,
                const std::vector<IdField>& stored, FILE* out);

}  // namespace kin

#endif  // KINLIST_TREE_H_
