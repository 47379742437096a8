// Real files for the unit tests of the code that writes ID fields: a scratch
// directory to work in, and a device that fails writes from a chosen byte
// on, as a full disk would.

#ifndef TESTS_TEST_FILES_H_
#define TESTS_TEST_FILES_H_

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/run_tool.h"
#include "tests/testdb.h"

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
  kintest::ScratchDir dir_;
  std::filesystem::path previous_;
};

inline void write_bytes(const char* name, const std::string& bytes) {
  kintest::write_file(name, bytes);
}

inline std::string read_bytes(const char* name) {
  return kintest::read_file(name);
}

// While the object lives, every write of this process at byte `limit` of a
// file or beyond fails with EFBIG, whatever the file's length.
class WriteLimit {
 public:
  explicit WriteLimit(long long limit) {
    signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &saved_);
    struct rlimit lower = saved_;
    lower.rlim_cur = static_cast<rlim_t>(limit);
    if (setrlimit(RLIMIT_FSIZE, &lower) != 0) abort();
  }
  ~WriteLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }
  WriteLimit(const WriteLimit&) = delete;
  WriteLimit& operator=(const WriteLimit&) = delete;

 private:
  struct rlimit saved_;
};

}  // namespace kin

#endif  // TESTS_TEST_FILES_H_
