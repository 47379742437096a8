#include "kinclear/kinclear.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/file_name.h"
#include "familydb/id_changes.h"
#include "familydb/layout.h"
#include "familydb/messages.h"
#include "familydb/scoped_file.h"
#include "familydb/undo_file.h"

namespace kin {
namespace {

// Each takes the file name after the error number, or first when there is
// none.
constexpr char OPEN_FAILED[] = "Error #%d trying to open \"%s\" for writing!";
constexpr char CLEAR_FAILED[] =
    "Error #%d trying to clear ID of RIN %d of \"%s\"!";
constexpr char SIZE_UNKNOWN[] = "Error #%d trying to find the size of \"%s\"!";
constexpr char FILE_TOO_SHORT[] =
    "\"%s\" is damaged: its header counts %u individuals, but the file "
    "holds only %lld bytes, not the %lld that they need!";

bool is_white_space(unsigned char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Seeking past the end of the file succeeds and writing there would lengthen
// it with bytes the genealogy application never wrote, so a header that
// counts more records than the file holds stops the run before any write.
bool file_holds_records(FILE* file, uint16_t count) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0) {
    fprintf(stderr, SIZE_UNKNOWN, errno, INDIV_NAME);
    return false;
  }
  long long needed = id_field_position(count) + ID_LENGTH;
  if (st.st_size < needed) {
    fprintf(stderr, FILE_TOO_SHORT, INDIV_NAME, static_cast<unsigned>(count),
            static_cast<long long>(st.st_size), needed);
    return false;
  }
  return true;
}

}  // namespace

uint16_t count_field_value(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t i = 0;
  while (i < COUNT_FIELD_LENGTH && is_white_space(p[i])) ++i;
  bool negative = false;
  if (i < COUNT_FIELD_LENGTH && (p[i] == '+' || p[i] == '-')) {
    negative = p[i] == '-';
    ++i;
  }
  // Only the low 16 bits are the count, so wrap-around in 32 bits loses
  // nothing of it.
  uint32_t value = 0;
  while (i < COUNT_FIELD_LENGTH && is_digit(p[i])) {
    value = value * 10 + (p[i] - '0');
    ++i;
  }
  return static_cast<uint16_t>(negative ? 0u - value : value);
}

bool clear_ids(FILE* file, uint16_t count,
               const std::vector<std::string>& arguments, FILE* err) {
  UndoFile undo;
  undo.writer = TOOL_KINCLEAR;
  undo.run_tool = TOOL_KINCLEAR;
  undo.run_arguments = arguments;
  auto empty = [](uint16_t, unsigned char* field) {
    memset(field, 0, ID_LENGTH);
  };
  int error = 0;
  if (!collect_id_changes(file, count, empty, &undo.entries, &error)) {
    fprintf(err, MSG_READ, error, INDIV_NAME);
    return false;
  }
  // Fields that are empty already are left alone, and a file without an ID
  // is not written at all: its undo file, if any, still undoes the run
  // that emptied it.
  if (undo.entries.empty()) return true;
  long long length = file_length(file, &error);
  if (length < 0) {
    fprintf(err, SIZE_UNKNOWN, error, INDIV_NAME);
    return false;
  }
  undo.indiv_length = static_cast<uint64_t>(length);
  if (!save_undo_file(undo)) return false;
  IdWriteFailure failure;
  if (!write_id_changes(file, undo.entries, &failure)) {
    fprintf(err, CLEAR_FAILED, failure.error, static_cast<int>(failure.rin),
            INDIV_NAME);
    return false;
  }
  return true;
}

int kinclear_main(int argc, char** argv) {
  std::string name = database_file_name(INDIV_NAME);
  errno = 0;
  ScopedFile file(fopen(name.c_str(), "r+b"));
  if (!file) {
    fprintf(stderr, OPEN_FAILED, errno, INDIV_NAME);
    return 1;
  }
  // Twelve bytes so that the text ends right after the count field.
  char count_field[COUNT_FIELD_LENGTH + 1] = {};
  errno = 0;
  if (fread(count_field, 1, COUNT_FIELD_LENGTH, file.get()) !=
      COUNT_FIELD_LENGTH) {
    // A file that simply ends early sets no error number, and none left by
    // an earlier call belongs in this message.
    fprintf(stderr, MSG_READ_HEADER, ferror(file.get()) ? errno : 0,
            INDIV_NAME);
    return 1;
  }
  uint16_t count = count_field_value(count_field);

  if (count > 0 && !file_holds_records(file.get(), count)) return 1;
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  // Synced already: the close has nothing to lose, and nothing to add to a
  // message already given, so the owner closes it unchecked.
  return clear_ids(file.get(), count, arguments) ? 0 : 1;
}

}  // namespace kin
