#include "platform/file_lock.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <sys/file.h>

#include <cerrno>
#endif

namespace kin {

#ifdef _WIN32

LockResult lock_file(FILE* file, bool exclusive) {
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return LOCK_UNAVAILABLE;
  // Locks here keep every other handle from reading or writing the bytes
  // they cover, so the lock takes one byte far beyond the end of any
  // database, which nobody reads or writes.
  OVERLAPPED where = {};
  where.Offset = 0;
  where.OffsetHigh = 0x7fffffff;
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (LockFileEx(handle, flags, 0, 1, 0, &where)) return LOCK_TAKEN;
  DWORD error = GetLastError();
  return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
             ? LOCK_HELD_ELSEWHERE
             : LOCK_UNAVAILABLE;
}

#else

// flock, not fcntl: an fcntl lock is dropped as soon as the process closes
// any descriptor of the file, and loading closes its own while the lock must
// stay until the store is done.
LockResult lock_file(FILE* file, bool exclusive) {
  int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (flock(fileno(file), operation) == 0) return LOCK_TAKEN;
    if (errno == EINTR) continue;
    return errno == EWOULDBLOCK ? LOCK_HELD_ELSEWHERE : LOCK_UNAVAILABLE;
  }
}

#endif

}  // namespace kin
