// Finding and opening files by name. Every call here prints nothing: it
// returns the step that failed and the error number (system_result.h), and
// its caller words the message.

#ifndef PLATFORM_FILE_NAME_H_
#define PLATFORM_FILE_NAME_H_

#include <string>

#include "platform/scoped_file.h"
#include "platform/system_result.h"

namespace kin {

// Finds the name under which to open the database file `name` ("INDIV2.DAT"
// or "MARR2.DAT") in the current directory. The exact name wins when an
// entry of that name exists, even a dangling link. Otherwise, since a
// database copied from a DOS disk often arrives in lower case, the one entry
// whose name matches without regard to case is taken; with none the exact
// name is used, and opening it fails as for any missing file. With two or
// more such entries no guess is safe: returns STEP_FIND_NAME (error 0), with
// their names, joined by ", " in the order the directory lists them, in
// *matches.
SystemResult database_file_name(const char* name, std::string* path,
                                std::string* matches);

// Opens `path` in binary `mode` ("rb", or "r+b" for update) into *file,
// without ever waiting: a name that resolves to anything but a regular file
// (a directory, a pipe, a device) is refused before a byte is read, with
// STEP_FILE_TYPE. Links to regular files are followed. A failed open, or a
// failure to look at what it opened, gives STEP_OPEN and its error number.
SystemResult open_regular_file(const std::string& path, const char* mode,
                               ScopedFile* file);

// Creates the file `name` afresh into *file, for writing in binary mode,
// after removing whatever stood under that name; the creation fails rather
// than follow a link or open a file that appeared meanwhile (STEP_OPEN).
// A file made but not opened as a stream is removed again: a failure leaves
// no name behind.
SystemResult create_new_file(const char* name, ScopedFile* file);

// What stands under a name of the current directory, the name itself
// looked at: a symbolic link is ENTRY_OTHER wherever it leads.
enum NameKind : unsigned char {
  ENTRY_ABSENT,   // nothing
  ENTRY_REGULAR,  // a regular file
  ENTRY_OTHER,    // a directory, a link, a pipe, a socket, a device
};

// Puts into *kind what stands under `name`. Fails with STEP_SIZE when that
// cannot be learnt.
SystemResult look_at_name(const char* name, NameKind* kind);

}  // namespace kin

#endif  // PLATFORM_FILE_NAME_H_
