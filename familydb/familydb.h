// The family tables: both database files read whole into memory, indexed
// directly by RIN and MRIN, with a numbering status per individual.

#ifndef FAMILYDB_FAMILYDB_H_
#define FAMILYDB_FAMILYDB_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "platform/file_identity.h"
#include "platform/system_result.h"

namespace kin {

// The value of the first run of decimal digits among positions 0 to 9 of
// `text`, exactly: at most ten digits, so it always fits. 0 when a zero byte
// comes first or no digit stands there.
// REQUIRES: `text` ends in a zero byte or has at least 10 readable bytes.
uint64_t leading_digit_run(const unsigned char* text);

// The same value as a signed 16-bit number, as the record counts and the
// switches read it: the exact value modulo 65,536.
int16_t leading_number(const char* text);

// The record count of a header as loading reads it: the leading number of
// header bytes 1 to 10, taken unsigned. REQUIRES: 11 readable bytes.
uint16_t header_count(const unsigned char* header);

enum NumberingStatus : uint16_t {
  STATUS_OPEN = 0,         // no ID from this run yet; may receive one
  STATUS_PROVISIONAL = 1,  // took an ID in the current descendant pass
  STATUS_FRONTIER = 2,     // numbered; expanded in the next descendant pass
  STATUS_CLOSED = 3,       // skip-marked, locked, or finished: never changes
};

struct IndividualEntry {
  uint16_t next_sibling;        // RIN of the next child of the same marriage
  uint16_t first_marriage;      // MRIN of the first own marriage
  uint16_t parents_marriage;    // MRIN of the parents' marriage
  unsigned char id[ID_LENGTH];  // zero-filled; no terminator when full
  NumberingStatus status;
};

struct MarriageEntry {
  uint16_t husband;
  uint16_t wife;
  uint16_t first_child;
  uint16_t husband_next;  // the husband's next marriage
  uint16_t wife_next;     // the wife's next marriage
};

// Entry 0 of each table exists only so that a RIN or MRIN indexes its own
// entry; it is zero-filled, and a link of 0 means none and is tested before
// use.
struct FamilyTables {
  uint16_t individual_count = 0;
  std::unique_ptr<IndividualEntry[]> individuals;  // individual_count + 1
  uint16_t marriage_count = 0;
  std::unique_ptr<MarriageEntry[]> marriages;  // marriage_count + 1
  // INDIV2.DAT as loading found it, so that the store writes into the file
  // that was read.
  FileIdentity indiv_file;
};

// The side that an individual takes in their chain of marriages. The
// numbering takes it once, from the first marriage, and follows that side's
// spouse and next link through the whole chain; the link check walks the
// chains the same way, so that what it proves holds for the numbering.
enum MarriageSide : unsigned char { HUSBAND_SIDE = 0, WIFE_SIDE = 1 };

// REQUIRES: `person` has a first marriage, within the tables.
inline MarriageSide marriage_side(const FamilyTables& tables, uint16_t person) {
  const MarriageEntry& first =
      tables.marriages[tables.individuals[person].first_marriage];
  return first.husband == person ? HUSBAND_SIDE : WIFE_SIDE;
}
inline uint16_t spouse_in(const MarriageEntry& marriage, MarriageSide side) {
  return side == HUSBAND_SIDE ? marriage.wife : marriage.husband;
}
inline uint16_t next_marriage(const MarriageEntry& marriage,
                              MarriageSide side) {
  return side == HUSBAND_SIDE ? marriage.husband_next : marriage.wife_next;
}

// Puts `text` into an ID field: its characters up to its end or its 10th,
// then zero bytes.
void set_id(unsigned char* id, const char* text);

// The 10 bytes that the store writes into the ID field of an individual
// whose table entry holds `id`: its bytes up to its first zero byte, then
// zero bytes. Whatever followed a zero byte is not kept.
void id_field_image(const unsigned char* id, unsigned char* field);

// What reading one database file found: loading refuses a file unless both
// its header and every record of its count arrived whole, while the
// database check reports what is missing and goes on.
struct TableReading {
  size_t header_bytes = 0;  // of the header, up to a whole record
  // Header bytes 0 to 10, as far as header_bytes reach; zero bytes after.
  unsigned char count_field[COUNT_FIELD_LENGTH] = {};
  uint16_t count = 0;    // the header's count; 0 unless it is whole
  uint16_t records = 0;  // records 1 to count that arrived whole
};

// Opens the database file `name` (INDIV_NAME or MARR_NAME) and reads it
// into its table of `tables`: the header, then records 1 to its count as
// far as they arrive whole, the table's count being the records that
// arrived; fills *reading, and *identity unless it is null. With `whole`,
// a header or a record of the count that did not arrive whole refuses the
// file, as loading does; without it the file is read as far as it goes, for
// the check. On failure writes loading's message on `err` and returns
// false: a failed open, a read error, no memory for the table, or, with
// `whole`, a file that ends early, which sets no error number.
bool read_database_file(const char* name, bool whole, FamilyTables* tables,
                        TableReading* reading, FileIdentity* identity,
                        FILE* err);

// Progress lines go to `out`, messages to `err`.

// Reads INDIV2.DAT and MARR2.DAT from the current directory, printing a
// progress line for each on `out` unless it is null. With `overwrite_ids` off
// every individual with an ID is locked (STATUS_CLOSED). On failure writes the
// message and returns false; nothing has been written to either file.
bool load_family_tables(bool overwrite_ids, FamilyTables* tables,
                        FILE* out = stdout, FILE* err = stderr);

// Locks every individual that holds an ID (STATUS_CLOSED), as loading does
// with overwrite_ids off.
void lock_existing_ids(FamilyTables* tables);

// Reads the individual table alone from INDIV2.DAT, as loading does but
// without its progress line: for tools that only look at the IDs.
bool load_individual_table(bool overwrite_ids, FamilyTables* tables,
                           FILE* err = stderr);

// Checks that every link of records 1 to count is 0 or within the table it
// points into, and that every chain of children and every marriage chain as
// the descendant numbering walks it ends. On the first fault writes a message
// naming the record, the field and the value, and returns false.
bool check_family_links(const FamilyTables& tables, FILE* err = stderr);

// True when `file` is open on the INDIV2.DAT that the tables were loaded
// from, and that file still has the length and the change time it had
// then; prints nothing.
bool same_loaded_file(FILE* file, const FamilyTables& tables);

// The same, but otherwise writes the message that nothing was written and
// returns false.
bool is_loaded_file(FILE* file, const FamilyTables& tables, FILE* err = stderr);

// Writes the ID of every individual whose ID field changes into INDIV2.DAT,
// after saving what those fields held in KINUNDO.DAT with the run's
// `arguments` (kinmark's, its name left out), and syncs and closes the file.
// A store that changes no field writes neither file. On failure writes the
// message and returns false; INDIV2.DAT and KINUNDO.DAT are as they were,
// unless the message says to run kinundo because written fields could not
// be put back. The file must still be the one loaded (is_loaded_file), or
// nothing is written.
bool store_ids(const FamilyTables& tables,
               const std::vector<std::string>& arguments, FILE* out = stdout,
               FILE* err = stderr);

}  // namespace kin

#endif  // FAMILYDB_FAMILYDB_H_
