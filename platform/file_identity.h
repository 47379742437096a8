// Which file an open stream is on, and whether it has changed: so that a
// run can tell that the file it locked, loaded and writes is one and the
// same, whatever renames happen under its name.

#ifndef PLATFORM_FILE_IDENTITY_H_
#define PLATFORM_FILE_IDENTITY_H_

#include <cstdint>
#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Which file an open stream reads or writes, how long that file is, and
// when it last changed. Two streams name the same file when device and
// file agree, whatever names they were opened by.
struct FileIdentity {
  uint64_t device = 0;  // the file system or volume that holds the file
  uint64_t file = 0;    // the file within it
  long long length = -1;
  // The time of the last change to the file, in the system's own units
  // (POSIX: the change time in nanoseconds; Windows: the last write time),
  // so that a rewrite that keeps the length still shows.
  long long changed = 0;
};

// Fills *identity from the file open as `file`. Fails with STEP_SIZE.
SystemResult file_identity(FILE* file, FileIdentity* identity);

// True when `a` and `b` are the same file, with the same length and the
// same time of its last change.
bool same_unchanged_file(const FileIdentity& a, const FileIdentity& b);

}  // namespace kin

#endif  // PLATFORM_FILE_IDENTITY_H_
