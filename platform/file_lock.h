#ifndef PLATFORM_FILE_LOCK_H_
#define PLATFORM_FILE_LOCK_H_

#include <cstdio>

namespace kin {

enum LockResult {
  LOCK_TAKEN,
  LOCK_HELD_ELSEWHERE,  // another open of the file holds a lock in the way
  LOCK_UNAVAILABLE,     // the file system takes no locks
};

// Takes an advisory lock on the file open as `file`, exclusive or shared,
// without waiting. The lock belongs to this open of the file: another open
// of it, in this process or another, conflicts with it, and it lasts until
// `file` is closed. Only other runs of these tools take the lock; nothing
// else that reads or writes the file is kept away by it.
LockResult lock_file(FILE* file, bool exclusive);

// Locks the database file `name` open as `file`, as lock_file does. When
// another run holds the lock, writes the message on `err` and returns
// false. A file system that takes no locks is used unlocked, as the
// database's own application uses it.
bool lock_database_file(FILE* file, const char* name, bool exclusive,
                        FILE* err = stderr);

// Opens the database file `name` in `mode`, as open_database_file does, and
// locks it as lock_database_file does; the lock lasts until the stream is
// closed. Returns null on failure: *open_error is then the error number of
// a failed open, for the caller's own message, or 0 when the message (a
// refused name, a lock held elsewhere) is out already.
FILE* open_locked_database_file(const char* name, const char* mode,
                                bool exclusive, int* open_error,
                                FILE* err = stderr);

}  // namespace kin

#endif  // PLATFORM_FILE_LOCK_H_
