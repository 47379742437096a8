#include "kinclear/kinclear.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "familydb/layout.h"

namespace {

using kin::clear_ids;
using kin::close_cleared_file;
using kin::count_field_value;

struct CountCase {
  const char* what;
  std::string field;  // header bytes 0 to 10, then the byte that follows them
  uint16_t count;
};

// Header bytes 0 to 10 as given, blanks after them, and a zero byte after
// the 11th.
std::string count_field(const std::string& text) {
  std::string field = text;
  field.resize(kin::COUNT_FIELD_LENGTH, ' ');
  return field + '\0';
}

TEST(CountFieldValueTest, ReadsDecimalAfterWhiteSpace) {
  const CountCase cases[] = {
      {"the usual header", count_field(" 42"), 42},
      {"digits through byte 10", count_field(" 0000000042"), 42},
      {"tab, carriage return, line feed", count_field("\t\r\n7"), 7},
      {"vertical tab and form feed are white space too", count_field("\v\f9"),
       9},
      {"a digit in byte 0 counts", count_field("12"), 12},
      {"digits in all 11 bytes, modulo 65,536", count_field("12345678901"),
       7221},
      {"a plus sign", count_field(" +42"), 42},
      {"a minus sign wraps into 0 to 65,535", count_field(" -5"), 65531},
      {"minus one", count_field(" -1"), 65535},
      {"minus zero", count_field(" -0"), 0},
      {"a negative multiple of 65,536", count_field(" -65536"), 0},
      {"the largest count", count_field(" 65535"), 65535},
      {"65,536 wraps to 0", count_field(" 65536"), 0},
      {"70,000 wraps", count_field(" 70000"), 4464},
      {"a letter before the digits", count_field(" x12"), 0},
      {"a blank after the sign", count_field(" + 5"), 0},
      {"a second sign", count_field(" +-5"), 0},
      {"a zero byte is not white space",
       count_field(std::string("\0"
                               "12",
                               3)),
       0},
      {"a byte from 128 up is not white space",
       count_field("\xa0"
                   "5"),
       0},
      {"eleven blanks", count_field(""), 0},
      {"only the first run of digits", count_field(" 12 34"), 12},
      {"a digit in byte 11 does not count",
       " 0000000042"
       "7",
       42},
  };
  for (const CountCase& c : cases) {
    EXPECT_EQ(count_field_value(c.field.c_str()), c.count) << c.what;
  }
}

// A stream over bytes in memory whose seeks, writes or close fail on demand,
// as a full disk or a failing device would make them fail.
struct FaultyFile {
  std::string bytes;
  long position = 0;
  long fail_seek_from = -1;   // a seek to this position or beyond fails
  long fail_write_from = -1;  // a write reaching this position fails
  bool fail_close = false;
};

ssize_t faulty_read(void* cookie, char* buf, size_t size) {
  FaultyFile* f = static_cast<FaultyFile*>(cookie);
  size_t at = static_cast<size_t>(f->position);
  size_t n = at < f->bytes.size() ? std::min(size, f->bytes.size() - at) : 0;
  memcpy(buf, f->bytes.data() + at, n);
  f->position += static_cast<long>(n);
  return static_cast<ssize_t>(n);
}

ssize_t faulty_write(void* cookie, const char* buf, size_t size) {
  FaultyFile* f = static_cast<FaultyFile*>(cookie);
  if (f->fail_write_from >= 0 &&
      f->position + static_cast<long>(size) > f->fail_write_from) {
    errno = ENOSPC;
    return 0;  // a stream of this kind reports a failed write as 0 bytes
  }
  size_t at = static_cast<size_t>(f->position);
  if (at + size > f->bytes.size()) f->bytes.resize(at + size);
  f->bytes.replace(at, size, buf, size);
  f->position += static_cast<long>(size);
  return static_cast<ssize_t>(size);
}

int faulty_seek(void* cookie, off64_t* offset, int whence) {
  FaultyFile* f = static_cast<FaultyFile*>(cookie);
  long target = static_cast<long>(*offset);
  if (whence == SEEK_CUR) target += f->position;
  if (whence == SEEK_END) target += static_cast<long>(f->bytes.size());
  if (target < 0 || (f->fail_seek_from >= 0 && target >= f->fail_seek_from)) {
    errno = EIO;
    return -1;
  }
  f->position = target;
  *offset = target;
  return 0;
}

int faulty_close(void* cookie) {
  if (static_cast<FaultyFile*>(cookie)->fail_close) {
    errno = EIO;
    return -1;
  }
  return 0;
}

// An INDIV2.DAT of `records` records whose ID fields all hold "ID", opened
// for update and positioned at byte 90 as the run leaves it.
FILE* open_faulty(FaultyFile* f, size_t records, bool buffered) {
  f->bytes.assign((records + 1) * kin::INDIV_RECORD_SIZE, 'x');
  for (size_t rin = 1; rin <= records; ++rin) {
    f->bytes.replace(kin::id_field_position(rin), kin::ID_LENGTH,
                     std::string("ID\0\0\0\0\0\0\0\0", kin::ID_LENGTH));
  }
  FILE* file = fopencookie(
      f, "r+", {faulty_read, faulty_write, faulty_seek, faulty_close});
  if (file == nullptr) return nullptr;
  if (!buffered) setvbuf(file, nullptr, _IONBF, 0);
  if (fseek(file, 90, SEEK_SET) != 0) {
    fclose(file);
    return nullptr;
  }
  return file;
}

bool id_is_empty(const FaultyFile& f, unsigned rin) {
  return f.bytes.compare(kin::id_field_position(rin), kin::ID_LENGTH,
                         std::string(kin::ID_LENGTH, '\0')) == 0;
}

struct FaultCase {
  const char* what;
  bool buffered;
  unsigned records;
  uint16_t count;
  unsigned fail_seek_to_rin;   // 0: seeks succeed
  unsigned fail_write_of_rin;  // 0: writes succeed
  bool fail_close;
  bool cleared;  // what clear_ids returns
  bool closed;   // what close_cleared_file returns
  const char* message;
  unsigned first_kept;  // the first RIN whose ID stays; beyond count: none
};

TEST(ClearIdsTest, ReportsTheFailedStepAndStops) {
  const FaultCase cases[] = {
      {"every step succeeds", false, 4, 3, 0, 0, false, true, true, "", 4},
      {"a failed seek names its RIN", false, 4, 3, 2, 0, false, false, true,
       "Error #5 trying to seek to RIN 2 of \"INDIV2.DAT\"!", 2},
      {"a failed write names its RIN", false, 4, 3, 0, 3, false, false, true,
       "Error #28 trying to clear ID of RIN 3 of \"INDIV2.DAT\"!", 3},
      {"a RIN above 32,767 is written without a sign", false, 40000, 40000, 0,
       40000, false, false, true,
       "Error #28 trying to clear ID of RIN 40000 of \"INDIV2.DAT\"!", 40000},
      {"buffered, a write fails at the next seek, which names the next RIN",
       true, 4, 3, 0, 2, false, false, true,
       "Error #28 trying to seek to RIN 3 of \"INDIV2.DAT\"!", 2},
      {"buffered, the last ID fails only at the close", true, 4, 3, 0, 3, false,
       true, false, "Error #28 trying to clear ID of RIN 3 of \"INDIV2.DAT\"!",
       3},
      {"a failed close is the failed clearing of the last RIN", false, 4, 3, 0,
       0, true, true, false,
       "Error #5 trying to clear ID of RIN 3 of \"INDIV2.DAT\"!", 4},
      {"with nothing written, a failed close loses nothing", false, 4, 0, 0, 0,
       true, true, true, "", 1},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(c.what);
    FaultyFile f;
    FILE* file = open_faulty(&f, c.records, c.buffered);
    ASSERT_NE(file, nullptr);
    if (c.fail_seek_to_rin != 0) {
      f.fail_seek_from = kin::id_field_position(c.fail_seek_to_rin);
    }
    if (c.fail_write_of_rin != 0) {
      f.fail_write_from = kin::id_field_position(c.fail_write_of_rin);
    }
    f.fail_close = c.fail_close;
    std::string before = f.bytes;

    testing::internal::CaptureStderr();
    bool cleared = clear_ids(file, c.count);
    bool closed = cleared ? close_cleared_file(file, c.count) : true;
    if (!cleared) fclose(file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    EXPECT_EQ(cleared, c.cleared);
    EXPECT_EQ(closed, c.closed);

    ASSERT_EQ(f.bytes.size(), before.size());
    for (unsigned rin = 1; rin <= c.records; ++rin) {
      EXPECT_EQ(id_is_empty(f, rin), rin < c.first_kept) << "RIN " << rin;
      // Nothing but the ID field changes in any record.
      f.bytes.replace(kin::id_field_position(rin), kin::ID_LENGTH, before,
                      kin::id_field_position(rin), kin::ID_LENGTH);
    }
    EXPECT_TRUE(f.bytes == before);
  }
}

}  // namespace
