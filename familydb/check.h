// The check of a whole database: both files read to their end however
// damaged they are, and every fault found in one pass, each as a finding
// that names its file, record and field. A database of old floppy disks and
// hand repairs may hold many faults; kinmark refuses it at the first, and
// the check lists them all, so that they can be mended in the genealogy
// application at once.
//
// The faults that stop kinmark are found by the very code of its loading
// and its link check (familydb.h, links.h). Findings are small plain values
// handed out as they are found; their words are made only when they are
// printed, so that a database with a fault in every link costs no more
// memory than a sound one.

#ifndef FAMILYDB_CHECK_H_
#define FAMILYDB_CHECK_H_

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "familydb/familydb.h"
#include "familydb/links.h"
#include "familydb/undo_journal.h"
#include "platform/system_result.h"

namespace kin {

// One database file as the check read it.
struct CheckedFile {
  TableReading reading;
  long long length = 0;  // bytes in the file
};

// Both files, read as far as they hold whole records: the counts of the
// tables are the records that arrived, at most the headers' counts; and
// the identity of INDIV2.DAT as it was read, as loading keeps it. Beside
// them, the undo files that a stopped run may have left and how the
// recovery judges them: none unless load_checked_undo_files looked.
struct CheckedDatabase {
  FamilyTables tables;
  CheckedFile indiv;
  CheckedFile marr;
  UndoOnDisk undo;
  UndoJudgement undo_judgement;
};

// Reads INDIV2.DAT and MARR2.DAT from the current directory for the check.
// A header that is not whole, or a file that ends before the records of its
// count, is no failure here: the check reports it. Fails, after writing
// loading's message on `err`, only when a file cannot be opened or read or
// there is no memory for its table.
bool load_checked_database(CheckedDatabase* database, FILE* err = stderr);

// Looks at the undo files and judges them from INDIV2.DAT open as `indiv`
// as the recovery of a stopped run does (judge_undo_files_on_disk), for the
// check to report. Fails after the message where the recovery itself would
// stop: an undo file's name that holds no regular file, a file that cannot
// be read, or a KINUNDO.DAT that the judgement needs and that is damaged.
// REQUIRES: as judge_undo_files_on_disk; the caller holds a lock on `indiv`.
bool load_checked_undo_files(FILE* indiv, CheckedDatabase* database,
                             FILE* err = stderr);

enum FindingKind : unsigned char {
  STOPS_KINMARK,   // kinmark refuses the database
  SURPRISING_IDS,  // kinmark runs, but the IDs it gives will surprise
  WORTH_KNOWING,   // no fault
};

// The file a finding is about: one of the database's, or an undo file that
// a stopped run left, which has no records and no fields.
enum DatabaseFile : unsigned char {
  FILE_INDIV,
  FILE_MARR,
  FILE_UNDO_EARLIER,  // KINUNDO.OLD
  FILE_UNDO_TEMP,     // KINUNDO.TMP
};

// What is wrong, and so the finding's kind and words. Each says which field
// it is found in and what `other` names; `number` is 0 unless said.
enum Fault : unsigned char {
  // Stop kinmark: what its loading and its link check refuse.
  FAULT_HEADER_NOT_WHOLE,   // count; number: the bytes of the file
  FAULT_RECORDS_MISSING,    // count; number: the whole records held
  FAULT_LINK_BEYOND,        // any link; number: the records of the table
                            // it points into
  FAULT_CHILDREN_ENDLESS,   // next_sibling that leads back into a chain
                            // of children; other: the MRIN of the chain
  FAULT_MARRIAGES_ENDLESS,  // husband_next or wife_next that leads back
                            // into a chain of marriages; other: the RIN
                            // whose chain it is

  // Make the IDs surprise.
  FAULT_SIBLING_OUTSIDE_CHILDREN,  // next_sibling of one in no chain
  FAULT_NOT_SPOUSE_OF_FIRST,       // first_marriage that names a marriage
                                   // of which they are neither partner
  FAULT_BOTH_SIDES,                // first_marriage; other: the MRIN of the
                                   // chain where they take the other side
  FAULT_NOT_AMONG_CHILDREN,        // parents_marriage; other: that MRIN
  FAULT_CHILD_OF_OTHER,            // parents_marriage; other: the MRIN whose
                                   // children hold them
  FAULT_CHILD_OF_SEVERAL,          // parents_marriage; other: an MRIN whose
                                   // children hold them, not the one named
  FAULT_OWN_ANCESTOR,              // parents_marriage; other: the parent on
                                   // the loop
  FAULT_NOT_IN_SPOUSE_CHAIN,       // husband or wife; other: that RIN
  FAULT_SPOUSE_AMONG_CHILDREN,     // husband or wife; other: that RIN
  FAULT_HUSBAND_IS_WIFE,           // wife; other: the husband
  FAULT_EMPTY_MARRIAGE,            // husband
  FAULT_SAME_COUPLE,               // wife; other: the first MRIN of the same
                                   // husband and wife
  FAULT_CHAIN_LEADS_ASTRAY,        // husband_next or wife_next; other: the
                                   // RIN whose chain it leads to a marriage
                                   // of which they are neither partner

  // Worth knowing.
  FAULT_BYTES_AFTER_RECORDS,  // count; number: the bytes after the records
  FAULT_KINCLEAR_COUNT,       // count; number: kinclear's count
  FAULT_SHARED_ID,            // id; other: another RIN with the same ID
  // After both files, the undo files that a stopped run left.
  FAULT_RUN_STOPPED,           // KINUNDO.OLD; value: the Recovery that the
                               // next writing run or kinundo makes
  FAULT_UNDO_FILE_UNFINISHED,  // KINUNDO.TMP
};

FindingKind fault_kind(Fault fault);

// For an undo file, the record is 0 and the field FIELD_COUNT, and neither
// is shown.
struct Finding {
  DatabaseFile file;
  RecordField field;
  Fault fault;
  uint16_t record;  // RIN or MRIN; 0 for the header
  uint16_t other;   // the RIN or MRIN that the fault names; 0 for none
  uint32_t value;   // of the field; for the count, kinmark's reading; for an
                    // ID, see the record
  uint64_t number;
};

// What the words of a finding need besides the finding: the database, for
// an ID's text, and the loops of individuals who are their own ancestors.
struct FindingContext {
  const CheckedDatabase* database = nullptr;
  // By RIN: the parent who carries the loop on from there; 0 elsewhere.
  const uint16_t* ancestor_loop = nullptr;
};

// Called with every finding as it is found. The context lasts only for the
// call: a finding's words are made there, or from its numbers alone.
using FindingSink = std::function<void(const Finding&, const FindingContext&)>;

struct CheckSummary {
  unsigned long faults = 0;    // all that stop kinmark or surprise
  unsigned long stopping = 0;  // of those, the ones that stop kinmark
  unsigned long notes = 0;     // worth knowing
};

// Checks the database and hands every finding to `sink`: INDIV2.DAT, then
// MARR2.DAT; in each, the header and then the records in order; in a
// record, the fields in order; then KINUNDO.OLD and KINUNDO.TMP. Time and
// memory are linear in the tables, however many faults there are. Fails, after
// writing the memory message on `err`, only when memory runs out.
bool check_database(const CheckedDatabase& database, const FindingSink& sink,
                    CheckSummary* summary, FILE* err = stderr);

// The parts of a finding as plain values, as a table's columns take them:
// "INDIV2.DAT"; "RIN 7", "MRIN 3" or "header"; the field's name; its value
// ("" for a count that cannot be read; record, field and value are "" for
// an undo file); "stops kinmark", "surprising IDs"
// or "worth knowing"; what is wrong; and "RIN 5", "MRIN 2" or "".
struct FindingFields {
  std::string file;
  std::string record;
  std::string field;
  std::string value;
  std::string kind;
  std::string fault;
  std::string other_record;
};
FindingFields finding_fields(const Finding& finding,
                             const FindingContext& context);

// The lines of findings on their way to `out`. A database with a fault in
// every link has hundreds of thousands of lines to print, so their words
// are written straight into one buffer and go out many lines at a time, as
// text that may hold names (write_text); a piece of a line is never split
// between two writes.
struct FindingLines {
  FILE* out = nullptr;
  // The failure of the first write that did not take all of its bytes; the
  // lines after it are still written.
  SystemResult written = system_ok();
  size_t used = 0;  // bytes of the buffer not yet written
  char buffer[16 * 1024];
};

// One line: "INDIV2.DAT RIN 7 parents_marriage 3: <what is wrong>
// (MRIN 2) [surprising IDs]", or for an undo file "KINUNDO.OLD: <what it
// says> [worth knowing]". A `name` that is not empty, UTF-8, stands after
// the record with two blanks on each side, as a column of the listings
// does: "INDIV2.DAT RIN 7  Anna Weber  parents_marriage 3: ...".
void print_finding(FindingLines* lines, const Finding& finding,
                   const FindingContext& context,
                   std::string_view name = std::string_view());

// The lines not yet written, then "faults: N, of which M stop kinmark", or
// "database consistent" when there is none; a line either way.
void print_check_summary(FindingLines* lines, const CheckSummary& summary);

}  // namespace kin

#endif  // FAMILYDB_CHECK_H_
