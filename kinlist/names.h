// Names beside the RINs, taken from the family's GEDCOM export. The
// database holds no name that these tools may read; the export does, and
// with it the family's links, by which each record is checked against the
// database before its name is shown: a name is given only to the RIN whose
// record in the file has the same parents, the same spouses and a sex that
// fits its marriages, so that a file of another family, of an older state
// of this one, or with other numbers never puts a wrong name beside a RIN.
//
// Which record is which RIN: its RIN line, where every individual of the
// file has one with a number of its own (from 1 to 65,535, as a RIN is);
// else the number in its cross-reference (@I17@, @17@, @P17@: letters,
// then digits and nothing else), where every individual's gives one of its
// own; else the file is refused.
//
// Parents agree where the HUSB and WIFE of the family of the record's first
// FAMC are the husband and wife of the individual's parents' marriage, no
// parents on both sides counting as the same. Spouses agree where the
// partners in the families of its FAMS lines are, as a list, the partners
// in the marriages that name the individual as husband or wife, an
// unknown partner counting as none. The sex agrees unless its SEX line and
// its side in those marriages are both known and differ. A link in the file
// to no record of its kind agrees with nothing; so does an individual of
// the database with a link beyond the end of its file, in its record, its
// parents' marriage or a marriage that names it, as only the database
// check reads such a database.

#ifndef KINLIST_NAMES_H_
#define KINLIST_NAMES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "gedcom/gedcom.h"
#include "kinlist/relation.h"

namespace kin {

enum NameState : uint8_t {
  NAME_ABSENT,    // the file has no record for this RIN: an empty name
  NAME_SHOWN,     // its record agrees with the database
  NAME_WITHHELD,  // its record disagrees: "?"
};

// How the records were matched to RINs.
enum NameMatch : uint8_t { MATCHED_BY_RIN_LINES, MATCHED_BY_XREFS };

struct NameEntry {
  uint32_t begin = 0;  // the name shown, in NameTable::text
  uint32_t size = 0;
  NameState state = NAME_ABSENT;
  Sex sex = SEX_UNKNOWN;  // its SEX line, where the record agrees
};

struct NameTable {
  std::string label;  // the file's name as given
  NameMatch matched_by = MATCHED_BY_RIN_LINES;
  uint32_t file_individuals = 0;
  std::vector<NameEntry> entries;  // by RIN, individual_count + 1 of them
  std::string text;
};

// Reads the GEDCOM file `path` (`charset`, when not empty, overriding its
// header's set) and matches it to `tables`. On failure writes the message
// on `err` and returns false: the file cannot be opened or read, is no
// GEDCOM, gives no RIN to each record, or is refused by match_names.
// Prints nothing else.
bool load_names(const std::string& path, const std::string& charset,
                const FamilyTables& tables, NameTable* names,
                FILE* err = stderr);

// Matches the records of `file` (called `label` in messages) to the RINs of
// `tables`. Refuses, with a message on `err` naming the first RIN that
// disagrees, a file in which fewer than half of the individuals of the
// database that have any link agree: such a file describes another family.
// An individual with a link beyond the end of its file counts neither way,
// so that the check of a database broken throughout still has its names.
bool match_names(const GedcomFile& file, const std::string& label,
                 const FamilyTables& tables, NameTable* names,
                 FILE* err = stderr);

// The line that says where the names come from and how they were matched:
// "names from FAMILY.GED: 2157 individuals, matched by their RIN lines".
void print_names_source(const NameTable& names, FILE* out);

// The name column of `rin`: the name shown, "?" where the records
// disagree, empty where the file has none for it.
std::string name_column(const NameTable& names, unsigned rin);

// The sex by the file's SEX line of `rin`, where its record agrees;
// SEX_UNKNOWN otherwise.
Sex file_sex(const NameTable& names, unsigned rin);

// What a view counts of the names in its rows, for its summary line.
struct NameCounts {
  unsigned shown = 0;
  unsigned withheld = 0;
  unsigned absent = 0;
};
void count_name(const NameTable& names, unsigned rin, NameCounts* counts);

// "names: N shown, M withheld where FAMILY.GED and the database disagree,
// K not in FAMILY.GED"
void print_names_summary(const NameTable& names, const NameCounts& counts,
                         FILE* out);

}  // namespace kin

#endif  // KINLIST_NAMES_H_
