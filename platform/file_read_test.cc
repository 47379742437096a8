// The error number of a short read: 0 when the file ends early, whatever an
// earlier call left in errno; the read's own number after a read error.

#include "platform/file_read.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "tests/test_files.h"

namespace kin {
namespace {

// The error number of a read through a stream opened for appending only: the
// descriptor is not open for reading (EBADF) on POSIX systems, while the
// Windows C runtime marks the stream's error without setting a number.
#ifdef _WIN32
constexpr int APPEND_ONLY_READ_ERROR = 0;
#else
constexpr int APPEND_ONLY_READ_ERROR = EBADF;
#endif

TEST(ReadFullyTest, ShortReadsCarryTheirOwnErrorNumber) {
  InScratchDir dir;
  write_bytes("A", "0123456789");
  struct Case {
    const char* what;
    const char* mode;  // how "A" is opened
    size_t size;       // bytes asked for
    SystemStep step;
    int error;
  } cases[] = {
      {"the whole file", "rb", 10, STEP_NONE, 0},
      {"less than the file holds", "rb", 4, STEP_NONE, 0},
      {"more than the file holds", "rb", 11, STEP_READ, 0},
      {"a stream that cannot read", "ab", 4, STEP_READ, APPEND_ONLY_READ_ERROR},
  };
  for (const Case& c : cases) {
    FILE* file = fopen("A", c.mode);
    ASSERT_NE(file, nullptr) << c.what;
    char buffer[16];
    // Left behind by an earlier call; it must not pass for the read's own.
    errno = ERANGE;
    SystemResult read = read_fully(file, buffer, c.size);
    fclose(file);
    EXPECT_EQ(read.step, c.step) << c.what;
    EXPECT_EQ(read.error, c.error) << c.what;
  }
}

TEST(ReadSomeTest, TheEndOfTheFileIsNoFailure) {
  InScratchDir dir;
  write_bytes("A", "0123456789");
  FILE* file = fopen("A", "rb");
  ASSERT_NE(file, nullptr);
  char buffer[16];
  size_t got = 0;
  SystemResult read = read_some(file, buffer, sizeof buffer, &got);
  fclose(file);
  EXPECT_FALSE(read.failed());
  EXPECT_EQ(got, 10u);
  EXPECT_EQ(std::string(buffer, got), "0123456789");
}

}  // namespace
}  // namespace kin
