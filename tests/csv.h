// The CSV that kinlist writes, read back into its records, for tests that
// check the listing field by field rather than byte for byte.

#ifndef TESTS_CSV_H_
#define TESTS_CSV_H_

#include <string>
#include <vector>

namespace kintest {

// The records of RFC 4180 CSV whose lines end in CR LF; fields in quotes
// hold their quotes doubled. False when the last line has no CR LF; that
// line is then left out of `records`.
bool parse_csv(const std::string& text,
               std::vector<std::vector<std::string>>* records);

}  // namespace kintest

#endif  // TESTS_CSV_H_
