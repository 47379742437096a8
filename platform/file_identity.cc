/*
 * Fills a FileIdentity from an open stream, through its handle on Windows and its descriptor
 * elsewhere, and compares two of them. Asking the open file and not its name keeps the answer
 * right after a rename. The fields are written only once the system's query has succeeded, so a
 * failure leaves the caller's struct as it was.
 */
#include "platform/file_identity.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/file_sync.h"
#else
#include <sys/stat.h>
#endif

namespace kin {

#ifdef _WIN32

SystemResult file_identity(FILE* file, FileIdentity* identity) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return system_failure(STEP_SIZE, EBADF);
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) {
    return system_failure(STEP_SIZE, windows_error_number(GetLastError()));
  }
  identity->device = info.dwVolumeSerialNumber;
  // Widened first, since a 32-bit value cannot be shifted by 32: high 1 and low 2 give
  // 0x100000002.
  identity->file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity->length = static_cast<long long>(
      (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  identity->changed = static_cast<long long>(
      (uint64_t{info.ftLastWriteTime.dwHighDateTime} << 32) |
      info.ftLastWriteTime.dwLowDateTime);
  return system_ok();
}

#else

namespace {

// Where the system keeps the change time to the nanosecond.
#ifdef __APPLE__
long long change_time(const struct stat& st) {
  return static_cast<long long>(st.st_ctimespec.tv_sec) * 1000000000 +
         st.st_ctimespec.tv_nsec;
}
#else
long long change_time(const struct stat& st) {
  // Widened first so that the product fits even where time_t has 32 bits: 2 s and 5 ns give
  // 2000000005.
  return static_cast<long long>(st.st_ctim.tv_sec) * 1000000000 +
         st.st_ctim.tv_nsec;
}
#endif

}  // namespace

SystemResult file_identity(FILE* file, FileIdentity* identity) {
  struct stat st;
  errno = 0;
  if (fstat(fileno(file), &st) != 0) return system_failure(STEP_SIZE, errno);
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->file = static_cast<uint64_t>(st.st_ino);
  identity->length = static_cast<long long>(st.st_size);
  identity->changed = change_time(st);
  return system_ok();
}

#endif

// Two structs never filled compare equal, so both file_identity calls must have succeeded.
bool same_unchanged_file(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.file == b.file && a.length == b.length &&
         a.changed == b.changed;
}

}  // namespace kin
