// Real files for the unit tests of the code that writes ID fields: a scratch
// directory to work in, and a device that fails writes from a chosen byte
// on, as a full disk would.

#ifndef FAMILYDB_TEST_FILES_H_
#define FAMILYDB_TEST_FILES_H_

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace kin {

// A fresh directory that is the current directory while the object lives,
// removed with everything in it afterwards.
class InScratchDir {
 public:
  InScratchDir() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd) == nullptr) abort();
    previous_ = cwd;
    const char* tmp = getenv("TMPDIR");
    std::string templ =
        std::string(tmp && *tmp ? tmp : "/tmp") + "/kinunit.XXXXXX";
    if (mkdtemp(&templ[0]) == nullptr || chdir(templ.c_str()) != 0) abort();
    path_ = templ;
  }
  ~InScratchDir() {
    if (chdir(previous_.c_str()) != 0) abort();
    std::string cmd = "rm -rf '" + path_ + "'";
    if (system(cmd.c_str()) != 0)
      fprintf(stderr, "cannot remove %s\n", path_.c_str());
  }
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  std::string previous_;
  std::string path_;
};

inline void write_bytes(const char* name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string read_bytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  if (!in) return "<missing>";
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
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

#endif  // FAMILYDB_TEST_FILES_H_
