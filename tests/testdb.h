// Builds database files, and the family tables of unit tests, from one
// readable description. Tests describe a family the way a genealogist would
// draw it up: people with their links, marriages with theirs. Pure: runs no
// process, so that unit tests can link it; the tools are run by run_tool.h.

#ifndef TESTS_TESTDB_H_
#define TESTS_TESTDB_H_

#include <cstdint>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "tests/file_bytes.h"
#include "tests/scratch_dir.h"

namespace kintest {

struct Person {
  uint16_t first_marriage = 0;
  uint16_t parents_marriage = 0;
  uint16_t next_sibling = 0;
  std::string id;   // its first 10 bytes, zero-filled; may hold zero bytes
  char mark = ' ';  // record byte 10; 'D' is the skip mark
  // In-memory tables only (make_tables): the numbering status. A skip mark
  // closes the entry whatever this says, as loading does.
  kin::NumberingStatus status = kin::STATUS_OPEN;
};

struct Marriage {
  uint16_t husband = 0;
  uint16_t wife = 0;
  uint16_t first_child = 0;
  uint16_t husband_next = 0;
  uint16_t wife_next = 0;
};

struct Database {
  std::vector<Person> people;       // people[0] is RIN 1
  std::vector<Marriage> marriages;  // marriages[0] is MRIN 1
  // Header bytes 0 to 10 as given, padded with blanks; empty means a blank
  // and the number of records, right-aligned in bytes 1 to 10.
  std::string indiv_count_field;
  std::string marr_count_field;
};

// A couple, RIN 1 and 2, married in MRIN 1, with two children, RIN 3 and 4;
// and `more` individuals after them with no links: the smallest family
// that uses every link of an individual, for tests of the database check
// to break one at a time.
Database couple_with_children(unsigned more = 0);

// `db` with every link of every record beyond the end of the file it
// points into: 60,000 and the record's number, so that each finding of the
// check shows whose link it is.
Database links_beyond_every_file(Database db);

// The count field that the genealogy application writes for `records`
// records: a blank and the number right-aligned in bytes 1 to 10.
std::string count_field(size_t records);

// The bytes of INDIV2.DAT and MARR2.DAT. Every byte that the description
// does not fix holds a non-zero pattern that depends on its position, so
// that a stray write shows.
std::string indiv_file(const Database& db);
std::string marr_file(const Database& db);

// The family tables that loading `db` with overwrite_ids on would give,
// each person's status as described.
kin::FamilyTables make_tables(const Database& db);

// The ID of `rin` in the tables as a text: its bytes before the first zero
// byte; and all 10 bytes of its field.
std::string id_text(const kin::FamilyTables& tables, unsigned rin);
std::string id_field(const kin::FamilyTables& tables, unsigned rin);

// A scratch directory (scratch_dir.h) in which tests put the files of a
// description.
class ScratchDir : public TempDir {
 public:
  // Writes INDIV2.DAT and MARR2.DAT of `db`.
  void write_database(const Database& db) const;
  std::string indiv() const { return read_file(file("INDIV2.DAT")); }
  std::string marr() const { return read_file(file("MARR2.DAT")); }
};

}  // namespace kintest

#endif  // TESTS_TESTDB_H_
