#include "platform/file_name.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/scoped_file.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>
#endif

namespace kin {
namespace {

const char MSG_AMBIGUOUS[] = "\"%s\" is ambiguous: %s!";
const char MSG_NOT_REGULAR[] = "\"%s\" is not a regular file!";

}  // namespace

#ifdef _WIN32

// File names here match without regard to case already.
bool database_file_name(const char* name, std::string* path, FILE*) {
  *path = name;
  return true;
}

FILE* open_regular_file(const char* name, const std::string& path,
                        const char* mode, int* open_error, FILE* err) {
  struct _stat64 st;
  if (_stat64(path.c_str(), &st) == 0 && (st.st_mode & _S_IFMT) != _S_IFREG) {
    fprintf(err, MSG_NOT_REGULAR, name);
    return nullptr;
  }
  errno = 0;
  FILE* file = fopen(path.c_str(), mode);
  if (file == nullptr) {
    *open_error = errno;
    return nullptr;
  }
  // The name may have changed hands since it was looked at.
  if (_fstat64(_fileno(file), &st) != 0 || (st.st_mode & _S_IFMT) != _S_IFREG) {
    fclose(file);
    fprintf(err, MSG_NOT_REGULAR, name);
    return nullptr;
  }
  return file;
}

FILE* create_new_file(const char* name, int* error) {
  // Whatever stands under the name goes first: a link left there must not
  // lead the write into another file, nor a second name of one.
  _unlink(name);
  errno = 0;
  int fd = _open(name, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                 _S_IREAD | _S_IWRITE);
  FILE* file = fd < 0 ? nullptr : _fdopen(fd, "wb");
  if (file == nullptr) {
    *error = errno != 0 ? errno : EIO;
    if (fd >= 0) _close(fd);
  }
  return file;
}

#else

bool database_file_name(const char* name, std::string* path, FILE* err) {
  struct stat st;
  if (lstat(name, &st) == 0) {
    *path = name;
    return true;
  }
  std::vector<std::string> matches;
  if (DIR* dir = opendir(".")) {
    while (const dirent* entry = readdir(dir)) {
      if (strcasecmp(entry->d_name, name) == 0)
        matches.push_back(entry->d_name);
    }
    closedir(dir);
  }
  if (matches.size() > 1) {
    std::string list = matches[0];
    for (size_t i = 1; i < matches.size(); ++i) list += ", " + matches[i];
    fprintf(err, MSG_AMBIGUOUS, name, list.c_str());
    return false;
  }
  *path = matches.empty() ? std::string(name) : matches[0];
  return true;
}

FILE* open_regular_file(const char* name, const std::string& path,
                        const char* mode, int* open_error, FILE* err) {
  // A directory is refused before an open for update could fail on it with
  // a number that says nothing to the user. What cannot be looked at is left
  // to the open, which reports its own error number.
  struct stat st;
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    fprintf(err, MSG_NOT_REGULAR, name);
    return nullptr;
  }
  // Without waiting, in case the name has become a pipe since: opening one
  // would wait for a writer for ever. The descriptor is checked before the
  // first read and only then made blocking.
  int flags = strchr(mode, '+') != nullptr ? O_RDWR : O_RDONLY;
  errno = 0;
  int fd = open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    *open_error = errno;
    return nullptr;
  }
  if (fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
    close(fd);
    fprintf(err, MSG_NOT_REGULAR, name);
    return nullptr;
  }
  errno = 0;
  FILE* file = nullptr;
  int status = fcntl(fd, F_GETFL);
  if (status != -1 && fcntl(fd, F_SETFL, status & ~O_NONBLOCK) == 0) {
    file = fdopen(fd, mode);
  }
  if (file == nullptr) {
    *open_error = errno;
    close(fd);
    return nullptr;
  }
  return file;
}

FILE* create_new_file(const char* name, int* error) {
  // Whatever stands under the name goes first: a link left there must not
  // lead the write into another file, nor a second name of one.
  unlink(name);
  errno = 0;
  int fd =
      open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, 0666);
  FILE* file = fd < 0 ? nullptr : fdopen(fd, "wb");
  if (file == nullptr) {
    *error = errno != 0 ? errno : EIO;
    if (fd >= 0) close(fd);
  }
  return file;
}

#endif

FILE* open_database_file(const char* name, const char* mode, int* open_error,
                         FileIdentity* identity, FILE* err) {
  *open_error = 0;
  std::string path;
  if (!database_file_name(name, &path, err)) return nullptr;
  ScopedFile file(open_regular_file(name, path, mode, open_error, err));
  if (file && identity != nullptr) {
    SystemResult known = file_identity(file.get(), identity);
    if (known.failed()) {
      *open_error = known.error;
      return nullptr;
    }
  }
  return file.release();
}

}  // namespace kin
