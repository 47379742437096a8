// The one open of a database file for every tool: the file found by its
// name as the genealogy application's users copy it, only ever a regular
// file, with its identity and the lock that keeps other runs of these tools
// away, and each failure worded here or in the words its tool gives.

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

// A failed open of the file `name`, with the system's error number, in a
// tool's words, on `err`.
using OpenFailedMessage = void (*)(int error, const char* name, FILE* err);

// The words of most tools: MSG_OPEN.
void print_open_error(int error, const char* name, FILE* err);

// How open_database opens a file, and the words of the failures that differ
// from tool to tool; the defaults are those of a tool that only reads.
struct DatabaseOpen {
  const char* mode = "rb";  // binary always; "r+b" for update
  FILE* err = stderr;       // where a failure is reported
  // Filled with the file's identity, unless null.
  FileIdentity* identity = nullptr;
  // Taken once the file is open; it lasts until the stream is closed.
  DatabaseLock lock = UNLOCKED;
  // An open that failed, or a file whose identity cannot be learnt.
  OpenFailedMessage open_failed = print_open_error;
  // The C library had no memory for the stream.
  NoMemoryMessage no_memory = print_no_memory;
};

// Opens the database file `name` ("INDIV2.DAT" or "MARR2.DAT") as `how`
// says, found as database_file_name finds it and refused unless it is a
// regular file. A file system that takes no locks is used unlocked, as the
// database's own application uses it. On failure writes the message on
// how.err and returns null: the words of `how` for a failed open, for an
// identity that cannot be learnt and for no memory; the same words for
// every tool when the name is ambiguous or no regular file, or another run
// holds the lock or the lock fails.
FILE* open_database(const char* name, const DatabaseOpen& how);

// Opens INDIV2.DAT as open_database does, with the lock of a tool that
// writes (`exclusive`) or only reads, into *lock; the lock lasts until *lock
// is closed. On failure writes the message on `err`, as open_database words
// it, and returns false: no run goes on without the lock. A run whose
// loading says "Reading INDIV2.DAT." before it opens the file may leave a
// failed open to be reported after that line: with `open_failure` not null,
// an open that fails gives true, *lock null and the failure in
// *open_failure, for print_open_failure.
bool lock_individual_file(bool exclusive, FILE** lock, FILE* err = stderr,
                          SystemResult* open_failure = nullptr);

// Writes the message for `failure`, a failed open of the file `name` as
// open_regular_file or open_database reports it, on how.err: the words of
// `how` for a failed open, for an identity that cannot be learnt and for an
// open that had no memory for its stream; for a name that holds no regular
// file, for one that `matches` (the names found) make ambiguous, or for a
// lock in the way or failed, the words of every tool.
void print_open_failure(const SystemResult& failure, const char* name,
                        const DatabaseOpen& how,
                        const std::string& matches = std::string());

}  // namespace kin

#endif  // FAMILYDB_OPEN_DATABASE_H_
