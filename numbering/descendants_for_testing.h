// The test hook of the descendant numbering: an expansion that counts what
// it visits, for the tests of its bound. Only the library that defines it
// and the tests include this header; the build gives it to no other
// production library.

#ifndef NUMBERING_DESCENDANTS_FOR_TESTING_H_
#define NUMBERING_DESCENDANTS_FOR_TESTING_H_

#include <cstdint>

#include "familydb/familydb.h"
#include "numbering/chain_tables.h"
#include "numbering/switches.h"

namespace kin {

// What one expansion visited: the marriages of the chain it looked at, and
// the children whose positions it took.
struct ExpansionVisits {
  unsigned marriages = 0;
  unsigned children = 0;
};

// expand_person, counting into *visits what the expansion visits.
int16_t expand_person_counted(FamilyTables* tables, const ChainTables& chains,
                              const RunOptions& options, uint16_t person,
                              ExpansionVisits* visits);

}  // namespace kin

#endif  // NUMBERING_DESCENDANTS_FOR_TESTING_H_
