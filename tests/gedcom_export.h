// GEDCOM files of described families, as the genealogy application would
// export them, drawn up record by record so that a test can change them
// before they are written out: what a file of an older state, of other
// numbers or of another family holds. For the tests of the names and for
// the benchmark, which needs a GEDCOM file of each family it times.

#ifndef TESTS_GEDCOM_EXPORT_H_
#define TESTS_GEDCOM_EXPORT_H_

#include <string>
#include <vector>

#include "tests/testdb.h"

namespace kintest {

// Cross-references without their @s; an empty one is no line.
struct ExportPerson {
  std::string xref;
  std::string rin;  // the RIN line's value; no line when empty
  std::string name;
  std::string sex;  // no line when empty
  std::string famc;
  std::vector<std::string> fams;
};
struct ExportFamily {
  std::string xref;
  std::string husband, wife;
  std::vector<std::string> children;
};
struct GedcomExport {
  std::vector<ExportPerson> people;  // people[0] is RIN 1 as exported
  std::vector<ExportFamily> families;
};

// The export of `db`: @I<RIN>@ and @F<MRIN>@, a RIN line each, the name
// "Given<RIN> /Family/", the sex where a marriage shows it, each person's
// families in the order of its chain and each family's children in theirs.
// REQUIRES: every chain of `db` ends.
GedcomExport export_gedcom(const Database& db);

// The file: a header naming ASCII, the records, CR LF line ends.
std::string gedcom_text(const GedcomExport& file);

}  // namespace kintest

#endif  // TESTS_GEDCOM_EXPORT_H_
