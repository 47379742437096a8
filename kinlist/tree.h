// The numbered family drawn as an indented tree: each individual under the
// one the numbering reached them from, the ancestors (the base first) at the
// left in ancestor-number order. ASCII only, so that every console shows it.

#ifndef KINLIST_TREE_H_
#define KINLIST_TREE_H_

#include <cstdio>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "kinlist/relation.h"
#include "numbering/numbering.h"

namespace kin {

// One line per individual that the computation of `kinship` numbered:
// "ID  RIN  relationship", its ID the computed one, drawn under its
// predecessor with "|-- ", "`-- " and "|   "; the individuals under one
// predecessor in genealogical order. Where INDIV2.DAT holds another ID
// (`stored`, by RIN), the line says so.
// REQUIRES: `reached` and `kinship` come from the same computation.
void print_tree(const Kinship& kinship, const Reach* reached,
                const std::vector<std::string>& stored, FILE* out);

}  // namespace kin

#endif  // KINLIST_TREE_H_
