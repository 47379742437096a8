// The descendant numbering written as plainly as it can be, pass by pass, to
// hold the numbering's shortcuts to: every pass scans every RIN twice, and
// every expansion walks every marriage of its chain and counts every chain
// of children before it numbers it. Slow on purpose, and only for tests.

#ifndef TESTS_REFERENCE_NUMBERING_H_
#define TESTS_REFERENCE_NUMBERING_H_

#include <string>

#include "familydb/familydb.h"
#include "numbering/switches.h"
#include "tests/testdb.h"

namespace kintest {

// The descendant phase on `tables`, printing nothing; returns the number of
// passes, which is the number of dots the phase prints.
// REQUIRES: links are in range and every chain as the numbering walks it
// ends.
unsigned reference_descendant_ids(kin::FamilyTables* tables,
                                  const kin::RunOptions& options);

// The tables of `db` as loading leaves them, chain tables included: skip
// marks closed, and with `overwrite_ids` off every ID locked.
kin::FamilyTables loaded_tables(const Database& db, bool overwrite_ids);

// A copy of the individual and marriage tables, with its own chain tables.
kin::FamilyTables copy_tables(const kin::FamilyTables& tables);

// Runs the descendant phase and the reference on copies of `tables`. Empty
// when they leave the same ID field bytes and statuses and print the same
// progress; else the first difference, in words.
std::string compare_descendant_phase(const kin::FamilyTables& tables,
                                     const kin::RunOptions& options);

}  // namespace kintest

#endif  // TESTS_REFERENCE_NUMBERING_H_
