// Real files for the unit tests of the code that reads and writes them: a
// scratch directory that is the current one, and a device that fails
// writes from a chosen byte on, as a full disk would. Nothing here runs a
// tool or needs a layer above platform/.

#ifndef TESTS_TEST_FILES_H_
#define TESTS_TEST_FILES_H_

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/positioned_write_for_testing.h"
#include "tests/scratch_dir.h"

namespace kin {

// A fresh directory that is the current directory while the object lives,
// removed with everything in it afterwards.
class InScratchDir {
 public:
  InScratchDir() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir_.path());
  }
  ~InScratchDir() { std::filesystem::current_path(previous_); }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  kintest::TempDir dir_;
  std::filesystem::path previous_;
};

inline void write_bytes(const char* name, const std::string& bytes) {
  kintest::write_file(name, bytes);
}

inline std::string read_bytes(const char* name) {
  return kintest::read_file(name);
}

// While the object lives, every positioned write of this process at byte
// `limit` of a file or beyond fails with EFBIG, whatever the file's length,
// as on a device that is full from there; -1 sets no limit. The same on
// every system, unlike a file-size limit of the process.
class WriteLimit {
 public:
  explicit WriteLimit(long long limit) { set_positioned_write_limit(limit); }
  ~WriteLimit() { set_positioned_write_limit(-1); }
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;
};

// The error number of a write through a stream opened for reading only:
// the descriptor is not open for writing (EBADF) on POSIX systems, while
// Windows denies the access (EACCES).
#ifdef _WIN32
constexpr int READ_ONLY_WRITE_ERROR = EACCES;
#else
constexpr int READ_ONLY_WRITE_ERROR = EBADF;
#endif

}  // namespace kin

#endif  // TESTS_TEST_FILES_H_
