// Ownership of an open stream: whatever path a function leaves by, the
// stream it opened is closed.

#ifndef PLATFORM_SCOPED_FILE_H_
#define PLATFORM_SCOPED_FILE_H_

#include <cerrno>
#include <cstdio>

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

  // Gives the stream up to the caller, who closes it.
  FILE* release() {
    FILE* file = file_;
    file_ = nullptr;
    return file;
  }

  // Closes the stream; 0, or the error number of the failed close. A
  // failure that sets no error number still counts as one (EIO), so that it
  // can never pass for success. Closing no stream succeeds.
  int close() {
    FILE* file = release();
    if (file == nullptr) return 0;
    errno = 0;
    if (fclose(file) == 0) return 0;
    return errno != 0 ? errno : EIO;
  }

 private:
  FILE* file_;
};

}  // namespace kin

#endif  // PLATFORM_SCOPED_FILE_H_
