#include "platform/file_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "platform/file_sync.h"
#else
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#endif

namespace kin {

#ifdef _WIN32

// File names here match without regard to case already.
SystemResult database_file_name(const char* name, std::string* path,
                                std::string* /*matches*/) {
  *path = name;
  return system_ok();
}

SystemResult open_regular_file(const std::string& path, const char* mode,
                               ScopedFile* file) {
  struct _stat64 st;
  if (_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) {
    return system_failure(STEP_FILE_TYPE, 0);
  }
  errno = 0;
  ScopedFile opened(fopen(path.c_str(), mode));
  if (!opened) return system_failure(STEP_OPEN, errno);
  // The name may have changed hands since it was looked at; what cannot be
  // looked at now cannot be taken for a regular file.
  errno = 0;
  if (_fstat64(_fileno(opened.get()), &st) != 0) {
    return system_failure(STEP_OPEN, errno);
  }
  if ((st.st_mode & _S_IFMT) != _S_IFREG) {
    return system_failure(STEP_FILE_TYPE, 0);
  }
  file->reset(opened.release());
  return system_ok();
}

SystemResult create_new_file(const char* name, ScopedFile* file) {
  // Whatever stands under the name goes first: a link left there must not
  // lead the write into another file, nor a second name of one.
  _unlink(name);
  errno = 0;
  int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
  FILE* stream = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (stream == nullptr) {
    int error = errno != 0 ? errno : EIO;
    if (fd >= 0) {
      _close(fd);
      _unlink(name);
    }
    return system_failure(STEP_OPEN, error);
  }
  file->reset(stream);
  return system_ok();
}

SystemResult look_at_name(const char* name, NameKind* kind) {
  DWORD attributes = GetFileAttributesA(name);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
      *kind = ENTRY_ABSENT;
      return system_ok();
    }
    return system_failure(STEP_SIZE, windows_error_number(code));
  }
  const DWORD not_a_file = FILE_ATTRIBUTE_DIRECTORY |
                           FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE;
  *kind = (attributes & not_a_file) != 0 ? ENTRY_OTHER : ENTRY_REGULAR;
  return system_ok();
}

#else

namespace {

// Owns a directory stream, so that every way out of the search closes it.
class ScopedDirectory {
 public:
  explicit ScopedDirectory(const char* path) : dir_(opendir(path)) {}
  ~ScopedDirectory() {
    if (dir_ != nullptr) closedir(dir_);
  }
  ScopedDirectory(const ScopedDirectory&) = delete;
  ScopedDirectory& operator=(const ScopedDirectory&) = delete;
  DIR* get() const { return dir_; }

 private:
  DIR* dir_;
};

// Owns a descriptor until a stream takes it over.
class ScopedDescriptor {
 public:
  explicit ScopedDescriptor(int fd) : fd_(fd) {}
  ~ScopedDescriptor() {
    if (fd_ >= 0) close(fd_);
  }
  ScopedDescriptor(const ScopedDescriptor&) = delete;
  ScopedDescriptor& operator=(const ScopedDescriptor&) = delete;
  int get() const { return fd_; }
  // The stream made on the descriptor owns it from now on.
  void release() { fd_ = -1; }

 private:
  int fd_;
};

}  // namespace

SystemResult database_file_name(const char* name, std::string* path,
                                std::string* matches) {
  struct stat st;
  if (lstat(name, &st) == 0) {
    *path = name;
    return system_ok();
  }
  std::vector<std::string> found;
  ScopedDirectory dir(".");
  if (dir.get() != nullptr) {
    while (const dirent* entry = readdir(dir.get())) {
      if (strcasecmp(entry->d_name, name) == 0)
        found.emplace_back(entry->d_name);
    }
  }
  if (found.size() > 1) {
    *matches = found[0];
    for (size_t i = 1; i < found.size(); ++i) *matches += ", " + found[i];
    return system_failure(STEP_FIND_NAME, 0);
  }
  *path = found.empty() ? std::string(name) : found[0];
  return system_ok();
}

SystemResult open_regular_file(const std::string& path, const char* mode,
                               ScopedFile* file) {
  // A directory is refused before an open for update could fail on it with
  // a number that says nothing to the user. What cannot be looked at is left
  // to the open, which reports its own error number.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return system_failure(STEP_FILE_TYPE, 0);
  }
  // Without waiting, in case the name has become a pipe since: opening one
  // would wait for a writer for ever. The descriptor is checked before the
  // first read and only then made blocking.
  int flags = strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
  errno = 0;
  ScopedDescriptor fd(open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return system_failure(STEP_OPEN, errno);
  // What cannot be looked at once open cannot be taken for a regular file:
  // a pipe put under the name since would make a read wait for ever.
  errno = 0;
  if (fstat(fd.get(), &st) != 0) return system_failure(STEP_OPEN, errno);
  if (!S_ISREG(st.st_mode)) return system_failure(STEP_FILE_TYPE, 0);
  errno = 0;
  int status = fcntl(fd.get(), F_GETFL);
  if (status == -1 || fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return system_failure(STEP_OPEN, errno);
  }
  FILE* stream = fdopen(fd.get(), mode);
  if (stream == nullptr) return system_failure(STEP_OPEN, errno);
  fd.release();
  file->reset(stream);
  return system_ok();
}

SystemResult create_new_file(const char* name, ScopedFile* file) {
  // Whatever stands under the name goes first: a link left there must not
  // lead the write into another file, nor a second name of one.
  unlink(name);
  errno = 0;
  ScopedDescriptor fd(
      open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666));
  if (fd.get() < 0) return system_failure(STEP_OPEN, errno != 0 ? errno : EIO);
  FILE* stream = fdopen(fd.get(), "wb");
  if (stream == nullptr) {
    int error = errno != 0 ? errno : EIO;
    // Made by this call, with O_EXCL: the name is ours to take back.
    unlink(name);
    return system_failure(STEP_OPEN, error);
  }
  fd.release();
  file->reset(stream);
  return system_ok();
}

SystemResult look_at_name(const char* name, NameKind* kind) {
  struct stat st;
  if (lstat(name, &st) == 0) {
    *kind = S_ISREG(st.st_mode) ? ENTRY_REGULAR : ENTRY_OTHER;
    return system_ok();
  }
  if (errno == ENOENT) {
    *kind = ENTRY_ABSENT;
    return system_ok();
  }
  return system_failure(STEP_SIZE, errno);
}

#endif

}  // namespace kin
