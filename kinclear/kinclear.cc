#include "kinclear/kinclear.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

#include "familydb/file_name.h"
#include "familydb/layout.h"

namespace kin {
namespace {

constexpr char OPEN_FAILED[] =
    "Error #%d trying to open \"INDIV2.DAT\" for writing!";
constexpr char HEADER_UNREADABLE[] =
    "Error #%d trying to read the header of \"INDIV2.DAT\"!";
constexpr char SEEK_TO_FIRST_FAILED[] =
    "Error #%d trying to seek to RIN 1 of \"INDIV2.DAT\"!";
constexpr char SEEK_FAILED[] =
    "Error #%d trying to seek to RIN %d of \"INDIV2.DAT\"!";
constexpr char CLEAR_FAILED[] =
    "Error #%d trying to clear ID of RIN %d of \"INDIV2.DAT\"!";
constexpr char SIZE_UNKNOWN[] =
    "Error #%d trying to find the size of \"INDIV2.DAT\"!";
constexpr char FILE_TOO_SHORT[] =
    "\"INDIV2.DAT\" is damaged: its header counts %u individuals, but the "
    "file holds only %lld bytes, not the %lld that they need!";

// The byte after the place of an ID field in the header, which is never
// written; from there each step reaches the next record's ID field.
constexpr long START_POSITION = ID_OFFSET + ID_LENGTH;
constexpr long STEP = INDIV_RECORD_SIZE - ID_LENGTH;

const char EMPTY_ID[ID_LENGTH] = {};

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
    fprintf(stderr, SIZE_UNKNOWN, errno);
    return false;
  }
  long long needed = id_field_position(count) + ID_LENGTH;
  if (st.st_size < needed) {
    fprintf(stderr, FILE_TOO_SHORT, static_cast<unsigned>(count),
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

bool clear_ids(FILE* file, uint16_t count) {
  // Wider than a RIN so that the loop ends after RIN 65,535.
  for (unsigned rin = 1; rin <= count; ++rin) {
    errno = 0;
    if (fseek(file, STEP, SEEK_CUR) != 0) {
      fprintf(stderr, SEEK_FAILED, errno, static_cast<int>(rin));
      return false;
    }
    errno = 0;
    if (fwrite(EMPTY_ID, 1, ID_LENGTH, file) != ID_LENGTH) {
      fprintf(stderr, CLEAR_FAILED, errno, static_cast<int>(rin));
      return false;
    }
  }
  return true;
}

bool close_cleared_file(FILE* file, uint16_t count) {
  errno = 0;
  if (fclose(file) != 0 && count > 0) {
    fprintf(stderr, CLEAR_FAILED, errno, static_cast<int>(count));
    return false;
  }
  return true;
}

int kinclear_main(int argc, char** argv) {
  (void)argc;
  (void)argv;

  std::string name = database_file_name("INDIV2.DAT");
  errno = 0;
  FILE* file = fopen(name.c_str(), "r+b");
  if (file == nullptr) {
    fprintf(stderr, OPEN_FAILED, errno);
    return 1;
  }
  // Twelve bytes so that the text ends right after the count field.
  char count_field[COUNT_FIELD_LENGTH + 1] = {};
  errno = 0;
  if (fread(count_field, 1, COUNT_FIELD_LENGTH, file) != COUNT_FIELD_LENGTH) {
    // A file that simply ends early sets no error number, and none left by
    // an earlier call belongs in this message.
    fprintf(stderr, HEADER_UNREADABLE, ferror(file) ? errno : 0);
    fclose(file);
    return 1;
  }
  uint16_t count = count_field_value(count_field);

  if (count > 0 && !file_holds_records(file, count)) {
    fclose(file);
    return 1;
  }
  errno = 0;
  if (fseek(file, START_POSITION, SEEK_SET) != 0) {
    fprintf(stderr, SEEK_TO_FIRST_FAILED, errno);
    fclose(file);
    return 1;
  }
  if (!clear_ids(file, count)) {
    // What reached the file stays; the close has nothing to add to the
    // message already given.
    fclose(file);
    return 1;
  }
  return close_cleared_file(file, count) ? 0 : 1;
}

}  // namespace kin
