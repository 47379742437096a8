// The ID fields that a run changes, found from the records as the file
// holds them, and written in place: one positioned write per changed field,
// with the stop signals held until the file is synced.

#ifndef FAMILYDB_ID_CHANGES_H_
#define FAMILYDB_ID_CHANGES_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "familydb/layout.h"
#include "familydb/undo_file.h"

namespace kin {

// Records taken by one read: few large reads instead of one per record.
constexpr unsigned RECORD_BLOCK = 2048;

// Reads records `first` to `first + n - 1` of an INDIV2.DAT into `buffer`
// (n records of INDIV_RECORD_SIZE bytes) in one read. The last record may
// end after its ID field; its missing bytes read as zero bytes. False when
// less is there, with the error number in *error (0 when the file simply
// ends early).
bool read_record_block(FILE* file, unsigned first, unsigned n,
                       unsigned char* buffer, int* error);

// The bytes of `file`, or -1 with the error number in *error.
long long file_length(FILE* file, int* error);

// Adds RIN `rin` to `changes` when `new_id` differs from the ID field of
// `record`, the whole record as the file holds it.
void note_id_change(uint16_t rin, const unsigned char* record,
                    const unsigned char* new_id,
                    std::vector<UndoEntry>* changes);

// Reads records 1 to `count` and notes the change of each; new_id(rin,
// field) puts into `field` the 10 bytes that the ID field is to hold. False
// when a read fails, as read_record_block says.
template <typename NewId>
bool collect_id_changes(FILE* file, unsigned count, NewId new_id,
                        std::vector<UndoEntry>* changes, int* error) {
  std::vector<unsigned char> block(std::min<unsigned>(count, RECORD_BLOCK) *
                                   INDIV_RECORD_SIZE);
  for (unsigned first = 1; first <= count; first += RECORD_BLOCK) {
    unsigned n = std::min(RECORD_BLOCK, count - first + 1);
    if (!read_record_block(file, first, n, block.data(), error)) return false;
    for (unsigned i = 0; i < n; ++i) {
      uint16_t rin = static_cast<uint16_t>(first + i);
      unsigned char field[ID_LENGTH];
      new_id(rin, field);
      note_id_change(rin, &block[i * INDIV_RECORD_SIZE], field, changes);
    }
  }
  return true;
}

struct IdWriteFailure {
  int error = 0;      // the error number of the failed write or sync
  uint16_t rin = 0;   // the RIN whose write failed; for a failed sync, the
                      // last one written, 0 when none was
  bool sync = false;  // the writes went through, the sync failed
};

// Writes the new_id of every change into its ID field and syncs the file,
// with the stop signals held from the first write until the sync is done.
// On failure fills *failure and returns false; the fields before the
// failed one are written.
// REQUIRES: `file` is open for update and nothing waits in its buffer; it is
// only closed afterwards.
bool write_id_changes(FILE* file, const std::vector<UndoEntry>& changes,
                      IdWriteFailure* failure);

// Where a store of ID fields stopped. The caller words the message, except
// after STORE_UNDO_FAILED, whose message save_undo_file has written.
enum StoreResult {
  STORE_DONE,
  STORE_READ_FAILED,    // reading the records; the error number in *error
  STORE_LENGTH_FAILED,  // finding the file's length; likewise
  STORE_UNDO_FAILED,    // saving KINUNDO.DAT
  STORE_WRITE_FAILED,   // writing a field or syncing: see *failure
};

// The one safe order of a store through `file`, INDIV2.DAT open for update:
// reads records 1 to `count` and notes each ID field whose bytes new_id
// changes; when any does, saves what those fields held in KINUNDO.DAT
// (`undo` gives the writer and the run) and only then writes them and syncs
// (write_id_changes). A store that changes no field writes neither file, and
// only syncs.
template <typename NewId>
StoreResult store_id_changes(FILE* file, unsigned count, NewId new_id,
                             UndoFile* undo, FILE* err, int* error,
                             IdWriteFailure* failure) {
  if (!collect_id_changes(file, count, new_id, &undo->entries, error)) {
    return STORE_READ_FAILED;
  }
  // Nothing to change: no undo file and no write, only the sync.
  if (!undo->entries.empty()) {
    long long length = file_length(file, error);
    if (length < 0) return STORE_LENGTH_FAILED;
    undo->indiv_length = static_cast<uint64_t>(length);
    if (!save_undo_file(*undo, err)) return STORE_UNDO_FAILED;
  }
  if (!write_id_changes(file, undo->entries, failure)) {
    *error = failure->error;
    return STORE_WRITE_FAILED;
  }
  return STORE_DONE;
}

}  // namespace kin

#endif  // FAMILYDB_ID_CHANGES_H_
