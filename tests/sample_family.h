#ifndef TESTS_SAMPLE_FAMILY_H_
#define TESTS_SAMPLE_FAMILY_H_

#include "tests/testdb.h"

namespace kintest {

// The family of examples/: Johann (RIN 1) with his parents, grandparents
// and a great-grandparent couple, two wives, eleven children by the first
// and two by the second, a married daughter with a child, a sister's
// family, an uncle's family, and two people no numbering reaches (one of
// them skip-marked), each with an ID typed by hand.
Database sample_family();

}  // namespace kintest

#endif  // TESTS_SAMPLE_FAMILY_H_
