// The one open of a database file for every tool: the file found by its
// name as the genealogy application's users copy it, only ever a regular
// file, with its identity and the lock that keeps other runs of these tools
// away, and each failure worded here.

#ifndef FAMILYDB_OPEN_DATABASE_H_
#define FAMILYDB_OPEN_DATABASE_H_

#include <cstdio>
#include <string>

#include "familydb/messages.h"
#include "platform/file_identity.h"
#include "platform/system_result.h"

namespace kin {

enum DatabaseLock : unsigned char {
  UNLOCKED,        // a lock held already by another open of the tool
  SHARED_LOCK,     // a tool that only reads
  EXCLUSIVE_LOCK,  // a tool that writes
};

// Opens the database file `name` ("INDIV2.DAT" or "MARR2.DAT") in binary
// `mode` ("rb", or "r+b" for update), found as database_file_name finds it
// and refused unless it is a regular file; fills *identity unless it is
// null, and takes `lock`, which lasts until the stream is closed. A file
// system that takes no locks is used unlocked, as the database's own
// application uses it. On failure writes the message on `err` and returns
// null: `open_message`, which takes the error number and then the name, for
// an open that failed or a file whose identity cannot be learnt; the same
// words for every tool when the name is ambiguous or no regular file, or
// another run holds the lock or the lock fails; `memory_message`, which
// takes the name, when the C library has no memory for the stream.
FILE* open_database(const char* name, const char* mode, FILE* err = stderr,
                    FileIdentity* identity = nullptr,
                    DatabaseLock lock = UNLOCKED,
                    const char* open_message = MSG_OPEN,
                    const char* memory_message = MSG_NO_MEMORY);

// Opens INDIV2.DAT as open_database does, with the lock of a tool that
// writes (`exclusive`) or only reads, into *lock; the lock lasts until *lock
// is closed. Returns false, after writing the message, when the name is
// refused, another run holds the lock or the lock fails. When INDIV2.DAT cannot
// be opened at all, returns true with *lock null: loading then fails with its
// own message.
bool lock_individual_file(bool exclusive, FILE** lock, FILE* err = stderr);

// Writes the message for `failure`, a failed open of the file `name` as
// open_regular_file or open_database reports it: `open_message` with the
// error number and the name for a failed open, `memory_message` with the
// name for an open that had no memory for its stream, or the words for a
// name that holds no regular file, for one that `matches` (the names found)
// make ambiguous, or for a lock in the way or failed.
void print_open_failure(const SystemResult& failure, const char* name,
                        const char* open_message, FILE* err,
                        const std::string& matches = std::string(),
                        const char* memory_message = MSG_NO_MEMORY);

}  // namespace kin

#endif  // FAMILYDB_OPEN_DATABASE_H_
