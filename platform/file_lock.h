// The advisory lock by which the tools keep out of each other's way on a
// database: shared for a run that only reads, exclusive for one that writes.

#ifndef PLATFORM_FILE_LOCK_H_
#define PLATFORM_FILE_LOCK_H_

#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Takes an advisory lock on the file open as `file`, exclusive or shared,
// without waiting. The lock belongs to this open of the file: another open
// of it, in this process or another, conflicts with it, and it lasts until
// `file` is closed. Only other runs of these tools take the lock; nothing
// else that reads or writes the file is kept away by it.
//
// Succeeds with *taken (when not null) true once the lock is held, and with
// *taken false on a file system that takes no locks at all, which is used
// unlocked, as the database's own application uses it. Any other failure
// is STEP_LOCK; lock_held_elsewhere tells the one of a lock in the way.
SystemResult lock_file(FILE* file, bool exclusive, bool* taken = nullptr);

// Whether `result`, of lock_file, is a lock that another open holds.
bool lock_held_elsewhere(const SystemResult& result);

}  // namespace kin

#endif  // PLATFORM_FILE_LOCK_H_
