// What a message of kinmark's refusing a damaged database names, for tests
// and fuzz targets that hold the database check to kinmark: the check must
// list that very fault among those that stop kinmark.

#ifndef TESTS_REFUSAL_H_
#define TESTS_REFUSAL_H_

#include <string>

#include "familydb/check.h"

namespace kintest {

// A finding's file, record and field, and its value and other record where
// the message gives them (else empty).
struct NamedFault {
  std::string file, record, field, value, other;
};

// Reads kinmark's message of a failed load or link check; false for any
// other message.
bool parse_refusal(const std::string& message, NamedFault* named);

// True when `finding` is the fault that `named` names.
bool names_fault(const kin::FindingFields& finding, const NamedFault& named);

}  // namespace kintest

#endif  // TESTS_REFUSAL_H_
