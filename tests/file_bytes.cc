/*
 * Compares and edits whole database files held in strings. A comparison finds the first differing
 * byte, and for files made of records divides its position by the record size to name the record
 * and, through a table of offsets, the field. The ID helpers address their field by RIN instead,
 * to read, replace, count or copy it. Record 0 is the header, so records proper start at 1.
 */
#include "tests/file_bytes.h"

#include <algorithm>
#include <cstdio>

#include "familydb/layout.h"

namespace kintest {

namespace {

// Offsets count from the start of a record, not of the file.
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
  // Reaching the end of the common part means equality only if the lengths agree too: "abc"
  // against "abcd" gives 3, not npos.
  if (i == common && expected.size() == actual.size()) return std::string::npos;
  return i;
}

// The difference that first_difference found at `i`: how the lengths
// differ, or the two bytes, with `place` after the offset.
std::string describe_difference(const std::string& expected,
                                const std::string& actual, size_t i,
                                const char* place) {
  char text[160];
  // Must be tested first: at this position the shorter string has no byte left to print.
  if (i == std::min(expected.size(), actual.size())) {
    snprintf(text, sizeof text, "%zu bytes, expected %zu", actual.size(),
             expected.size());
  } else {
    // Without the casts a negative char would be widened with its sign, and 0xc3 would print as
    // 0xffffffc3.
    snprintf(text, sizeof text, "byte %zu%s: expected 0x%02x, found 0x%02x", i,
             place, static_cast<unsigned char>(expected[i]),
             static_cast<unsigned char>(actual[i]));
  }
  return text;
}

// Splits the position into a record number and an offset within the record: if records were 100
// bytes long, byte 1234 would be offset 34 of record 12. N is deduced from the table passed in, so
// tables of different lengths share this code. When only the lengths differ, the place worked out
// here is not printed.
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
  // The header has a layout of its own, so the field table applies from record 1 on.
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
  // The text ends at the first zero byte, so an ID field that begins with one reads as empty even
  // if other bytes follow; id_field shows those.
  size_t end = id.find('\0');
  return end == std::string::npos ? id : id.substr(0, end);
}

// The file must hold the record: substr throws std::out_of_range when the start lies past the end,
// and returns fewer bytes when the field is cut short.
std::string id_field(const std::string& indiv_bytes, unsigned rin) {
  return indiv_bytes.substr(static_cast<size_t>(kin::id_field_position(rin)),
                            kin::ID_LENGTH);
}

std::string with_id_field(std::string indiv_bytes, unsigned rin,
                          std::string id) {
  // Pads a short ID and cuts a long one, so that the replacement has exactly the field's length
  // and no later byte moves.
  id.resize(kin::ID_LENGTH, '\0');
  indiv_bytes.replace(static_cast<size_t>(kin::id_field_position(rin)),
                      kin::ID_LENGTH, id);
  return indiv_bytes;
}

// Stops at the first record whose ID field does not fit in `a`. `b` should be as long as `a`,
// because compare throws when a field's position lies past the end of `b`.
unsigned changed_fields(const std::string& a, const std::string& b) {
  unsigned n = 0;
  for (unsigned rin = 1;; ++rin) {
    size_t at = static_cast<size_t>(kin::id_field_position(rin));
    if (at + kin::ID_LENGTH > a.size()) return n;
    if (a.compare(at, kin::ID_LENGTH, b, at, kin::ID_LENGTH) != 0) ++n;
  }
}

bool same_outside_ids(const std::string& before, const std::string& after,
                      unsigned count) {
  // Equal lengths also keep after[i] within bounds in the loop below.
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

// Fields that are already equal do not use up the count: if RINs 3, 5 and 9 differ and `fields` is
// 2, then 3 and 5 are taken over and 9 keeps its old ID. With fewer differences than `fields`, the
// end of the file stops the loop.
std::string with_first_changes(std::string before, const std::string& after,
                               unsigned fields) {
  for (unsigned rin = 1; fields > 0; ++rin) {
    const size_t at = static_cast<size_t>(kin::id_field_position(rin));
    if (at + kin::ID_LENGTH > before.size()) break;
    if (before.compare(at, kin::ID_LENGTH, after, at, kin::ID_LENGTH) == 0) {
      continue;
    }
    before.replace(at, kin::ID_LENGTH, after, at, kin::ID_LENGTH);
    --fields;
  }
  return before;
}

}  // namespace kintest
