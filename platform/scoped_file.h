// Ownership of an open stream: whatever path a function leaves by, the
// stream it opened is closed.

#ifndef PLATFORM_SCOPED_FILE_H_
#define PLATFORM_SCOPED_FILE_H_

#include <cerrno>
#include <cstdio>

#include "platform/system_result.h"

namespace kin {

class ScopedFile {
 public:
  explicit ScopedFile(FILE* file = nullptr) : file_(file) {}
  // Unchecked: a close whose result matters is made with close() before
  // the owner goes.
  ~ScopedFile() {
    if (file_ != nullptr) fclose(file_);
  }
  ScopedFile(const ScopedFile&) = delete;
  ScopedFile& operator=(const ScopedFile&) = delete;

  FILE* get() const { return file_; }
  explicit operator bool() const { return file_ != nullptr; }

  // Takes `file` over, after closing the stream held so far unchecked.
  void reset(FILE* file) {
    if (file_ != nullptr) fclose(file_);
    file_ = file;
  }

  // Gives the stream up to the caller, who closes it.
  FILE* release() {
    FILE* file = file_;
    file_ = nullptr;
    return file;
  }

  // Closes the stream; STEP_CLOSE with the error number when that fails. A
  // failure that sets no error number still carries one (EIO), so that the
  // number alone can never pass for success. Closing no stream succeeds.
  SystemResult close() {
    FILE* file = release();
    if (file == nullptr) return system_ok();
    errno = 0;
    if (fclose(file) == 0) return system_ok();
    return system_failure(STEP_CLOSE, errno != 0 ? errno : EIO);
  }

 private:
  FILE* file_;
};

}  // namespace kin

#endif  // PLATFORM_SCOPED_FILE_H_
