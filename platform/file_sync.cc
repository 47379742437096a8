#include "platform/file_sync.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kin {

#ifdef _WIN32

int windows_error_number(unsigned long code) {
  switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT:
      return EACCES;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return ENOSPC;
    case ERROR_INVALID_HANDLE:
      return EBADF;
    default:
      return EIO;
  }
}

int sync_file(FILE* file) {
  errno = 0;
  if (fflush(file) != 0) return errno != 0 ? errno : EIO;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  if (!FlushFileBuffers(handle)) return windows_error_number(GetLastError());
  return 0;
}

// NTFS journals its directory entries itself, and a replacement made with
// MOVEFILE_WRITE_THROUGH returns only once the rename is on the device.
int sync_directory(const char*) { return 0; }

int replace_file(const char* from, const char* to) {
  if (!MoveFileExA(from, to,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return windows_error_number(GetLastError());
  }
  return 0;
}

#else

namespace {

// fsync, or where it leaves the bytes in the drive's own cache (macOS), the
// call that empties that cache too.
int sync_descriptor(int fd) {
#ifdef F_FULLFSYNC
  if (fcntl(fd, F_FULLFSYNC) == 0) return 0;
#endif
  while (fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

}  // namespace

int sync_file(FILE* file) {
  errno = 0;
  if (fflush(file) != 0) return errno != 0 ? errno : EIO;
  return sync_descriptor(fileno(file));
}

int sync_directory(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return errno;
  int error = sync_descriptor(fd);
  close(fd);
  if (error == EINVAL || error == ENOTSUP) return 0;
  return error;
}

int replace_file(const char* from, const char* to) {
  return rename(from, to) == 0 ? 0 : errno;
}

#endif

}  // namespace kin
