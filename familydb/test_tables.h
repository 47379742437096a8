// Family tables built in memory for the unit tests, described the way
// the database files hold them: people with their links, marriages with
// theirs.

#ifndef FAMILYDB_TEST_TABLES_H_
#define FAMILYDB_TEST_TABLES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "familydb/familydb.h"

namespace kin {

struct TestPerson {
  uint16_t first_marriage = 0;
  uint16_t parents_marriage = 0;
  uint16_t next_sibling = 0;
  std::string id;  // put into the field by the ID field rule
  NumberingStatus status = STATUS_OPEN;
};

// people[0] is RIN 1, marriages[0] MRIN 1; entry 0 of each table is zero.
inline FamilyTables make_tables(const std::vector<TestPerson>& people,
                                const std::vector<MarriageEntry>& marriages) {
  FamilyTables tables;
  tables.individual_count = static_cast<uint16_t>(people.size());
  tables.individuals.reset(new IndividualEntry[people.size() + 1]());
  for (size_t i = 0; i < people.size(); ++i) {
    IndividualEntry& entry = tables.individuals[i + 1];
    entry.next_sibling = people[i].next_sibling;
    entry.first_marriage = people[i].first_marriage;
    entry.parents_marriage = people[i].parents_marriage;
    set_id(entry.id, people[i].id.c_str());
    entry.status = people[i].status;
  }
  tables.marriage_count = static_cast<uint16_t>(marriages.size());
  tables.marriages.reset(new MarriageEntry[marriages.size() + 1]());
  for (size_t i = 0; i < marriages.size(); ++i) {
    tables.marriages[i + 1] = marriages[i];
  }
  build_chain_tables(&tables);
  return tables;
}

// The ID of `rin` as a text: its bytes before the first zero byte.
inline std::string id_text(const FamilyTables& tables, unsigned rin) {
  const unsigned char* id = tables.individuals[rin].id;
  return std::string(reinterpret_cast<const char*>(id), id_length(id));
}

// All 10 bytes of the ID field of `rin`.
inline std::string id_field(const FamilyTables& tables, unsigned rin) {
  return std::string(reinterpret_cast<const char*>(tables.individuals[rin].id),
                     ID_LENGTH);
}

}  // namespace kin

#endif  // FAMILYDB_TEST_TABLES_H_
