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

}  // namespace kin

#endif  // PLATFORM_FILE_LOCK_H_
