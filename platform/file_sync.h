// Making written bytes durable: a change counts as made only once the
// storage device holds it, so that a crash or power cut after a tool's
// success loses nothing, and an undo file is on the device before the first
// byte of the change it describes.

#ifndef PLATFORM_FILE_SYNC_H_
#define PLATFORM_FILE_SYNC_H_

#include <cstdio>

namespace kin {

// Flushes the stream's buffer and waits until the storage device holds the
// file's bytes. Returns 0, or the error number of the failed flush or sync.
int sync_file(FILE* file);

// Waits until the storage device holds the entries of the directory `path`,
// so that a file renamed into it stays renamed. Returns 0, or the error
// number. A file system that cannot sync a directory on its own counts as
// synced: it keeps its entries in step with the files.
int sync_directory(const char* path);

// Renames the file `from` to `to`, replacing `to` when it exists, as one
// step: `to` is at every moment either the old file or the new one.
// Returns 0, or the error number.
int replace_file(const char* from, const char* to);

// The error number that stands for a Windows error code in this system's
// messages. Defined on Windows only, for the platform files there.
int windows_error_number(unsigned long code);

}  // namespace kin

#endif  // PLATFORM_FILE_SYNC_H_
