#include "kinundo/kinundo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "familydb/id_changes.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_file.h"
#include "familydb/version.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_NOTHING_TO_UNDO[] = "Nothing to undo: there is no %s.";
const char MSG_RESTORED[] = "Restored the IDs of %u individuals.\n";
// Each begins with the database file's name and the undo file's.
const char MSG_SHORTER[] =
    "\"%s\" has changed since \"%s\" was written: it holds %lld bytes, "
    "fewer than the %llu it had!";
const char MSG_RECORD_CHANGED[] =
    "\"%s\" has changed since \"%s\" was written: RIN %u differs outside "
    "its ID field!";
const char MSG_ID_CHANGED[] =
    "\"%s\" has changed since \"%s\" was written: the ID of RIN %u is "
    "neither the one before the run nor the one after it!";

}  // namespace

const char KINUNDO_USAGE_TEXT[] =
    "KINUNDO - undo the last run of kinmark or kinclear in a VELDRA "
    "database.\n"
    "Usage: kinundo\n"
    "       Restores the IDs that the last run of kinmark or kinclear in the\n"
    "       current directory changed, as KINUNDO.DAT lists them.  Run it\n"
    "       again to redo that run.\n"
    "       --help    = Show this text.\n"
    "       --version = Show the version.\n"
    "Manual: man kinundo, or man\\kinundo.txt in the Windows zip.";

bool check_undo(FILE* file, long long length, const UndoFile& undo,
                std::vector<UndoEntry>* to_write, FILE* err) {
  if (length < 0 ||
      static_cast<unsigned long long>(length) < undo.indiv_length) {
    fprintf(err, MSG_SHORTER, INDIV_NAME, UNDO_FILE_NAME, length,
            static_cast<unsigned long long>(undo.indiv_length));
    return false;
  }
  std::vector<unsigned char> block;
  unsigned block_first = 0, block_records = 0;
  for (const UndoEntry& e : undo.entries) {
    // The file is as long as when the run wrote it, so a record beyond its
    // end can only be listed by an undo file of another database.
    if (id_field_end(e.rin) > length) {
      fprintf(err, MSG_RECORD_CHANGED, INDIV_NAME, UNDO_FILE_NAME,
              unsigned{e.rin});
      return false;
    }
    if (e.rin >= block_first + block_records) {
      // The records from this one on that the file holds, read as the
      // writing run read them.
      long long last =
          (length - static_cast<long long>(ID_OFFSET + ID_LENGTH)) /
          static_cast<long long>(INDIV_RECORD_SIZE);
      unsigned whole = static_cast<unsigned>(
          std::min<long long>(last - e.rin + 1, RECORD_BLOCK));
      block.resize(whole * INDIV_RECORD_SIZE);
      int error = 0;
      if (!read_record_block(file, e.rin, whole, block.data(), &error)) {
        fprintf(err, MSG_READ, error, INDIV_NAME);
        return false;
      }
      block_first = e.rin;
      block_records = whole;
    }
    const unsigned char* record =
        &block[(e.rin - block_first) * INDIV_RECORD_SIZE];
    if (record_rest_checksum(record) != e.rest_checksum) {
      fprintf(err, MSG_RECORD_CHANGED, INDIV_NAME, UNDO_FILE_NAME,
              unsigned{e.rin});
      return false;
    }
    const unsigned char* field = record + ID_OFFSET;
    if (memcmp(field, e.old_id, ID_LENGTH) == 0) continue;
    if (memcmp(field, e.new_id, ID_LENGTH) != 0) {
      fprintf(err, MSG_ID_CHANGED, INDIV_NAME, UNDO_FILE_NAME, unsigned{e.rin});
      return false;
    }
    UndoEntry write = e;
    memcpy(write.new_id, e.old_id, ID_LENGTH);
    memcpy(write.old_id, e.new_id, ID_LENGTH);
    to_write->push_back(write);
  }
  return true;
}

UndoFile reversed_undo(const UndoFile& undo, long long length) {
  UndoFile reverse = undo;
  reverse.writer = TOOL_KINUNDO;
  reverse.redoes_run = !undo.redoes_run;
  reverse.indiv_length = static_cast<uint64_t>(length);
  for (UndoEntry& e : reverse.entries) std::swap(e.old_id, e.new_id);
  return reverse;
}

int kinundo_main(int argc, const char* const* argv) {
  int answered =
      answer_bare_command_line(argc, argv, "kinundo", KINUNDO_USAGE_TEXT);
  if (answered >= 0) return answered;

  // Without an undo file there is nothing to do, whatever state INDIV2.DAT
  // is in; the file is read only under the lock, below.
  std::error_code no_check;
  if (!std::filesystem::exists(UNDO_FILE_NAME, no_check) && !no_check) {
    fprintf(stderr, MSG_NOTHING_TO_UNDO, UNDO_FILE_NAME);
    return 1;
  }
  // Locked until the close, as the writing tools lock it, so that no run of
  // them comes between the check and the writes, nor replaces the undo file
  // meanwhile.
  ScopedFile file(
      open_database(INDIV_NAME, "r+b", stderr, nullptr, EXCLUSIVE_LOCK));
  if (!file) return 1;
  UndoFile undo;
  UndoReadResult read = read_undo_file(&undo);
  if (read != UNDO_READ) {
    if (read == UNDO_MISSING) {
      fprintf(stderr, MSG_NOTHING_TO_UNDO, UNDO_FILE_NAME);
    }
    return 1;
  }
  int error = 0;
  long long length = file_length(file.get(), &error);
  if (length < 0) {
    fprintf(stderr, MSG_READ, error, INDIV_NAME);
    return 1;
  }
  std::vector<UndoEntry> to_write;
  if (!check_undo(file.get(), length, undo, &to_write)) return 1;
  // The reverse is written and synced before the first restored ID, so that
  // a directory that cannot take it stops the run with nothing written. It
  // replaces the undo file only once the restored IDs are synced: until then
  // the undo file still lists every field, so an interrupted kinundo is
  // finished by running it again. All of it under the lock, so that no
  // other run writes an undo file of its own meanwhile.
  if (!prepare_undo_file(reversed_undo(undo, length))) return 1;
  IdWriteFailure failure;
  if (!write_id_changes(file.get(), to_write, &failure)) {
    abandon_undo_file();
    fprintf(stderr, MSG_WRITE, failure.error, INDIV_NAME);
    return 1;
  }
  if (!commit_undo_file()) return 1;
  printf(MSG_RESTORED, static_cast<unsigned>(undo.entries.size()));
  return 0;
}

}  // namespace kin
