#include "familydb/count_field.h"

#include <cstddef>

#include "familydb/layout.h"

namespace kin {
namespace {

bool is_white_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

uint16_t count_field_value(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < COUNT_FIELD_LENGTH && is_white_space(p[i])) ++i;
  bool negative = false;
  if (i < COUNT_FIELD_LENGTH && (p[i] == '+' || p[i] == '-')) {
    negative = p[i] == '-';
    ++i;
  }
  // Only the low 16 bits are the count, so wrap-around in 32 bits loses
  // nothing of it.
  uint32_t value = 0;
  while (i < COUNT_FIELD_LENGTH && is_digit(p[i])) {
    value = value * 10 + (p[i] - '0');
    ++i;
  }
  return static_cast<uint16_t>(negative ? 0u - value : value);
}

}  // namespace kin
