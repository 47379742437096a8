#include "familydb/id_changes.h"

#include <cerrno>
#include <cstring>

#include "platform/file_sync.h"
#include "platform/positioned_write.h"
#include "platform/stop_signals.h"

namespace kin {

bool read_record_block(FILE* file, unsigned first, unsigned n,
                       unsigned char* buffer, int* error) {
  size_t size = static_cast<size_t>(n) * INDIV_RECORD_SIZE;
  size_t got = 0;
  // A file that ends early sets no error number: *error is then 0.
  *error = positioned_read(
      file, buffer, size,
      static_cast<long long>(first) * static_cast<long long>(INDIV_RECORD_SIZE),
      &got);
  if (*error != 0) return false;
  if (got == size) return true;
  long long end = static_cast<long long>(first) *
                      static_cast<long long>(INDIV_RECORD_SIZE) +
                  static_cast<long long>(got);
  if (end < id_field_end(first + n - 1)) return false;
  memset(buffer + got, 0, size - got);
  return true;
}

long long file_length(FILE* file, int* error) {
  errno = 0;
  if (fseek(file, 0, SEEK_END) != 0) {
    *error = errno;
    return -1;
  }
  long length = ftell(file);
  if (length < 0) *error = errno;
  return length;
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

bool write_id_changes(FILE* file, const std::vector<UndoEntry>& changes,
                      IdWriteFailure* failure) {
  hold_stop_signals();
  int error = 0;
  uint16_t rin = 0;
  for (const UndoEntry& e : changes) {
    rin = e.rin;
    error = positioned_write(file, e.new_id, ID_LENGTH, id_field_position(rin));
    if (error != 0) break;
  }
  // Synced even when nothing is written now: an earlier run that was
  // stopped between its writes and its sync may have left them unsynced.
  bool sync = false;
  if (error == 0) {
    error = sync_file(file);
    sync = true;
  }
  release_stop_signals();
  if (error == 0) return true;
  failure->error = error;
  failure->rin = rin;
  failure->sync = sync;
  return false;
}

}  // namespace kin
