/*
 * Runs count_field_value over a table of header fields and compares the counts, covering white
 * space, signs, wrap-around and the end of the field.
 */
#include "familydb/count_field.h"

#include <gtest/gtest.h>

#include <string>

#include "familydb/layout.h"

namespace kin {
namespace {

struct CountCase {
  const char* what;
  std::string field;  // header bytes 0 to 10, then the byte that follows them
  uint16_t count;
};

// Header bytes 0 to 10 as given, blanks after them, and a zero byte after
// the 11th.
std::string count_field(const std::string& text) {
  std::string field = text;
  // Cuts as well as pads: text beyond the 11th byte would be lost, so the case with a digit in
  // byte 11 spells out its field instead of calling this.
  field.resize(COUNT_FIELD_LENGTH, ' ');
  return field + '\0';
}

TEST(CountFieldValueTest, ReadsDecimalAfterWhiteSpace) {
  // Wrapped values are remainders modulo 65,536: 70000 - 65536 = 4464, and -5 becomes 65536 - 5 =
  // 65531. Two literals are split after their escape, since the digits that follow would otherwise
  // be read as part of it. The one with a zero byte also passes its length, or the string would
  // end there.
  const CountCase cases[] = {
      {"the usual header", count_field(" 42"), 42},
      {"digits through byte 10", count_field(" 0000000042"), 42},
      {"tab, carriage return, line feed", count_field("\t\r\n7"), 7},
      {"vertical tab and form feed are white space too", count_field("\v\f9"),
       9},
      {"a digit in byte 0 counts", count_field("12"), 12},
      {"digits in all 11 bytes, modulo 65,536", count_field("12345678901"),
       7221},
      {"a plus sign", count_field(" +42"), 42},
      {"a minus sign wraps into 0 to 65,535", count_field(" -5"), 65531},
      {"minus one", count_field(" -1"), 65535},
      {"minus zero", count_field(" -0"), 0},
      {"a negative multiple of 65,536", count_field(" -65536"), 0},
      {"the largest count", count_field(" 65535"), 65535},
      {"65,536 wraps to 0", count_field(" 65536"), 0},
      {"70,000 wraps", count_field(" 70000"), 4464},
      {"a letter before the digits", count_field(" x12"), 0},
      {"a blank after the sign", count_field(" + 5"), 0},
      {"a second sign", count_field(" +-5"), 0},
      {"a zero byte is not white space",
       count_field(std::string("\0"
                               "12",
                               3)),
       0},
      {"a byte from 128 up is not white space",
       count_field("\xa0"
                   "5"),
       0},
      {"eleven blanks", count_field(""), 0},
      {"only the first run of digits", count_field(" 12 34"), 12},
      {"a digit in byte 11 does not count",
       " 0000000042"
       "7",
       42},
  };
  for (const CountCase& c : cases) {
    // The pointer leads to the whole field even when it holds a zero byte early on.
    EXPECT_EQ(count_field_value(c.field.c_str()), c.count) << c.what;
  }
}

}  // namespace
}  // namespace kin
