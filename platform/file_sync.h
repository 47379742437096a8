// Making written bytes durable, and the names of files: a change counts as
// made only once the storage device holds it, so that a crash or power cut
// after a tool's success loses nothing, and an undo file is on the device
// before the first byte of the change it describes.

#ifndef PLATFORM_FILE_SYNC_H_
#define PLATFORM_FILE_SYNC_H_

#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Flushes the stream's buffer (STEP_WRITE when that fails) and waits until
// the storage device holds the file's bytes (STEP_SYNC).
SystemResult sync_file(FILE* file);

// Waits until the storage device holds the entries of the directory `path`,
// so that a file renamed into it stays renamed. Fails with STEP_OPEN when
// the directory cannot be opened, else with STEP_SYNC_DIRECTORY. A file
// system that cannot sync a directory on its own counts as synced: it keeps
// its entries in step with the files.
SystemResult sync_directory(const char* path);

// Renames the file `from` to `to`, replacing `to` when it exists, as one
// step: `to` is at every moment either the old file or the new one. Fails
// with STEP_RENAME.
SystemResult replace_file(const char* from, const char* to);

// Gives the file `existing` the second name `name`, which must be free, so
// that the file stays when `existing` is replaced. Fails with STEP_RENAME,
// also on file systems without second names.
SystemResult link_file(const char* existing, const char* name);

// Removes the name `name`. Fails with STEP_REMOVE; ENOENT when there is no
// such name.
SystemResult remove_file(const char* name);

// Creates the empty file `name`, whose name alone says something, where
// nothing stands under the name, not even a link. Fails with STEP_OPEN;
// EEXIST when something stands there already.
SystemResult create_empty_file(const char* name);

// The error number that stands for a Windows error code in this system's
// messages. Defined on Windows only, for the platform files there.
int windows_error_number(unsigned long code);

}  // namespace kin

#endif  // PLATFORM_FILE_SYNC_H_
