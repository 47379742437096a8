#ifndef PLATFORM_FILE_IDENTITY_H_
#define PLATFORM_FILE_IDENTITY_H_

#include <cstdint>
#include <cstdio>

namespace kin {

// Which file an open stream reads or writes, and how long that file is.
// Two streams name the same file when device and file agree, whatever
// names they were opened by.
struct FileIdentity {
  uint64_t device = 0;  // the file system or volume that holds the file
  uint64_t file = 0;    // the file within it
  long long length = -1;
};

// Fills *identity from the file open as `file`. Returns 0, or the error
// number of the failed call.
int file_identity(FILE* file, FileIdentity* identity);

// True when `a` and `b` are the same file with the same length.
bool same_file_and_length(const FileIdentity& a, const FileIdentity& b);

}  // namespace kin

#endif  // PLATFORM_FILE_IDENTITY_H_
