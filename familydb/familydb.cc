#include "familydb/familydb.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "familydb/coding.h"
#include "familydb/id_changes.h"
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

// Reads the header of the database file `name` and then records 1 to its
// count, each handed to `decode` with the entry it fills; entry 0 stays
// zero. The table is in place, with its count, before the first record is
// read. The records come RECORD_BLOCK at a time, in one read each. Unless
// `identity` is null, it receives the file's identity.
template <typename Entry, typename Decode>
bool load_table(const char* name, size_t record_size, FILE* err,
                FileIdentity* identity, uint16_t* count,
                std::unique_ptr<Entry[]>* table, Decode decode) {
  ScopedFile file(open_database(name, "rb", err, identity));
  if (!file) return false;
  // Unbuffered, so that the header costs one read and each block of records
  // one more, straight into the block: the stream's small buffer would
  // split the file into thousands of reads.
  setvbuf(file.get(), nullptr, _IONBF, 0);
  unsigned char record[INDIV_RECORD_SIZE > MARR_RECORD_SIZE ? INDIV_RECORD_SIZE
                                                            : MARR_RECORD_SIZE];
  SystemResult read = read_fully(file.get(), record, record_size);
  if (read.failed()) {
    fprintf(err, MSG_READ_HEADER, read.error, name);
    return false;
  }
  uint16_t records = header_count(record);
  Entry* entries = new (std::nothrow) Entry[records + 1u]();
  if (entries == nullptr) {
    fprintf(err, MSG_NO_MEMORY, name);
    return false;
  }
  table->reset(entries);
  *count = records;
  std::vector<unsigned char> block;
  try {
    block.resize(std::min<size_t>(records, RECORD_BLOCK) * record_size);
  } catch (const std::bad_alloc&) {
    fprintf(err, MSG_NO_MEMORY, name);
    return false;
  }
  for (unsigned first = 1; first <= records; first += RECORD_BLOCK) {
    unsigned n = std::min<unsigned>(RECORD_BLOCK, records - first + 1);
    read = read_fully(file.get(), block.data(), n * record_size);
    if (read.failed()) {
      fprintf(err, MSG_READ, read.error, name);
      return false;
    }
    for (unsigned i = 0; i < n; ++i) {
      decode(&block[i * record_size], &entries[first + i]);
    }
  }
  // Only read; a failed close loses nothing.
  return true;
}

bool load_individuals(bool overwrite_ids, FamilyTables* tables, FILE* err) {
  bool loaded = load_table(
      INDIV_NAME, INDIV_RECORD_SIZE, err, &tables->indiv_file,
      &tables->individual_count, &tables->individuals,
      [](const unsigned char* record, IndividualEntry* e) {
        e->next_sibling = decode_u16(record + NEXT_SIBLING_OFFSET);
        e->first_marriage = decode_u16(record + FIRST_MARRIAGE_OFFSET);
        e->parents_marriage = decode_u16(record + PARENTS_MARRIAGE_OFFSET);
        memcpy(e->id, record + ID_OFFSET, ID_LENGTH);
        e->status = record[RECORD_MARK_OFFSET] == SKIP_MARK ? STATUS_CLOSED
                                                            : STATUS_OPEN;
      });
  if (!loaded) return false;
  if (!overwrite_ids) lock_existing_ids(tables);
  return true;
}

bool load_marriages(FamilyTables* tables, FILE* err) {
  return load_table(
      MARR_NAME, MARR_RECORD_SIZE, err, nullptr, &tables->marriage_count,
      &tables->marriages, [](const unsigned char* record, MarriageEntry* e) {
        e->husband = decode_u16(record + HUSBAND_OFFSET);
        e->wife = decode_u16(record + WIFE_OFFSET);
        e->first_child = decode_u16(record + FIRST_CHILD_OFFSET);
        e->husband_next = decode_u16(record + HUSBAND_NEXT_OFFSET);
        e->wife_next = decode_u16(record + WIFE_NEXT_OFFSET);
      });
}

// One link field of one record, checked against the table it points into.
bool link_in_range(const char* file, const char* record, unsigned number,
                   const char* field, unsigned value, bool to_individual,
                   const FamilyTables& tables, FILE* err) {
  unsigned limit =
      to_individual ? tables.individual_count : tables.marriage_count;
  if (value <= limit) return true;
  fprintf(err, MSG_BAD_LINK, file, record, number, field, value,
          to_individual ? INDIV_NAME : MARR_NAME, limit,
          to_individual ? "individuals" : "marriages");
  return false;
}

// Chains as the numbering walks them are paths in a graph where every node
// has at most one successor, so each node needs looking at only once: a node
// from which the walk is known to end is marked, and a walk that meets a
// node of its own path has found a loop. This keeps the check linear in the
// tables however the chains share their tails.
enum ChainMark : unsigned char { UNSEEN = 0, ON_PATH = 1, ENDS = 2 };

// Follows `next` from `start`. Returns 0 when the chain ends; otherwise the
// node whose link leads back into the path, with that link in *looping_to.
template <typename Next>
unsigned find_loop(unsigned start, std::vector<unsigned char>* marks, Next next,
                   unsigned* looping_to) {
  unsigned node = start;
  unsigned last = 0;
  while (node != 0 && (*marks)[node] == UNSEEN) {
    (*marks)[node] = ON_PATH;
    last = node;
    node = next(node);
  }
  if (node != 0 && (*marks)[node] == ON_PATH) {
    *looping_to = node;
    return last;
  }
  for (node = start; node != 0 && (*marks)[node] == ON_PATH;
       node = next(node)) {
    (*marks)[node] = ENDS;
  }
  return 0;
}

// kinmark words every failure to learn about INDIV2.DAT as a read, as
// loading does, and a memory failure as that of the file whose records the
// undo record is indexed by.
void store_length_failed(FILE* err, int error) {
  fprintf(err, MSG_READ, error, INDIV_NAME);
}
void store_no_memory(FILE* err) { fprintf(err, MSG_NO_MEMORY, INDIV_NAME); }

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

size_t id_length(const unsigned char* id) {
  size_t n = 0;
  while (n < ID_LENGTH && id[n] != 0) ++n;
  return n;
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
    const IndividualEntry& e = t.individuals[k];
    if (!link_in_range(INDIV_NAME, "RIN", k, "next_sibling", e.next_sibling,
                       true, t, err) ||
        !link_in_range(INDIV_NAME, "RIN", k, "first_marriage", e.first_marriage,
                       false, t, err) ||
        !link_in_range(INDIV_NAME, "RIN", k, "parents_marriage",
                       e.parents_marriage, false, t, err)) {
      return false;
    }
  }
  for (unsigned k = 1; k <= t.marriage_count; ++k) {
    const MarriageEntry& m = t.marriages[k];
    if (!link_in_range(MARR_NAME, "MRIN", k, "husband", m.husband, true, t,
                       err) ||
        !link_in_range(MARR_NAME, "MRIN", k, "wife", m.wife, true, t, err) ||
        !link_in_range(MARR_NAME, "MRIN", k, "first_child", m.first_child, true,
                       t, err) ||
        !link_in_range(MARR_NAME, "MRIN", k, "husband_next", m.husband_next,
                       false, t, err) ||
        !link_in_range(MARR_NAME, "MRIN", k, "wife_next", m.wife_next, false, t,
                       err)) {
      return false;
    }
  }

  unsigned looping_to = 0;
  // The marks are indexed like the tables, and so take the memory message
  // of the file whose records they mark.
  std::vector<unsigned char> sibling_marks;
  std::vector<unsigned char> side_marks[2];
  const char* marking = INDIV_NAME;
  try {
    sibling_marks.assign(t.individual_count + 1u, UNSEEN);
    marking = MARR_NAME;
    for (std::vector<unsigned char>& marks : side_marks) {
      marks.assign(t.marriage_count + 1u, UNSEEN);
    }
  } catch (const std::bad_alloc&) {
    fprintf(err, MSG_NO_MEMORY, marking);
    return false;
  }
  auto next_sibling = [&t](unsigned r) {
    return t.individuals[r].next_sibling;
  };
  for (unsigned k = 1; k <= t.marriage_count; ++k) {
    unsigned from = find_loop(t.marriages[k].first_child, &sibling_marks,
                              next_sibling, &looping_to);
    if (from != 0) {
      fprintf(err, MSG_ENDLESS_CHILDREN, INDIV_NAME, k, looping_to, from);
      return false;
    }
  }

  // One set of marks per side (side_marks): a marriage may lie on one
  // person's chain as the husband's and on another's as the wife's.
  for (unsigned k = 1; k <= t.individual_count; ++k) {
    unsigned first = t.individuals[k].first_marriage;
    if (first == 0) continue;
    MarriageSide side = marriage_side(t, static_cast<uint16_t>(k));
    unsigned from = find_loop(
        first, &side_marks[side],
        [&t, side](unsigned m) { return next_marriage(t.marriages[m], side); },
        &looping_to);
    if (from != 0) {
      fprintf(err, MSG_ENDLESS_MARRIAGES, MARR_NAME, k,
              side == HUSBAND_SIDE ? "husband_next" : "wife_next", looping_to,
              from);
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
  ScopedFile file(open_database(INDIV_NAME, "r+b", err));
  if (!file || !is_loaded_file(file.get(), tables, err)) return false;
  // Only the fields whose bytes change are written, and what they held goes
  // to the undo file first, read from the file as it is now.
  UndoFile undo;
  undo.writer = TOOL_KINMARK;
  undo.run_tool = TOOL_KINMARK;
  auto image = [&tables](uint16_t rin, unsigned char* field) {
    id_field_image(tables.individuals[rin].id, field);
  };
  const StoreMessages messages = {store_length_failed, nullptr,
                                  store_no_memory};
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
