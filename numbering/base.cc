// The base of a run: the individual or the couple whose ancestors and
// descendants are numbered, checked against the tables and given its IDs.
// Both phases start from it, so it is worked out here once.

#include <cstdio>

#include "familydb/familydb.h"
#include "familydb/messages.h"
#include "numbering/numbering.h"

namespace kin {
namespace {

const char MSG_NO_BASE_INDIVIDUAL[] =
    "The base individual RIN %u is not in \"%s\", which holds %u "
    "individuals!";
const char MSG_NO_BASE_COUPLE[] =
    "The base couple MRIN %u is not in \"%s\", which holds %u marriages!";

}  // namespace

BasePeople base_people(const FamilyTables& tables, const RunOptions& options) {
  BasePeople base = {};
  if (!options.base_is_couple) {
    base.people[base.count++] = BasePerson{options.base_number, 1};
    return base;
  }
  // The husband comes first, so that a shared ancestor gets the number from
  // the husband's side.
  const MarriageEntry& couple = tables.marriages[options.base_number];
  if (couple.husband != 0) base.people[base.count++] = {couple.husband, 2};
  if (couple.wife != 0) base.people[base.count++] = {couple.wife, 3};
  return base;
}

bool base_in_tables(const RunOptions& options, const FamilyTables& tables,
                    FILE* err) {
  unsigned base = options.base_number;
  if (options.base_is_couple) {
    if (base >= 1 && base <= tables.marriage_count) return true;
    if (err != nullptr) {
      fprintf(err, MSG_NO_BASE_COUPLE, base, MARR_NAME,
              unsigned{tables.marriage_count});
    }
  } else {
    if (base >= 1 && base <= tables.individual_count) return true;
    if (err != nullptr) {
      fprintf(err, MSG_NO_BASE_INDIVIDUAL, base, INDIV_NAME,
              unsigned{tables.individual_count});
    }
  }
  return false;
}

void assign_base_ids(const RunOptions& options, FamilyTables* tables) {
  BasePeople base = base_people(*tables, options);
  for (int i = 0; i < base.count; ++i) {
    give_ancestor_number(tables, base.people[i].rin, base.people[i].number);
  }
}

}  // namespace kin
