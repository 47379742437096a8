/*
 * Turns the text of a refusal into the file, record, field and value it names, and tells whether a
 * finding points at that same fault.
 */
#include "tests/refusal.h"

#include <cstdio>

namespace kintest {

// The count of values sscanf converts tells the forms apart: on "the children of MRIN 3" the first
// pattern takes "the" as its word, finds no number next and stops at 2 of 5. Each width leaves one
// byte of its buffer for the closing zero. Where no form fits, *named is left alone.
bool parse_refusal(const std::string& message, NamedFault* named) {
  char file[16] = {}, what[16] = {}, field[32] = {};
  unsigned a = 0, b = 0, c = 0;
  int error = 0;
  const char* m = message.c_str();
  if (sscanf(m, "\"%15[^\"]\" is damaged: %15s %u has %31s %u, but", file, what,
             &a, field, &b) == 5) {
    *named = {file, std::string(what) + " " + std::to_string(a), field,
              std::to_string(b), ""};
  } else if (sscanf(m,
                    "\"%15[^\"]\" is damaged: the children of MRIN %u never "
                    "end, next_sibling %u of RIN %u leads",
                    file, &a, &b, &c) == 4) {
    *named = {file, "RIN " + std::to_string(c), "next_sibling",
              std::to_string(b), "MRIN " + std::to_string(a)};
  } else if (sscanf(m,
                    "\"%15[^\"]\" is damaged: the marriages of RIN %u never "
                    "end, %31s %u of MRIN %u leads",
                    file, &a, field, &b, &c) == 5) {
    *named = {file, "MRIN " + std::to_string(c), field, std::to_string(b),
              "RIN " + std::to_string(a)};
  } else if (sscanf(m, "Error #%d trying to read the header of \"%15[^\"]\"",
                    &error, file) == 2 ||
             sscanf(m, "Error #%d trying to read \"%15[^\"]\"", &error, file) ==
                 2) {
    // A header or a record that is not whole: the header's count says so.
    *named = {file, "header", "count", "", ""};
  } else {
    return false;
  }
  return true;
}

// An empty value or other record in `n` matches anything, as after a read error, which names just
// the header's count; file, record and field must be equal.
bool names_fault(const kin::FindingFields& f, const NamedFault& n) {
  return f.file == n.file && f.record == n.record && f.field == n.field &&
         (n.value.empty() || f.value == n.value) &&
         (n.other.empty() || f.other_record == n.other);
}

}  // namespace kintest
