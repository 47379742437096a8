#include "tests/testdb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "familydb/coding.h"
#include "familydb/layout.h"

namespace kintest {
namespace {

using kin::encode_u16;

// Never zero, never 'D', and different for every position of a file.
unsigned char pattern_byte(size_t position) {
  unsigned char b = static_cast<unsigned char>((position * 37 + 11) % 251 + 1);
  return b == kin::SKIP_MARK ? b + 1 : b;
}

std::string file_with_header(size_t records, size_t record_size,
                             const std::string& count_text) {
  std::string bytes((records + 1) * record_size, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = pattern_byte(i);
  std::string field = count_text.empty() ? count_field(records) : count_text;
  field.resize(kin::COUNT_FIELD_LENGTH, ' ');
  bytes.replace(0, field.size(), field);
  return bytes;
}

}  // namespace

std::string count_field(size_t records) {
  char text[16];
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
  const unsigned char* id = tables.individuals[rin].id;
  return std::string(reinterpret_cast<const char*>(id), kin::id_length(id));
}

std::string id_field(const kin::FamilyTables& tables, unsigned rin) {
  return std::string(reinterpret_cast<const char*>(tables.individuals[rin].id),
                     kin::ID_LENGTH);
}

namespace {

struct FieldName {
  size_t offset;
  size_t length;
  const char* name;
};

const FieldName INDIV_FIELDS[] = {
    {kin::RECORD_MARK_OFFSET, 1, "record mark"},
    {kin::NEXT_SIBLING_OFFSET, 2, "next_sibling"},
    {kin::FIRST_MARRIAGE_OFFSET, 2, "first_marriage"},
    {kin::PARENTS_MARRIAGE_OFFSET, 2, "parents_marriage"},
    {kin::ID_OFFSET, kin::ID_LENGTH, "ID"},
};
const FieldName MARR_FIELDS[] = {
    {kin::HUSBAND_OFFSET, 2, "husband"},
    {kin::WIFE_OFFSET, 2, "wife"},
    {kin::FIRST_CHILD_OFFSET, 2, "first_child"},
    {kin::HUSBAND_NEXT_OFFSET, 2, "husband_next"},
    {kin::WIFE_NEXT_OFFSET, 2, "wife_next"},
};

// The offset of the first byte that both hold and that differs; the
// shorter length when one is the start of the other; npos when they are
// the same.
size_t first_difference(const std::string& expected,
                        const std::string& actual) {
  size_t common = std::min(expected.size(), actual.size());
  size_t i = 0;
  while (i < common && expected[i] == actual[i]) ++i;
  if (i == common && expected.size() == actual.size()) return std::string::npos;
  return i;
}

// The difference that first_difference found at `i`: how the lengths
// differ, or the two bytes, with `place` after the offset.
std::string describe_difference(const std::string& expected,
                                const std::string& actual, size_t i,
                                const char* place) {
  char text[160];
  if (i == std::min(expected.size(), actual.size())) {
    snprintf(text, sizeof text, "%zu bytes, expected %zu", actual.size(),
             expected.size());
  } else {
    snprintf(text, sizeof text, "byte %zu%s: expected 0x%02x, found 0x%02x", i,
             place, static_cast<unsigned char>(expected[i]),
             static_cast<unsigned char>(actual[i]));
  }
  return text;
}

template <size_t N>
std::string file_difference(const std::string& expected,
                            const std::string& actual, size_t record_size,
                            const char* record_name,
                            const FieldName (&fields)[N]) {
  size_t i = first_difference(expected, actual);
  if (i == std::string::npos) return "";
  size_t record = i / record_size;
  size_t offset = i % record_size;
  const char* field = "no field";
  if (record == 0) {
    field = offset < kin::COUNT_FIELD_LENGTH ? "count field" : "header";
  } else {
    for (const FieldName& f : fields) {
      if (offset >= f.offset && offset < f.offset + f.length) field = f.name;
    }
  }
  char place[80];
  snprintf(place, sizeof place, " (%s %zu, %s)", record_name, record, field);
  return describe_difference(expected, actual, i, place);
}

}  // namespace

std::string indiv_difference(const std::string& expected,
                             const std::string& actual) {
  return file_difference(expected, actual, kin::INDIV_RECORD_SIZE, "RIN",
                         INDIV_FIELDS);
}

std::string marr_difference(const std::string& expected,
                            const std::string& actual) {
  return file_difference(expected, actual, kin::MARR_RECORD_SIZE, "MRIN",
                         MARR_FIELDS);
}

std::string bytes_difference(const std::string& expected,
                             const std::string& actual) {
  size_t i = first_difference(expected, actual);
  if (i == std::string::npos) return "";
  return describe_difference(expected, actual, i, "");
}

std::string id_of(const std::string& indiv_bytes, unsigned rin) {
  size_t start = rin * kin::INDIV_RECORD_SIZE + kin::ID_OFFSET;
  if (start + kin::ID_LENGTH > indiv_bytes.size()) return "<no record>";
  std::string id = indiv_bytes.substr(start, kin::ID_LENGTH);
  size_t end = id.find('\0');
  return end == std::string::npos ? id : id.substr(0, end);
}

bool same_outside_ids(const std::string& before, const std::string& after,
                      unsigned count) {
  if (before.size() != after.size()) return false;
  for (size_t i = 0; i < before.size(); ++i) {
    size_t rin = i / kin::INDIV_RECORD_SIZE;
    size_t offset = i % kin::INDIV_RECORD_SIZE;
    bool in_id = rin >= 1 && rin <= count && offset >= kin::ID_OFFSET &&
                 offset < kin::ID_OFFSET + kin::ID_LENGTH;
    if (!in_id && before[i] != after[i]) return false;
  }
  return true;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kintest
