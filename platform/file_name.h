#ifndef PLATFORM_FILE_NAME_H_
#define PLATFORM_FILE_NAME_H_

#include <cstdio>
#include <string>

#include "platform/file_identity.h"

namespace kin {

// Finds the name under which to open the database file `name` ("INDIV2.DAT"
// or "MARR2.DAT") in the current directory. The exact name wins when an
// entry of that name exists, even a dangling link. Otherwise, since a
// database copied from a DOS disk often arrives in lower case, the one entry
// whose name matches without regard to case is taken; with none the exact
// name is used, and opening it fails as for any missing file. With two or
// more such entries no guess is safe: writes the message naming them and
// returns false. Messages keep the upper-case name whatever this finds.
bool database_file_name(const char* name, std::string* path,
                        FILE* err = stderr);

// Opens the database file `name` as found by database_file_name, in binary
// `mode` ("rb", or "r+b" for update), without ever waiting: a name that
// resolves to anything but a regular file (a directory, a pipe, a device)
// is refused before a byte is read. Links to regular files are followed.
// On success returns the stream and, unless `identity` is null, fills it
// from the open file. On failure returns null and sets *open_error: to the
// error number of the failed open, for the caller's own message, or to 0
// when the name was refused, after writing why on `err`.
FILE* open_database_file(const char* name, const char* mode, int* open_error,
                         FileIdentity* identity, FILE* err = stderr);

// Opens `path` in binary `mode` when it is a regular file, as
// open_database_file does once it has found the path; `name` is the name
// that messages use.
FILE* open_regular_file(const char* name, const std::string& path,
                        const char* mode, int* open_error, FILE* err = stderr);

// Creates the file `name` afresh for writing in binary mode, after removing
// whatever stood under that name; the creation fails rather than follow a
// link or open a file that appeared meanwhile. Returns null with the error
// number in *error on failure.
FILE* create_new_file(const char* name, int* error);

}  // namespace kin

#endif  // PLATFORM_FILE_NAME_H_
