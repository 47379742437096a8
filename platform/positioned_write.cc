#include "platform/positioned_write.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/file_sync.h"
#else
#include <unistd.h>
#endif

namespace kin {
namespace {

// See set_positioned_write_limit.
long long write_limit = -1;

int write_at(FILE* file, const void* data, size_t size, long long offset);

}  // namespace

void set_positioned_write_limit(long long limit) { write_limit = limit; }

int positioned_write(FILE* file, const void* data, size_t size,
                     long long offset) {
  if (write_limit < 0 || offset + static_cast<long long>(size) <= write_limit) {
    return write_at(file, data, size, offset);
  }
  if (offset < write_limit) {
    int error =
        write_at(file, data, static_cast<size_t>(write_limit - offset), offset);
    if (error != 0) return error;
  }
  return EFBIG;
}

#ifdef _WIN32

namespace {

// The offset of a synchronous handle's read or write is given in its
// OVERLAPPED.
OVERLAPPED overlapped_at(long long offset) {
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  at.OffsetHigh =
      static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  return at;
}

int write_at(FILE* file, const void* data, size_t size, long long offset) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at = overlapped_at(offset);
    DWORD written = 0;
    if (!WriteFile(handle, p, static_cast<DWORD>(size), &written, &at)) {
      return windows_error_number(GetLastError());
    }
    if (written == 0) return ENOSPC;
    p += written;
    size -= written;
    offset += written;
  }
  return 0;
}

}  // namespace

int positioned_read(FILE* file, void* data, size_t size, long long offset,
                    size_t* got) {
  *got = 0;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  char* p = static_cast<char*>(data);
  while (size > 0) {
    OVERLAPPED at = overlapped_at(offset);
    DWORD read = 0;
    if (!ReadFile(handle, p, static_cast<DWORD>(size), &read, &at)) {
      DWORD code = GetLastError();
      if (code == ERROR_HANDLE_EOF) return 0;
      return windows_error_number(code);
    }
    if (read == 0) return 0;
    p += read;
    size -= read;
    offset += read;
    *got += read;
  }
  return 0;
}

#else

namespace {

int write_at(FILE* file, const void* data, size_t size, long long offset) {
  int fd = fileno(file);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = pwrite(fd, p, size, static_cast<off_t>(offset));
    if (written < 0) {
      // The stop signals are held during a store, but a handler that some
      // other signal runs may still interrupt the call.
      if (errno == EINTR) continue;
      return errno;
    }
    if (written == 0) return ENOSPC;
    p += written;
    size -= static_cast<size_t>(written);
    offset += written;
  }
  return 0;
}

}  // namespace

int positioned_read(FILE* file, void* data, size_t size, long long offset,
                    size_t* got) {
  *got = 0;
  int fd = fileno(file);
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t read = pread(fd, p, size, static_cast<off_t>(offset));
    if (read < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (read == 0) return 0;
    p += read;
    size -= static_cast<size_t>(read);
    offset += read;
    *got += static_cast<size_t>(read);
  }
  return 0;
}

#endif

}  // namespace kin
