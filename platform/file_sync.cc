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

namespace {

// A flush that fails sets errno on every system that says why.
SystemResult flush_stream(FILE* file) {
  errno = 0;
  if (fflush(file) == 0) return system_ok();
  return system_failure(STEP_WRITE, errno != 0 ? errno : EIO);
}

}  // namespace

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
    case ERROR_ALREADY_EXISTS:
    case ERROR_FILE_EXISTS:
      return EEXIST;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return ENOMEM;
    default:
      return EIO;
  }
}

SystemResult sync_file(FILE* file) {
  SystemResult flushed = flush_stream(file);
  if (flushed.failed()) return flushed;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return system_failure(STEP_SYNC, EBADF);
  if (!FlushFileBuffers(handle)) {
    return system_failure(STEP_SYNC, windows_error_number(GetLastError()));
  }
  return system_ok();
}

// NTFS journals its directory entries itself, and a replacement made with
// MOVEFILE_WRITE_THROUGH returns only once the rename is on the device.
SystemResult sync_directory(const char*) { return system_ok(); }

SystemResult replace_file(const char* from, const char* to) {
  if (!MoveFileExA(from, to,
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return system_failure(STEP_RENAME, windows_error_number(GetLastError()));
  }
  return system_ok();
}

SystemResult link_file(const char* existing, const char* name) {
  if (!CreateHardLinkA(name, existing, nullptr)) {
    return system_failure(STEP_RENAME, windows_error_number(GetLastError()));
  }
  return system_ok();
}

SystemResult remove_file(const char* name) {
  if (!DeleteFileA(name)) {
    return system_failure(STEP_REMOVE, windows_error_number(GetLastError()));
  }
  return system_ok();
}

SystemResult create_empty_file(const char* name) {
  HANDLE handle = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    return system_failure(STEP_OPEN, windows_error_number(GetLastError()));
  }
  // Nothing was written: a failed close loses nothing.
  CloseHandle(handle);
  return system_ok();
}

#else

namespace {

// fsync, or where it leaves the bytes in the drive's own cache (macOS), the
// call that empties that cache too. Returns 0 or the error number.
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

SystemResult sync_file(FILE* file) {
  SystemResult flushed = flush_stream(file);
  if (flushed.failed()) return flushed;
  int error = sync_descriptor(fileno(file));
  return error == 0 ? system_ok() : system_failure(STEP_SYNC, error);
}

SystemResult sync_directory(const char* path) {
  int fd = open(path, O_RDONLY);
  if (fd < 0) return system_failure(STEP_OPEN, errno);
  int error = sync_descriptor(fd);
  // Only read: a failed close loses nothing.
  close(fd);
  if (error == 0 || error == EINVAL || error == ENOTSUP) return system_ok();
  return system_failure(STEP_SYNC_DIRECTORY, error);
}

SystemResult replace_file(const char* from, const char* to) {
  if (rename(from, to) == 0) return system_ok();
  return system_failure(STEP_RENAME, errno);
}

SystemResult link_file(const char* existing, const char* name) {
  if (link(existing, name) == 0) return system_ok();
  return system_failure(STEP_RENAME, errno);
}

SystemResult remove_file(const char* name) {
  if (unlink(name) == 0) return system_ok();
  return system_failure(STEP_REMOVE, errno);
}

SystemResult create_empty_file(const char* name) {
  // O_EXCL fails on any name that exists, a link included.
  int fd = open(name, O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
  if (fd < 0) return system_failure(STEP_OPEN, errno);
  // Nothing was written: a failed close loses nothing.
  close(fd);
  return system_ok();
}

#endif

}  // namespace kin
