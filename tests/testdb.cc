/*
 * Turns one Database description into either the bytes of the two database files or the in-memory
 * family tables. The vectors count from 0 but records from 1, so element k goes to record or entry
 * k + 1; slot 0 is the header in a file and an entry without data in the tables. The file builders
 * first fill the whole buffer with a position pattern, header included, and then overwrite just
 * the fields that the description fixes.
 */
#include "tests/testdb.h"

#include <cstdio>

#include "familydb/coding.h"
#include "familydb/layout.h"

namespace kintest {
namespace {

using kin::encode_u16;

// Never zero, never 'D', and different for every position of a file.
unsigned char pattern_byte(size_t position) {
  // The sum lies in 1 to 251. Position 49 gives 1824 % 251 + 1 = 68, which is 'D', and is moved on
  // to 69.
  unsigned char b = static_cast<unsigned char>((position * 37 + 11) % 251 + 1);
  return b == kin::SKIP_MARK ? b + 1 : b;
}

std::string file_with_header(size_t records, size_t record_size,
                             const std::string& count_text) {
  // One record more than asked for, for the header: 13 records of 92 bytes make 14 * 92 = 1288
  // bytes.
  std::string bytes((records + 1) * record_size, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = pattern_byte(i);
  std::string field = count_text.empty() ? count_field(records) : count_text;
  // A short text is padded and a long one cut, so that exactly the count field is replaced and the
  // rest of the header keeps its pattern.
  field.resize(kin::COUNT_FIELD_LENGTH, ' ');
  bytes.replace(0, field.size(), field);
  return bytes;
}

}  // namespace

Database couple_with_children(unsigned more) {
  Database db;
  db.people.resize(4 + more);
  db.people[0].first_marriage = 1;
  db.people[1].first_marriage = 1;
  db.people[2].parents_marriage = 1;
  // RIN 4 keeps next_sibling 0, which ends the chain of children that first_child starts at RIN 3.
  db.people[2].next_sibling = 4;
  db.people[3].parents_marriage = 1;
  Marriage m;
  m.husband = 1;
  m.wife = 2;
  m.first_child = 3;
  db.marriages.push_back(m);
  return db;
}

Database links_beyond_every_file(Database db) {
  for (size_t i = 0; i < db.people.size(); ++i) {
    // Record 3 gets 60,003 in each of its links. This needs at most 5,535 records: the last of
    // them gets 65,535, the largest value that 16 bits hold.
    const uint16_t beyond = static_cast<uint16_t>(60001 + i);
    db.people[i].next_sibling = beyond;
    db.people[i].first_marriage = beyond;
    db.people[i].parents_marriage = beyond;
  }
  for (size_t i = 0; i < db.marriages.size(); ++i) {
    const uint16_t beyond = static_cast<uint16_t>(60001 + i);
    db.marriages[i] = {beyond, beyond, beyond, beyond, beyond};
  }
  return db;
}

std::string count_field(size_t records) {
  char text[16];
  // 13 becomes nine blanks and "13", 11 bytes in all.
  snprintf(text, sizeof text, " %10zu", records);
  return text;
}

std::string indiv_file(const Database& db) {
  std::string bytes = file_with_header(db.people.size(), kin::INDIV_RECORD_SIZE,
                                       db.indiv_count_field);
  for (size_t k = 0; k < db.people.size(); ++k) {
    const Person& p = db.people[k];
    unsigned char* r = reinterpret_cast<unsigned char*>(
        &bytes[(k + 1) * kin::INDIV_RECORD_SIZE]);
    r[kin::RECORD_MARK_OFFSET] = static_cast<unsigned char>(p.mark);
    encode_u16(r + kin::NEXT_SIBLING_OFFSET, p.next_sibling);
    encode_u16(r + kin::FIRST_MARRIAGE_OFFSET, p.first_marriage);
    encode_u16(r + kin::PARENTS_MARRIAGE_OFFSET, p.parents_marriage);
    // Covers the whole field: zeros replace the pattern after a short ID, and bytes past ID_LENGTH
    // are dropped.
    for (size_t i = 0; i < kin::ID_LENGTH; ++i) {
      r[kin::ID_OFFSET + i] =
          i < p.id.size() ? static_cast<unsigned char>(p.id[i]) : 0;
    }
  }
  return bytes;
}

std::string marr_file(const Database& db) {
  std::string bytes = file_with_header(
      db.marriages.size(), kin::MARR_RECORD_SIZE, db.marr_count_field);
  for (size_t k = 0; k < db.marriages.size(); ++k) {
    const Marriage& m = db.marriages[k];
    unsigned char* r = reinterpret_cast<unsigned char*>(
        &bytes[(k + 1) * kin::MARR_RECORD_SIZE]);
    encode_u16(r + kin::HUSBAND_OFFSET, m.husband);
    encode_u16(r + kin::WIFE_OFFSET, m.wife);
    encode_u16(r + kin::FIRST_CHILD_OFFSET, m.first_child);
    encode_u16(r + kin::HUSBAND_NEXT_OFFSET, m.husband_next);
    encode_u16(r + kin::WIFE_NEXT_OFFSET, m.wife_next);
  }
  return bytes;
}

kin::FamilyTables make_tables(const Database& db) {
  kin::FamilyTables tables;
  tables.individual_count = static_cast<uint16_t>(db.people.size());
  // The final () value-initialises the array, so that entry 0, which the loop skips, is not left
  // indeterminate.
  tables.individuals.reset(new kin::IndividualEntry[db.people.size() + 1]());
  for (size_t k = 0; k < db.people.size(); ++k) {
    const Person& p = db.people[k];
    kin::IndividualEntry& e = tables.individuals[k + 1];
    e.next_sibling = p.next_sibling;
    e.first_marriage = p.first_marriage;
    e.parents_marriage = p.parents_marriage;
    for (size_t i = 0; i < kin::ID_LENGTH; ++i) {
      e.id[i] = i < p.id.size() ? static_cast<unsigned char>(p.id[i]) : 0;
    }
    // The mark wins over the described status.
    e.status = p.mark == kin::SKIP_MARK ? kin::STATUS_CLOSED : p.status;
  }
  tables.marriage_count = static_cast<uint16_t>(db.marriages.size());
  tables.marriages.reset(new kin::MarriageEntry[db.marriages.size() + 1]());
  for (size_t k = 0; k < db.marriages.size(); ++k) {
    const Marriage& m = db.marriages[k];
    tables.marriages[k + 1] = kin::MarriageEntry{
        m.husband, m.wife, m.first_child, m.husband_next, m.wife_next};
  }
  return tables;
}

std::string id_text(const kin::FamilyTables& tables, unsigned rin) {
  // Not range-checked: `rin` must not exceed individual_count.
  const unsigned char* id = tables.individuals[rin].id;
  return std::string(reinterpret_cast<const char*>(id), kin::id_length(id));
}

std::string id_field(const kin::FamilyTables& tables, unsigned rin) {
  return std::string(reinterpret_cast<const char*>(tables.individuals[rin].id),
                     kin::ID_LENGTH);
}

void ScratchDir::write_database(const Database& db) const {
  write_file(file("INDIV2.DAT"), indiv_file(db));
  write_file(file("MARR2.DAT"), marr_file(db));
}

}  // namespace kintest
