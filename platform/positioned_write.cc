/*
 * Reads and writes blocks at a byte offset straight through the file's handle or descriptor,
 * passing by the stream's buffer. positioned_write applies the test limit and leaves the transfer
 * to write_at, which has one version for Windows and one for other systems. Both directions loop
 * over short transfers, moving pointer, offset and remaining size together, and count the bytes as
 * they go, so the count also holds after a failure.
 */
#include "platform/positioned_write.h"

#include <cerrno>

#include "platform/positioned_write_for_testing.h"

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

// Writes all `size` bytes, adding those that reached the file to *written;
// 0 or the error number.
int write_at(FILE* file, const void* data, size_t size, long long offset,
             size_t* written);

}  // namespace

// Stays in force for every later positioned_write in the process until set again; reads ignore it.
void set_positioned_write_limit(long long limit) { write_limit = limit; }

SystemResult positioned_write(FILE* file, const void* data, size_t size,
                              long long offset, size_t* written) {
  size_t done = 0;
  int error = 0;
  // A write that ends exactly at the limit still fits. With limit 6, 4 bytes at offset 2 pass
  // whole, while 6 bytes there would end at 8: the first 4 are written, done becomes 4 and the
  // result is EFBIG.
  if (write_limit < 0 || offset + static_cast<long long>(size) <= write_limit) {
    error = write_at(file, data, size, offset, &done);
  } else {
    if (offset < write_limit) {
      error = write_at(file, data, static_cast<size_t>(write_limit - offset),
                       offset, &done);
    }
    // An error from the device itself takes precedence over the simulated one.
    if (error == 0) error = EFBIG;
  }
  if (written != nullptr) *written = done;
  return error == 0 ? system_ok() : system_failure(STEP_WRITE, error);
}

#ifdef _WIN32

namespace {

// The offset of a synchronous handle's read or write is given in its
// OVERLAPPED.
OVERLAPPED overlapped_at(long long offset) {
  // Splits the offset into two 32-bit halves: 0x100000005 gives Offset 5 and OffsetHigh 1.
  OVERLAPPED at = {};
  at.Offset = static_cast<DWORD>(offset & 0xffffffffu);
  at.OffsetHigh =
      static_cast<DWORD>(static_cast<unsigned long long>(offset) >> 32);
  return at;
}

int write_at(FILE* file, const void* data, size_t size, long long offset,
             size_t* done) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return EBADF;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    OVERLAPPED at = overlapped_at(offset);
    DWORD written = 0;
    if (!WriteFile(handle, p, static_cast<DWORD>(size), &written, &at)) {
      return windows_error_number(GetLastError());
    }
    // Without this, a device that takes nothing and reports no error would keep the loop running
    // forever.
    if (written == 0) return ENOSPC;
    p += written;
    size -= written;
    offset += written;
    *done += written;
  }
  return 0;
}

}  // namespace

SystemResult positioned_read(FILE* file, void* data, size_t size,
                             long long offset, size_t* got) {
  *got = 0;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return system_failure(STEP_READ, EBADF);
  char* p = static_cast<char*>(data);
  while (size > 0) {
    OVERLAPPED at = overlapped_at(offset);
    DWORD read = 0;
    if (!ReadFile(handle, p, static_cast<DWORD>(size), &read, &at)) {
      DWORD code = GetLastError();
      // Reading at or past the end with an OVERLAPPED offset is reported as an error; here it is a
      // success, with *got holding what came before.
      if (code == ERROR_HANDLE_EOF) return system_ok();
      return system_failure(STEP_READ, windows_error_number(code));
    }
    if (read == 0) return system_ok();
    p += read;
    size -= read;
    offset += read;
    *got += read;
  }
  return system_ok();
}

#else

namespace {

int write_at(FILE* file, const void* data, size_t size, long long offset,
             size_t* done) {
  int fd = fileno(file);
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t written = pwrite(fd, p, size, static_cast<off_t>(offset));
    // After EINTR nothing has been transferred, so the same piece is tried again with pointer,
    // offset and size unchanged.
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
    *done += static_cast<size_t>(written);
  }
  return 0;
}

}  // namespace

SystemResult positioned_read(FILE* file, void* data, size_t size,
                             long long offset, size_t* got) {
  *got = 0;
  int fd = fileno(file);
  char* p = static_cast<char*>(data);
  // Only a read of 0 bytes means the end of the file; a short one is followed by another. Asking
  // for 16 bytes at offset 2 of a 10-byte file gets 8, then 0, and succeeds with *got at 8.
  while (size > 0) {
    ssize_t read = pread(fd, p, size, static_cast<off_t>(offset));
    if (read < 0) {
      if (errno == EINTR) continue;
      return system_failure(STEP_READ, errno);
    }
    if (read == 0) return system_ok();
    p += read;
    size -= static_cast<size_t>(read);
    offset += read;
    *got += static_cast<size_t>(read);
  }
  return system_ok();
}

#endif

}  // namespace kin
