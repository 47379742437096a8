#include "kinclear/kinclear.h"

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "familydb/count_field.h"
#include "familydb/id_changes.h"
#include "familydb/layout.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_file.h"
#include "familydb/undo_journal.h"
#include "frontend/command_line.h"
#include "frontend/process.h"
#include "platform/file_identity.h"
#include "platform/file_read.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

// Each takes the file name after the error number, or first when there is
// none.
constexpr char CLEAR_FAILED[] =
    "Error #%d trying to clear ID of RIN %d of \"%s\"!";
// Why a failure to learn INDIV2.DAT's size reads differently in the two
// tools: kinclear learns the size before its first write, to check the
// header's count against it, and has these words for that step, which the
// size that its store records in KINUNDO.DAT shares. kinmark learns the size
// only inside its store, whose failures it words as opening, reading and
// writing INDIV2.DAT alone, so there the size is part of the store's
// reading. Each tool keeps the bytes it has always printed.
constexpr char SIZE_UNKNOWN[] = "Error #%d trying to find the size of \"%s\"!";
constexpr char NO_MEMORY[] = "Not enough memory to clear the IDs of \"%s\"!";
constexpr char FILE_TOO_SHORT[] =
    "\"%s\" is damaged: its header counts %u individuals, but the file "
    "holds only %lld bytes, not the %lld that they need!";

// kinclear's own words where a step has no memory, or INDIV2.DAT does not
// open: the file is opened for its writes.
void print_no_memory_to_clear(const char* name, FILE* err) {
  fprintf(err, NO_MEMORY, name);
}

void print_open_for_writing_error(int error, const char* name, FILE* err) {
  fprintf(err, "Error #%d trying to open \"%s\" for writing!", error, name);
}

// Seeking past the end of the file succeeds and writing there would lengthen
// it with bytes the genealogy application never wrote, so a header that
// counts more records than the file holds stops the run before any write.
bool file_holds_records(FILE* file, uint16_t count) {
  FileIdentity identity;
  SystemResult known = file_identity(file, &identity);
  if (known.failed()) {
    fprintf(stderr, SIZE_UNKNOWN, known.error, INDIV_NAME);
    return false;
  }
  long long needed = id_field_end(count);
  if (identity.length < needed) {
    fprintf(stderr, FILE_TOO_SHORT, INDIV_NAME, static_cast<unsigned>(count),
            identity.length, needed);
    return false;
  }
  return true;
}

// The store's failures in kinclear's words.
void print_size_unknown(int error, const char* name, FILE* err) {
  fprintf(err, SIZE_UNKNOWN, error, name);
}
void print_clear_failed(int error, unsigned rin, const char* name, FILE* err) {
  fprintf(err, CLEAR_FAILED, error, static_cast<int>(rin), name);
}

}  // namespace

const char KINCLEAR_USAGE_TEXT[] =
    "KINCLEAR - empty the ID field of every individual in a VELDRA database.\n"
    "Usage: kinclear, in the directory of the database.  It takes no "
    "arguments:\n"
    "it clears every ID of INDIV2.DAT in the current directory.\n"
    "Manual: man kinclear, or man\\kinclear.txt in the Windows zip.";

bool clear_ids(FILE* file, uint16_t count,
               const std::vector<std::string>& arguments, FILE* err) {
  UndoFile undo;
  undo.writer = TOOL_KINCLEAR;
  undo.run_tool = TOOL_KINCLEAR;
  try {
    undo.run_arguments = arguments;
  } catch (const std::bad_alloc&) {
    print_no_memory_to_clear(INDIV_NAME, err);
    return false;
  }
  auto empty = [](uint16_t, unsigned char* field) {
    memset(field, 0, ID_LENGTH);
  };
  // kinclear has its own words for a size it cannot learn, and names the
  // RIN whose field it failed to clear, where kinmark reports a read and a
  // write of the file: each keeps the messages it has always given.
  const StoreMessages messages = {print_size_unknown, print_clear_failed,
                                  print_no_memory_to_clear};
  // Fields that are empty already are left alone, and a file without an ID
  // is not written at all: its undo file, if any, still undoes the run
  // that emptied it.
  return store_id_changes(file, count, empty, &undo, messages, err);
}

namespace {

int run_kinclear(int argc, const char* const* argv) {
  // The tool destroys every ID, so an argument is never taken for consent:
  // a user asking for help, or naming another database, gets the usage
  // text and nothing is opened.
  int answered =
      answer_bare_command_line(argc, argv, "kinclear", KINCLEAR_USAGE_TEXT);
  if (answered >= 0) return answered;

  // Locked until the close, so that no other run of these tools reads or
  // writes the file while its IDs are cleared.
  DatabaseOpen how;
  how.mode = "r+b";
  how.lock = EXCLUSIVE_LOCK;
  how.open_failed = print_open_for_writing_error;
  how.no_memory = print_no_memory_to_clear;
  ScopedFile file(open_database(INDIV_NAME, how));
  if (!file) return 1;
  // A run that was stopped is completed before anything else, so that the
  // undo file of the run before cannot be lost, nor a half-written run be
  // taken for the state before this one.
  if (!recover_interrupted_run(file.get(), RECOVERY_BY_WRITER,
                               print_undo_no_memory)) {
    return 1;
  }
  // Twelve bytes so that the text ends right after the count field.
  char count_field[COUNT_FIELD_LENGTH + 1] = {};
  SystemResult read = read_fully(file.get(), count_field, COUNT_FIELD_LENGTH);
  if (read.failed()) {
    fprintf(stderr, MSG_READ_HEADER, read.error, INDIV_NAME);
    return 1;
  }
  uint16_t count = count_field_value(count_field);

  if (count > 0 && !file_holds_records(file.get(), count)) return 1;
  // Synced already: the close has nothing to lose, and nothing to add to a
  // message already given, so the owner closes it unchecked. The run had no
  // arguments to record.
  return clear_ids(file.get(), count, {}) ? 0 : 1;
}

}  // namespace

int kinclear_main(int argc, const char* const* argv) {
  return run_with_memory_message(run_kinclear, argc, argv,
                                 print_no_memory_to_clear);
}

}  // namespace kin
