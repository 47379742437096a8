#include "familydb/id_changes.h"

#include <cerrno>
#include <cstring>

#include "familydb/messages.h"
#include "platform/file_sync.h"
#include "platform/positioned_write.h"
#include "platform/stop_signals.h"

namespace kin {
namespace {

// The second sentence of a failed write's message: where INDIV2.DAT
// stands. Run kinundo only when the fields could not be put back, since
// after a put-back it would undo the run before.
const char MSG_AS_IT_WAS[] = " %s is as it was.";
const char MSG_RUN_KINUNDO[] =
    " Run kinundo to put back the IDs written so far.";
const char MSG_NO_HOLD[] = "Error #%d trying to hold the stop signals!";
const char MSG_STOPPED[] =
    "A stop signal came before the first ID was written; nothing was "
    "written!";

// Writes back the old bytes of changes[0] to changes[last - 1] and the
// first `partial` bytes of changes[last] (when last is within them), then
// syncs. True when all of it reached the device, and at once when the
// writes reached no field at all: then nothing is to be put back, and a
// stream that could not write may not be able to sync either.
bool put_back_fields(FILE* file, const std::vector<UndoEntry>& changes,
                     size_t last, size_t partial) {
  if (last == 0 && partial == 0) return true;
  bool whole = true;
  for (size_t i = 0; i <= last && i < changes.size(); ++i) {
    size_t size = i < last ? ID_LENGTH : partial;
    if (size == 0) continue;
    const UndoEntry& e = changes[i];
    // Each field is tried even after one fails: the fewer that keep the
    // run's bytes, the less kinundo has to do.
    if (positioned_write(file, e.old_id, size, id_field_position(e.rin))
            .failed()) {
      whole = false;
    }
  }
  return !sync_file(file).failed() && whole;
}

}  // namespace

SystemResult read_record_block(FILE* file, unsigned first, unsigned n,
                               unsigned char* buffer) {
  size_t size = static_cast<size_t>(n) * INDIV_RECORD_SIZE;
  size_t got = 0;
  const long long start =
      static_cast<long long>(first) * static_cast<long long>(INDIV_RECORD_SIZE);
  SystemResult read = positioned_read(file, buffer, size, start, &got);
  if (read.failed()) return read;
  if (got == size) return system_ok();
  long long end = start + static_cast<long long>(got);
  // A file that ends early sets no error number.
  if (end < id_field_end(first + n - 1)) return system_failure(STEP_READ, 0);
  memset(buffer + got, 0, size - got);
  return system_ok();
}

SystemResult file_length(FILE* file, long long* length) {
  errno = 0;
  if (fseek(file, 0, SEEK_END) != 0) return system_failure(STEP_SIZE, errno);
  long end = ftell(file);
  if (end < 0) return system_failure(STEP_SIZE, errno);
  *length = end;
  return system_ok();
}

void note_id_change(uint16_t rin, const unsigned char* record,
                    const unsigned char* new_id,
                    std::vector<UndoEntry>* changes) {
  const unsigned char* field = record + ID_OFFSET;
  if (memcmp(field, new_id, ID_LENGTH) == 0) return;
  UndoEntry e;
  e.rin = rin;
  memcpy(e.old_id, field, ID_LENGTH);
  memcpy(e.new_id, new_id, ID_LENGTH);
  e.rest_checksum = record_rest_checksum(record);
  changes->push_back(e);
}

SystemResult write_id_changes(FILE* file, const std::vector<UndoEntry>& changes,
                              IdWriteReport* report) {
  for (size_t i = 0; i < changes.size(); ++i) {
    const UndoEntry& e = changes[i];
    size_t written = 0;
    SystemResult wrote = positioned_write(file, e.new_id, ID_LENGTH,
                                          id_field_position(e.rin), &written);
    if (wrote.failed()) {
      report->rin = e.rin;
      report->put_back = put_back_fields(file, changes, i, written);
      return wrote;
    }
  }
  // Synced even when nothing is written now: an earlier run that was
  // stopped between its writes and its sync may have left them unsynced.
  SystemResult synced = sync_file(file);
  if (synced.failed()) {
    report->rin = changes.empty() ? 0 : changes.back().rin;
    report->put_back = put_back_fields(file, changes, changes.size(), 0);
  }
  return synced;
}

void report_id_write_failure(const SystemResult& failure,
                             const IdWriteReport& report,
                             const char* field_failed, FILE* err) {
  if (field_failed != nullptr && report.rin != 0) {
    fprintf(err, field_failed, failure.error, static_cast<int>(report.rin),
            INDIV_NAME);
  } else {
    fprintf(err, MSG_WRITE, failure.error, INDIV_NAME);
  }
  if (report.put_back) {
    fprintf(err, MSG_AS_IT_WAS, INDIV_NAME);
  } else {
    fputs(MSG_RUN_KINUNDO, err);
  }
}

bool hold_signals_for_store(FILE* err) {
  SystemResult held = hold_stop_signals();
  if (!held.failed()) return true;
  fprintf(err, MSG_NO_HOLD, held.error);
  return false;
}

bool store_collected_changes(FILE* file, UndoFile* undo,
                             const StoreTexts& texts, FILE* err) {
  // Nothing to change: no undo file and no write, only the sync.
  if (undo->entries.empty()) {
    if (!hold_signals_for_store(err)) return false;
    IdWriteReport report;
    SystemResult synced = write_id_changes(file, undo->entries, &report);
    if (synced.failed()) {
      report_id_write_failure(synced, report, texts.field_failed, err);
    }
    release_stop_signals();
    return !synced.failed();
  }
  long long length = 0;
  SystemResult measured = file_length(file, &length);
  if (measured.failed()) {
    fprintf(err, texts.length_failed, measured.error, INDIV_NAME);
    return false;
  }
  undo->indiv_length = static_cast<uint64_t>(length);
  if (!prepare_undo_file(*undo, texts.no_memory, err)) return false;
  // Held from the rename of the new undo file on: a stop signal must find
  // either the earlier undo file in place and no field written, or the new
  // one and every field written and synced.
  if (!hold_signals_for_store(err)) {
    abandon_undo_file();
    return false;
  }
  EarlierUndoFile earlier;
  if (!commit_undo_file(&earlier, err)) {
    drop_stop_signals();
    return false;
  }
  // A stop signal that came while the undo file was put in place stops the
  // run here, before the first ID, with the earlier undo file back.
  if (stop_signal_waiting()) {
    put_back_earlier_undo_file(earlier);
    drop_stop_signals();
    fputs(MSG_STOPPED, err);
    return false;
  }
  IdWriteReport report;
  SystemResult written = write_id_changes(file, undo->entries, &report);
  if (written.failed()) {
    // With the fields put back, the earlier undo file describes the file
    // again; without, the new one is what kinundo needs.
    if (report.put_back) {
      put_back_earlier_undo_file(earlier);
    } else {
      forget_earlier_undo_file(earlier);
    }
    // Said before the release, which may end the process.
    report_id_write_failure(written, report, texts.field_failed, err);
    release_stop_signals();
    return false;
  }
  forget_earlier_undo_file(earlier);
  release_stop_signals();
  return true;
}

}  // namespace kin
