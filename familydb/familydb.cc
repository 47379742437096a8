#include "familydb/familydb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "familydb/coding.h"
#include "familydb/id_changes.h"
#include "familydb/links.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_file.h"
#include "platform/file_read.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_CHANGED[] =
    "\"%s\" changed while the IDs were computed; nothing was written!";
const char MSG_BAD_LINK[] =
    "\"%s\" is damaged: %s %u has %s %u, but \"%s\" holds only %u %s!";
const char MSG_ENDLESS_CHILDREN[] =
    "\"%s\" is damaged: the children of MRIN %u never end, "
    "next_sibling %u of RIN %u leads back into them!";
const char MSG_ENDLESS_MARRIAGES[] =
    "\"%s\" is damaged: the marriages of RIN %u never end, "
    "%s %u of MRIN %u leads back into them!";

// Reads the header of `file` and then records 1 to its count as far as
// they arrive whole, each handed to `decode` with the entry it fills; entry
// 0 stays zero. The records come RECORD_BLOCK at a time, in one read each.
template <typename Entry, typename Decode>
SystemResult read_records(FILE* file, size_t record_size, TableReading* reading,
                          uint16_t* count, std::unique_ptr<Entry[]>* table,
                          Decode decode) {
  *reading = TableReading();
  *count = 0;
  // Unbuffered, so that the header costs one read and each block of records
  // one more, straight into the block: the stream's small buffer would
  // split the file into thousands of reads.
  setvbuf(file, nullptr, _IONBF, 0);
  unsigned char header[INDIV_RECORD_SIZE > MARR_RECORD_SIZE ? INDIV_RECORD_SIZE
                                                            : MARR_RECORD_SIZE];
  size_t got = 0;
  SystemResult read = read_some(file, header, record_size, &got);
  if (read.failed()) return read;
  reading->header_bytes = got;
  memcpy(reading->count_field, header,
         std::min<size_t>(got, COUNT_FIELD_LENGTH));
  const uint16_t records = got == record_size ? header_count(header) : 0;
  reading->count = records;
  // Room for the header's count even when the file holds fewer records, so
  // that a link to a missing record is only beyond the count of the table.
  Entry* entries = new (std::nothrow) Entry[records + 1u]();
  if (entries == nullptr) return system_failure(STEP_MEMORY, 0);
  table->reset(entries);
  std::unique_ptr<unsigned char[]> block(
      new (std::nothrow) unsigned char[std::min<size_t>(records, RECORD_BLOCK) *
                                       record_size]);
  if (block == nullptr) return system_failure(STEP_MEMORY, 0);
  for (unsigned first = 1; first <= records; first += RECORD_BLOCK) {
    unsigned n = std::min<unsigned>(RECORD_BLOCK, records - first + 1);
    read = read_some(file, block.get(), n * record_size, &got);
    if (read.failed()) return read;
    unsigned whole = static_cast<unsigned>(got / record_size);
    for (unsigned i = 0; i < whole; ++i) {
      decode(&block[i * record_size], &entries[first + i]);
    }
    *count = reading->records = static_cast<uint16_t>(first - 1 + whole);
    if (whole < n) break;
  }
  return system_ok();
}

SystemResult read_individual_records(FILE* file, FamilyTables* tables,
                                     TableReading* reading) {
  return read_records(
      file, INDIV_RECORD_SIZE, reading, &tables->individual_count,
      &tables->individuals,
      [](const unsigned char* record, IndividualEntry* e) {
        e->next_sibling = decode_u16(record + NEXT_SIBLING_OFFSET);
        e->first_marriage = decode_u16(record + FIRST_MARRIAGE_OFFSET);
        e->parents_marriage = decode_u16(record + PARENTS_MARRIAGE_OFFSET);
        memcpy(e->id, record + ID_OFFSET, ID_LENGTH);
        e->status = record[RECORD_MARK_OFFSET] == SKIP_MARK ? STATUS_CLOSED
                                                            : STATUS_OPEN;
      });
}

SystemResult read_marriage_records(FILE* file, FamilyTables* tables,
                                   TableReading* reading) {
  return read_records(
      file, MARR_RECORD_SIZE, reading, &tables->marriage_count,
      &tables->marriages, [](const unsigned char* record, MarriageEntry* e) {
        e->husband = decode_u16(record + HUSBAND_OFFSET);
        e->wife = decode_u16(record + WIFE_OFFSET);
        e->first_child = decode_u16(record + FIRST_CHILD_OFFSET);
        e->husband_next = decode_u16(record + HUSBAND_NEXT_OFFSET);
        e->wife_next = decode_u16(record + WIFE_NEXT_OFFSET);
      });
}

bool load_individuals(bool overwrite_ids, FamilyTables* tables, FILE* err) {
  TableReading reading;
  if (!read_database_file(INDIV_NAME, true, tables, &reading,
                          &tables->indiv_file, err)) {
    return false;
  }
  if (!overwrite_ids) lock_existing_ids(tables);
  return true;
}

bool load_marriages(FamilyTables* tables, FILE* err) {
  TableReading reading;
  return read_database_file(MARR_NAME, true, tables, &reading, nullptr, err);
}

void print_bad_link(const char* file, const char* record, unsigned number,
                    RecordField field, unsigned value,
                    const FamilyTables& tables, FILE* err) {
  bool to_individual = links_to_individual(field);
  fprintf(err, MSG_BAD_LINK, file, record, number, record_field_name(field),
          value, to_individual ? INDIV_NAME : MARR_NAME,
          link_limit(tables, field),
          to_individual ? "individuals" : "marriages");
}

// kinmark words every failure to learn about INDIV2.DAT as a read, as
// loading does, and a memory failure as that of the file whose records the
// undo record is indexed by.
void print_store_read_error(int error, const char* name, FILE* err) {
  fprintf(err, MSG_READ, error, name);
}

}  // namespace

uint64_t leading_digit_run(const unsigned char* text) {
  size_t i = 0;
  while (i < ID_LENGTH && !(text[i] >= '0' && text[i] <= '9')) {
    if (text[i] == 0) return 0;
    ++i;
  }
  uint64_t value = 0;
  for (; i < ID_LENGTH && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + static_cast<unsigned>(text[i] - '0');
  }
  return value;
}

uint16_t header_count(const unsigned char* header) {
  char text[COUNT_FIELD_LENGTH + 1];
  memcpy(text, header + 1, COUNT_FIELD_LENGTH - 1);
  text[COUNT_FIELD_LENGTH - 1] = '\0';
  return static_cast<uint16_t>(leading_number(text));
}

int16_t leading_number(const char* text) {
  // Arithmetic modulo 65,536 gives the same low 16 bits whether it wraps at
  // every digit or once at the end.
  return static_cast<int16_t>(static_cast<uint16_t>(
      leading_digit_run(reinterpret_cast<const unsigned char*>(text))));
}

void set_id(unsigned char* id, const char* text) {
  size_t i = 0;
  for (; i < ID_LENGTH && text[i] != '\0'; ++i) {
    id[i] = static_cast<unsigned char>(text[i]);
  }
  for (; i < ID_LENGTH; ++i) id[i] = 0;
}

void id_field_image(const unsigned char* id, unsigned char* field) {
  memset(field, 0, ID_LENGTH);
  memcpy(field, id, id_length(id));
}

void lock_existing_ids(FamilyTables* tables) {
  for (unsigned k = 1; k <= tables->individual_count; ++k) {
    IndividualEntry& e = tables->individuals[k];
    if (e.id[0] != 0) e.status = STATUS_CLOSED;
  }
}

bool read_database_file(const char* name, bool whole, FamilyTables* tables,
                        TableReading* reading, FileIdentity* identity,
                        FILE* err) {
  const bool individuals = strcmp(name, INDIV_NAME) == 0;
  const size_t record_size = individuals ? INDIV_RECORD_SIZE : MARR_RECORD_SIZE;
  DatabaseOpen how;
  how.err = err;
  how.identity = identity;
  ScopedFile file(open_database(name, how));
  if (!file) return false;
  SystemResult read = individuals
                          ? read_individual_records(file.get(), tables, reading)
                          : read_marriage_records(file.get(), tables, reading);
  if (read.step == STEP_MEMORY) {
    fprintf(err, MSG_NO_MEMORY, name);
    return false;
  }
  const bool header_whole = reading->header_bytes == record_size;
  if (read.failed() || (whole && !header_whole)) {
    // A file that ends early sets no error number: read.error is 0 then.
    fprintf(err, header_whole ? MSG_READ : MSG_READ_HEADER, read.error, name);
    return false;
  }
  if (whole && reading->records < reading->count) {
    fprintf(err, MSG_READ, 0, name);
    return false;
  }
  // Only read; a failed close loses nothing.
  return true;
}

bool load_individual_table(bool overwrite_ids, FamilyTables* tables,
                           FILE* err) {
  return load_individuals(overwrite_ids, tables, err);
}

bool load_family_tables(bool overwrite_ids, FamilyTables* tables, FILE* out,
                        FILE* err) {
  if (out != nullptr) fprintf(out, "Reading %s.\n", INDIV_NAME);
  if (!load_individuals(overwrite_ids, tables, err)) return false;
  if (out != nullptr) fprintf(out, "Reading %s.\n", MARR_NAME);
  return load_marriages(tables, err);
}

bool check_family_links(const FamilyTables& t, FILE* err) {
  for (unsigned k = 1; k <= t.individual_count; ++k) {
    for (RecordField field : INDIVIDUAL_LINKS) {
      unsigned value = individual_link(t.individuals[k], field);
      if (link_beyond(t, field, value)) {
        print_bad_link(INDIV_NAME, "RIN", k, field, value, t, err);
        return false;
      }
    }
  }
  for (unsigned k = 1; k <= t.marriage_count; ++k) {
    for (RecordField field : MARRIAGE_LINKS) {
      unsigned value = marriage_link(t.marriages[k], field);
      if (link_beyond(t, field, value)) {
        print_bad_link(MARR_NAME, "MRIN", k, field, value, t, err);
        return false;
      }
    }
  }

  // The loops are found for whole tables, which are indexed like the
  // family tables, and so take the memory message of the file whose
  // records they follow.
  {
    ChainLoops children;
    if (!find_children_loops(t, &children)) {
      fprintf(err, MSG_NO_MEMORY, INDIV_NAME);
      return false;
    }
    for (unsigned k = 1; k <= t.marriage_count; ++k) {
      unsigned entry = loop_entry(children, t.marriages[k].first_child);
      if (entry != 0) {
        fprintf(err, MSG_ENDLESS_CHILDREN, INDIV_NAME, k, entry,
                loop_back(children, entry));
        return false;
      }
    }
  }

  // One result per side: a marriage may lie on one person's chain as the
  // husband's and on another's as the wife's.
  ChainLoops sides[2];
  for (MarriageSide side : {HUSBAND_SIDE, WIFE_SIDE}) {
    if (!find_marriage_loops(t, side, &sides[side])) {
      fprintf(err, MSG_NO_MEMORY, MARR_NAME);
      return false;
    }
  }
  for (unsigned k = 1; k <= t.individual_count; ++k) {
    unsigned first = t.individuals[k].first_marriage;
    if (first == 0) continue;
    MarriageSide side = marriage_side(t, static_cast<uint16_t>(k));
    unsigned entry = loop_entry(sides[side], first);
    if (entry != 0) {
      fprintf(err, MSG_ENDLESS_MARRIAGES, MARR_NAME, k,
              record_field_name(next_marriage_field(side)), entry,
              loop_back(sides[side], entry));
      return false;
    }
  }
  return true;
}

bool same_loaded_file(FILE* file, const FamilyTables& tables) {
  FileIdentity now;
  return file != nullptr && !file_identity(file, &now).failed() &&
         same_unchanged_file(now, tables.indiv_file);
}

bool is_loaded_file(FILE* file, const FamilyTables& tables, FILE* err) {
  if (same_loaded_file(file, tables)) return true;
  fprintf(err, MSG_CHANGED, INDIV_NAME);
  return false;
}

bool store_ids(const FamilyTables& tables,
               const std::vector<std::string>& arguments, FILE* out,
               FILE* err) {
  fprintf(out, "\nWriting %s.\n", INDIV_NAME);
  DatabaseOpen how;
  how.mode = "r+b";
  how.err = err;
  ScopedFile file(open_database(INDIV_NAME, how));
  if (!file || !is_loaded_file(file.get(), tables, err)) return false;
  // Only the fields whose bytes change are written, and what they held goes
  // to the undo file first, read from the file as it is now.
  UndoFile undo;
  undo.writer = TOOL_KINMARK;
  undo.run_tool = TOOL_KINMARK;
  auto image = [&tables](uint16_t rin, unsigned char* field) {
    id_field_image(tables.individuals[rin].id, field);
  };
  const StoreMessages messages = {print_store_read_error, nullptr,
                                  print_no_memory};
  try {
    undo.run_arguments = arguments;
  } catch (const std::bad_alloc&) {
    fprintf(err, MSG_NO_MEMORY, INDIV_NAME);
    return false;
  }
  // Synced already, or put back and synced: the close has nothing to lose.
  return store_id_changes(file.get(), tables.individual_count, image, &undo,
                          messages, err);
}

}  // namespace kin
