// The ID fields that a run changes, found from the records as the file
// holds them, and written in place: one positioned write per changed field,
// with the stop signals held from the moment the new undo file is begun
// until the file is synced, and every field put back when a write fails.

#ifndef FAMILYDB_ID_CHANGES_H_
#define FAMILYDB_ID_CHANGES_H_

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <new>
#include <vector>

#include "familydb/layout.h"
#include "familydb/messages.h"
#include "familydb/undo_file.h"
#include "platform/system_result.h"

namespace kin {

// Records taken by one read: few large reads instead of one per record.
constexpr unsigned RECORD_BLOCK = 2048;

// Reads records `first` to `first + n - 1` of an INDIV2.DAT into `buffer`
// (n records of INDIV_RECORD_SIZE bytes) in one read. The last record may
// end after its ID field; its missing bytes read as zero bytes. Fails with
// STEP_READ when less is there, with error 0 when the file simply ends
// early.
SystemResult read_record_block(FILE* file, unsigned first, unsigned n,
                               unsigned char* buffer);

// Puts the bytes of `file` into *length. Fails with STEP_SIZE.
SystemResult file_length(FILE* file, long long* length);

// Adds RIN `rin` to `changes` when `new_id` differs from the ID field of
// `record`, the whole record as the file holds it.
void note_id_change(uint16_t rin, const unsigned char* record,
                    const unsigned char* new_id,
                    std::vector<UndoEntry>* changes);

// Reads records 1 to `count` and notes the change of each; new_id(rin,
// field) puts into `field` the 10 bytes that the ID field is to hold. Fails
// as read_record_block does.
// REQUIRES: `changes` has room to grow; an allocation that fails throws
// std::bad_alloc, which store_id_changes answers.
template <typename NewId>
SystemResult collect_id_changes(FILE* file, unsigned count, NewId new_id,
                                std::vector<UndoEntry>* changes) {
  std::vector<unsigned char> block(std::min<unsigned>(count, RECORD_BLOCK) *
                                   INDIV_RECORD_SIZE);
  for (unsigned first = 1; first <= count; first += RECORD_BLOCK) {
    unsigned n = std::min(RECORD_BLOCK, count - first + 1);
    SystemResult read = read_record_block(file, first, n, block.data());
    if (read.failed()) return read;
    for (unsigned i = 0; i < n; ++i) {
      uint16_t rin = static_cast<uint16_t>(first + i);
      unsigned char field[ID_LENGTH];
      new_id(rin, field);
      note_id_change(rin, &block[i * INDIV_RECORD_SIZE], field, changes);
    }
  }
  return system_ok();
}

// Where a failed write_id_changes stopped.
struct IdWriteReport {
  // The RIN whose write failed; for a failed sync, the last one written, 0
  // when none was.
  uint16_t rin = 0;
  // Every field that the writes reached holds its old bytes again, and the
  // file is synced: the file is as it was before the call.
  bool put_back = false;
};

// Writes the new_id of every change into its ID field, in order, and syncs
// the file. When a write or the sync fails, writes back the old_id bytes of
// every field that the writes reached (the failed one as far as it got) and
// syncs again, and fills *report. Fails with the step and error of the
// first failure.
// REQUIRES: `file` is open for update and nothing waits in its buffer; it is
// only closed afterwards. The caller holds the stop signals.
SystemResult write_id_changes(FILE* file, const std::vector<UndoEntry>& changes,
                              IdWriteReport* report);

// A tool's message for a failed write or sync of the ID field of `rin`
// (the last one written, for a sync), which it words in its own way.
using FieldFailed = void (*)(int error, unsigned rin, const char* name,
                             FILE* err);

// Writes the first sentence of the message of a failed write_id_changes
// on `err`: `field_failed`'s when it is not null and a RIN is concerned,
// else the message of a failed write of INDIV2.DAT.
void print_id_write_failure(const SystemResult& failure,
                            const IdWriteReport& report,
                            FieldFailed field_failed, FILE* err);

// The sentence that ends it when the fields written so far could not all
// be put back.
void print_fields_left(FILE* err);

// print_id_write_failure, then where the file stands: as it was, or to be
// put back by kinundo. For a store that wrote no undo file.
void report_id_write_failure(const SystemResult& failure,
                             const IdWriteReport& report,
                             FieldFailed field_failed, FILE* err);

// Holds the stop signals for a store. On failure writes its message and
// returns false: nothing is held, and the run stops before any write.
bool hold_signals_for_store(FILE* err);

// Whether INDIV2.DAT under its name is now another file than the one
// written through `file`: another program saved a new file over the name,
// so that the fields went into a file that is gone. False where that
// cannot be learnt.
bool written_file_replaced(FILE* file);

// The message for a written file that was replaced.
void print_replaced_while_written(FILE* err);

// The words in which a tool's store reports the failures that kinmark and
// kinclear word differently, each a function that writes its message.
struct StoreMessages {
  // The file's length cannot be learnt.
  void (*length_failed)(int error, const char* name, FILE* err);
  // A field's write or the sync failed; null for the message of a failed
  // write of the file.
  FieldFailed field_failed;
  // An allocation failed.
  NoMemoryMessage no_memory;
};

// The rest of store_id_changes, once the changes are known in `undo`.
bool store_collected_changes(FILE* file, UndoFile* undo,
                             const StoreMessages& messages, FILE* err);

// The one safe order of a store through `file`, INDIV2.DAT open for update:
// reads records 1 to `count` and notes each ID field whose bytes new_id
// changes; when any does, holds the stop signals, saves what those fields
// held in KINUNDO.DAT (`undo` gives the writer and the run), puts the undo
// file in place, and only then writes the fields and syncs; then
// checks that the file written is still the one under its name. A store
// that changes no field writes neither file, and only syncs. On failure
// writes the message and returns false; INDIV2.DAT and KINUNDO.DAT are then
// as they were, unless the message says otherwise.
// REQUIRES: the recovery of an earlier run is done (undo_journal.h).
template <typename NewId>
bool store_id_changes(FILE* file, unsigned count, NewId new_id, UndoFile* undo,
                      const StoreMessages& messages, FILE* err) {
  SystemResult read;
  try {
    read = collect_id_changes(file, count, new_id, &undo->entries);
  } catch (const std::bad_alloc&) {
    messages.no_memory(INDIV_NAME, err);
    return false;
  }
  if (read.failed()) {
    fprintf(err, MSG_READ, read.error, INDIV_NAME);
    return false;
  }
  return store_collected_changes(file, undo, messages, err);
}

}  // namespace kin

#endif  // FAMILYDB_ID_CHANGES_H_
