#include "platform/file_lock.h"

#include <cerrno>

#ifdef _WIN32
#include <io.h>
#include <windows.h>

#include "platform/file_sync.h"
#else
#include <sys/file.h>
#endif

namespace kin {
namespace {

// The error number that stands for a lock that another open holds, on
// every system.
constexpr int HELD_ELSEWHERE = EAGAIN;

SystemResult lock_taken(bool* taken, bool value) {
  if (taken != nullptr) *taken = value;
  return system_ok();
}

}  // namespace

#ifdef _WIN32

SystemResult lock_file(FILE* file, bool exclusive, bool* taken) {
  if (taken != nullptr) *taken = false;
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
  if (handle == INVALID_HANDLE_VALUE) return system_failure(STEP_LOCK, EBADF);
  // Locks here keep every other handle from reading or writing the bytes
  // they cover, so the lock takes one byte far beyond the end of any
  // database, which nobody reads or writes.
  OVERLAPPED where = {};
  where.Offset = 0;
  where.OffsetHigh = 0x7fffffff;
  DWORD flags = LOCKFILE_FAIL_IMMEDIATELY;
  if (exclusive) flags |= LOCKFILE_EXCLUSIVE_LOCK;
  if (LockFileEx(handle, flags, 0, 1, 0, &where))
    return lock_taken(taken, true);
  DWORD error = GetLastError();
  if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) {
    return system_failure(STEP_LOCK, HELD_ELSEWHERE);
  }
  // A network share or device that has no locks.
  if (error == ERROR_NOT_SUPPORTED || error == ERROR_INVALID_FUNCTION) {
    return lock_taken(taken, false);
  }
  return system_failure(STEP_LOCK, windows_error_number(error));
}

#else

// flock, not fcntl: an fcntl lock is dropped as soon as the process closes
// any descriptor of the file, and loading closes its own while the lock must
// stay until the store is done.
SystemResult lock_file(FILE* file, bool exclusive, bool* taken) {
  if (taken != nullptr) *taken = false;
  int operation = (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB;
  for (;;) {
    if (flock(fileno(file), operation) == 0) return lock_taken(taken, true);
    int error = errno;
    if (error == EINTR) continue;
    if (error == EWOULDBLOCK) return system_failure(STEP_LOCK, HELD_ELSEWHERE);
    // Only a file system that has no locks lets the run go on unlocked; a
    // lock that fails on one that has them may leave another run unseen.
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS) {
      return lock_taken(taken, false);
    }
    return system_failure(STEP_LOCK, error);
  }
}

#endif

bool lock_held_elsewhere(const SystemResult& result) {
  return result.step == STEP_LOCK && result.error == HELD_ELSEWHERE;
}

}  // namespace kin
