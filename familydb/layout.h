// The record layout of INDIV2.DAT and MARR2.DAT, as far as these tools use it.
// Record k begins at byte k * record size; record 0 is the header, whose
// bytes 0 to 10 hold the record count as decimal text. Every multi-byte
// number is unsigned 16-bit little-endian, at whatever offset it stands.

#ifndef FAMILYDB_LAYOUT_H_
#define FAMILYDB_LAYOUT_H_

#include <cstddef>
#include <cstdint>

namespace kin {

// INDIV2.DAT: one record per individual, RIN k at byte 92k.
constexpr size_t INDIV_RECORD_SIZE = 92;
// MARR2.DAT: one record per marriage, MRIN k at byte 28k.
constexpr size_t MARR_RECORD_SIZE = 28;
// Header bytes 0 to 10: the record count as text.
constexpr size_t COUNT_FIELD_LENGTH = 11;

// Individual record fields.
constexpr size_t RECORD_MARK_OFFSET =
    10;  // SKIP_MARK keeps a person unnumbered
constexpr size_t NEXT_SIBLING_OFFSET =
    74;  // RIN of the next child, 0 for the last
constexpr size_t FIRST_MARRIAGE_OFFSET = 76;  // MRIN of the first own marriage
constexpr size_t PARENTS_MARRIAGE_OFFSET = 78;  // MRIN of the parents' marriage
constexpr size_t ID_OFFSET = 80;                // the ID text, zero-filled
constexpr size_t ID_LENGTH = 10;  // no terminator when all 10 are used
constexpr char SKIP_MARK = 'D';   // compared exactly: 'd' marks nothing

// The links and the ID form one block of 16 bytes, ending 2 bytes before the
// end of the record.
static_assert(NEXT_SIBLING_OFFSET + 2 == FIRST_MARRIAGE_OFFSET, "links adjoin");
static_assert(FIRST_MARRIAGE_OFFSET + 2 == PARENTS_MARRIAGE_OFFSET,
              "links adjoin");
static_assert(PARENTS_MARRIAGE_OFFSET + 2 == ID_OFFSET, "ID follows links");
static_assert(ID_OFFSET + ID_LENGTH + 2 == INDIV_RECORD_SIZE,
              "two unused bytes end the record");

// Marriage record fields.
constexpr size_t HUSBAND_OFFSET = 0;      // RIN of the husband, 0 for none
constexpr size_t WIFE_OFFSET = 2;         // RIN of the wife, 0 for none
constexpr size_t FIRST_CHILD_OFFSET = 4;  // RIN of the first child, 0 for none
constexpr size_t HUSBAND_NEXT_OFFSET =
    23;                                  // MRIN of the husband's next marriage
constexpr size_t WIFE_NEXT_OFFSET = 25;  // MRIN of the wife's next marriage
static_assert(WIFE_NEXT_OFFSET + 2 + 1 == MARR_RECORD_SIZE,
              "one unused byte ends the record");

// The ID field of RIN r is bytes 92r + 80 to 92r + 89. Positions reach
// 92 * 65535 + 90, so they need more than 16 bits.
constexpr long id_field_position(unsigned rin) {
  return static_cast<long>(rin) * static_cast<long>(INDIV_RECORD_SIZE) +
         static_cast<long>(ID_OFFSET);
}

// How far an INDIV2.DAT must reach to hold RIN `rin`: to the end of its ID
// field. The genealogy application may end the file there, without the
// record's last two bytes, which no tool uses.
constexpr long long id_field_end(unsigned rin) {
  return id_field_position(rin) + static_cast<long long>(ID_LENGTH);
}

// The length of the ID in a field: its bytes before the first zero byte,
// at most 10, as the genealogy application reads it.
constexpr size_t id_length(const unsigned char* id) {
  size_t n = 0;
  while (n < ID_LENGTH && id[n] != 0) ++n;
  return n;
}

}  // namespace kin

#endif  // FAMILYDB_LAYOUT_H_
