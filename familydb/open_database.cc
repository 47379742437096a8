/*
 * Opens a database file in a fixed order: resolve the name, open it as a regular file, learn its
 * identity if asked, then lock it if asked. The first step that fails ends the sequence, and its
 * SystemResult carries the step, from which print_open_failure picks the message. open_database
 * and lock_individual_file share this path and differ in whose words report a failure and whether
 * an open failure may be left to the caller.
 */
#include "familydb/open_database.h"

#include <cerrno>

#include "platform/file_lock.h"
#include "platform/file_name.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_AMBIGUOUS[] = "\"%s\" is ambiguous: %s!";
const char MSG_IN_USE[] = "\"%s\" is in use by another run!";
const char MSG_LOCK_FAILED[] = "Error #%d trying to lock \"%s\"!";

// Everything of open_database but the message; *matches is filled for
// STEP_FIND_NAME.
SystemResult open_and_lock(const char* name, const char* mode,
                           FileIdentity* identity, DatabaseLock lock,
                           ScopedFile* file, std::string* matches) {
  std::string path;
  SystemResult found = database_file_name(name, &path, matches);
  if (found.failed()) return found;
  ScopedFile opened;
  SystemResult open = open_regular_file(path, mode, &opened);
  if (open.failed()) return open;
  if (identity != nullptr) {
    // Asked of the open stream, not of the path, so it describes the very file that was opened. It
    // is filled before the lock is tried, so a failed lock can leave it set.
    SystemResult known = file_identity(opened.get(), identity);
    if (known.failed()) return known;
  }
  if (lock != UNLOCKED) {
    // Only a file system without locks lets the open go on unlocked.
    SystemResult locked = lock_file(opened.get(), lock == EXCLUSIVE_LOCK);
    if (locked.failed()) return locked;
  }
  // Reached only when every step succeeded; an earlier return leaves *file as it was.
  file->reset(opened.release());
  return system_ok();
}

}  // namespace

void print_open_error(int error, const char* name, FILE* err) {
  fprintf(err, MSG_OPEN, error, name);
}

void print_open_failure(const SystemResult& failure, const char* name,
                        const DatabaseOpen& how, const std::string& matches) {
  switch (failure.step) {
    case STEP_FIND_NAME:
      fprintf(how.err, MSG_AMBIGUOUS, name, matches.c_str());
      return;
    case STEP_FILE_TYPE:
      fprintf(how.err, MSG_NOT_REGULAR, name);
      return;
    case STEP_LOCK:
      if (lock_held_elsewhere(failure)) {
        fprintf(how.err, MSG_IN_USE, name);
      } else {
        fprintf(how.err, MSG_LOCK_FAILED, failure.error, name);
      }
      return;
    default:
      // The C library allocates the stream: no memory for it is a failed
      // allocation like any other.
      if (failure.step == STEP_OPEN && failure.error == ENOMEM) {
        // ENOMEM from the identity step does not come here but goes to open_failed with its
        // number.
        how.no_memory(name, how.err);
        return;
      }
      // The open itself, or learning the identity of what it opened.
      how.open_failed(failure.error, name, how.err);
      return;
  }
}

FILE* open_database(const char* name, const DatabaseOpen& how) {
  ScopedFile file;
  std::string matches;
  SystemResult opened =
      open_and_lock(name, how.mode, how.identity, how.lock, &file, &matches);
  if (opened.failed()) {
    print_open_failure(opened, name, how, matches);
    return nullptr;
  }
  // Ownership passes to the caller, whose closing of the stream also ends the lock.
  return file.release();
}

bool lock_individual_file(bool exclusive, FILE** lock, FILE* err,
                          SystemResult* open_failure) {
  ScopedFile file;
  std::string matches;
  SystemResult opened =
      open_and_lock(INDIV_NAME, "rb", nullptr,
                    exclusive ? EXCLUSIVE_LOCK : SHARED_LOCK, &file, &matches);
  *lock = nullptr;
  // Only STEP_OPEN can be put off; an ambiguous name, a wrong file type or a lock failure is still
  // printed here and gives false. The deferred failure needs no `matches`, which only
  // STEP_FIND_NAME uses.
  if (opened.step == STEP_OPEN && open_failure != nullptr) {
    *open_failure = opened;
    return true;
  }
  if (opened.failed()) {
    DatabaseOpen words;
    words.err = err;
    print_open_failure(opened, INDIV_NAME, words, matches);
    return false;
  }
  *lock = file.release();
  return true;
}

}  // namespace kin
