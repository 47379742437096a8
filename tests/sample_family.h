// The families that tests of every kind share, each written out once: the
// sample database of examples/ and the worked examples of the numbering.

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

// The worked example of the descendant numbering: B (RIN 1) with two wives,
// three children, a married daughter with a child, his parents F (RIN 8) and
// M (RIN 7), his sister S, and F's second wife W3 with their child. Every
// individual has an ID of its own ("was1" to "was13").
Database worked_example();

// The pedigree collapse of the ancestor numbering: X (RIN 6) is both the
// father of the base's paternal grandfather FF (RIN 4) and the father of the
// base's mother M (RIN 3). Nobody has a marriage of their own; IDs "old1" to
// "old8"; FF has the record mark `grandfather_mark`.
Database pedigree_collapse(char grandfather_mark = ' ');

}  // namespace kintest

#endif  // TESTS_SAMPLE_FAMILY_H_
