// The record count as kinclear reads it from the header of INDIV2.DAT. It
// differs from loading's reading (header_count) outside the header's usual
// form, and the database check tells the user where they differ, so the rule
// lives here, below both.

#ifndef FAMILYDB_COUNT_FIELD_H_
#define FAMILYDB_COUNT_FIELD_H_

#include <cstdint>

namespace kin {

// The count in the count field `text`: header bytes 0 to 10 followed by a
// zero byte. White space, then at most one sign, then decimal digits; the
// value modulo 65,536, a negative one taken into 0 to 65,535. No number gives
// 0. Looks at no byte beyond the 11th and cannot fail.
uint16_t count_field_value(const char* text);

}  // namespace kin

#endif  // FAMILYDB_COUNT_FIELD_H_
