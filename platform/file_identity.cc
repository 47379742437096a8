#include "platform/file_identity.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/stat.h>
#endif

namespace kin {

#ifdef _WIN32

int file_identity(FILE* file, FileIdentity* identity) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  BY_HANDLE_FILE_INFORMATION info;
  if (handle == INVALID_HANDLE_VALUE ||
      !GetFileInformationByHandle(handle, &info)) {
    return EBADF;
  }
  identity->device = info.dwVolumeSerialNumber;
  identity->file = (uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow;
  identity->length = static_cast<long long>(
      (uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow);
  return 0;
}

#else

int file_identity(FILE* file, FileIdentity* identity) {
  struct stat st;
  errno = 0;
  if (fstat(fileno(file), &st) != 0) return errno;
  identity->device = static_cast<uint64_t>(st.st_dev);
  identity->file = static_cast<uint64_t>(st.st_ino);
  identity->length = static_cast<long long>(st.st_size);
  return 0;
}

#endif

bool same_file_and_length(const FileIdentity& a, const FileIdentity& b) {
  return a.device == b.device && a.file == b.file && a.length == b.length;
}

}  // namespace kin
