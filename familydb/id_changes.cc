#include "familydb/id_changes.h"

#include <cerrno>
#include <cstring>
#include <string>

#include "familydb/messages.h"
#include "familydb/undo_journal.h"
#include "platform/file_identity.h"
#include "platform/file_name.h"
#include "platform/file_sync.h"
#include "platform/positioned_write.h"
#include "platform/scoped_file.h"
#include "platform/stop_signals.h"

namespace kin {
namespace {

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

void print_id_write_failure(const SystemResult& failure,
                            const IdWriteReport& report,
                            FieldFailed field_failed, FILE* err) {
  if (field_failed != nullptr && report.rin != 0) {
    field_failed(failure.error, report.rin, INDIV_NAME, err);
  } else {
    fprintf(err, MSG_WRITE, failure.error, INDIV_NAME);
  }
}

// Run kinundo only when the fields could not be put back, since after a
// put-back it would undo the run before.
void print_fields_left(FILE* err) {
  fputs(" Run kinundo to put back the IDs written so far.", err);
}

void report_id_write_failure(const SystemResult& failure,
                             const IdWriteReport& report,
                             FieldFailed field_failed, FILE* err) {
  print_id_write_failure(failure, report, field_failed, err);
  if (report.put_back) {
    print_as_it_was(err);
  } else {
    print_fields_left(err);
  }
}

bool hold_signals_for_store(FILE* err) {
  SystemResult held = hold_stop_signals();
  if (!held.failed()) return true;
  fprintf(err, "Error #%d trying to hold the stop signals!", held.error);
  return false;
}

bool written_file_replaced(FILE* file) {
  FileIdentity written;
  if (file_identity(file, &written).failed()) return false;
  std::string path, matches;
  // Several names that match in case alone, none of them exact: the one
  // written is gone from its name.
  if (database_file_name(INDIV_NAME, &path, &matches).failed()) return true;
  ScopedFile named;
  SystemResult opened = open_regular_file(path, "rb", &named);
  if (opened.failed()) {
    return opened.step == STEP_FILE_TYPE ||
           (opened.step == STEP_OPEN && opened.error == ENOENT);
  }
  FileIdentity now;
  if (file_identity(named.get(), &now).failed()) return false;
  // Only read: a failed close loses nothing.
  return now.device != written.device || now.file != written.file;
}

void print_replaced_while_written(FILE* err) {
  fprintf(err,
          "\"%s\" was replaced by another program while the IDs were "
          "written: the file now under that name was not changed!",
          INDIV_NAME);
}

bool store_collected_changes(FILE* file, UndoFile* undo,
                             const StoreMessages& messages, FILE* err) {
  // Nothing to change: no undo file and no write, only the sync.
  if (undo->entries.empty()) {
    if (!hold_signals_for_store(err)) return false;
    IdWriteReport report;
    SystemResult synced = write_id_changes(file, undo->entries, &report);
    if (synced.failed()) {
      report_id_write_failure(synced, report, messages.field_failed, err);
    }
    release_stop_signals();
    return !synced.failed();
  }
  long long length = 0;
  SystemResult measured = file_length(file, &length);
  if (measured.failed()) {
    messages.length_failed(measured.error, INDIV_NAME, err);
    return false;
  }
  undo->indiv_length = static_cast<uint64_t>(length);
  // Held from the moment KINUNDO.TMP is made: a stop signal must find
  // either the earlier undo file in place, no other name left and no field
  // written, or the new one and every field written and synced. Each
  // message is written before the hold ends, which may end the process.
  if (!hold_signals_for_store(err)) return false;
  if (!prepare_undo_file(*undo, messages.no_memory, err)) {
    drop_stop_signals();
    return false;
  }
  if (stop_signal_waiting()) {
    abandon_undo_file();
    fputs(MSG_STOPPED, err);
    drop_stop_signals();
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
    UndoPutBack back = put_back_earlier_undo_file(earlier);
    fputs(MSG_STOPPED, err);
    print_put_back_ending(back, earlier, false, err);
    drop_stop_signals();
    return false;
  }
  IdWriteReport report;
  SystemResult written = write_id_changes(file, undo->entries, &report);
  if (written.failed()) {
    print_id_write_failure(written, report, messages.field_failed, err);
    // With the fields put back, the earlier undo file describes the file
    // again; without, the new one is what kinundo needs, and KINUNDO.OLD
    // stays, as after a kill: it stops every writing run, which would take
    // the half-written fields for the IDs from before, until kinundo has
    // taken this one back.
    if (report.put_back) {
      UndoPutBack back = put_back_earlier_undo_file(earlier);
      print_put_back_ending(back, earlier, true, err);
    } else {
      print_fields_left(err);
    }
    release_stop_signals();
    return false;
  }
  // The fields went into the file opened; if another program has put a new
  // file under the name since, the undo file records a file that is gone.
  if (written_file_replaced(file)) {
    UndoPutBack back = put_back_earlier_undo_file(earlier);
    print_replaced_while_written(err);
    print_put_back_ending(back, earlier, false, err);
    release_stop_signals();
    return false;
  }
  forget_earlier_undo_file();
  release_stop_signals();
  return true;
}

}  // namespace kin
