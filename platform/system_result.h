// The one error convention of these tools, for every call that can fail.
//
// A call that knows the message its user is to see (the tool's own words,
// the file's name) writes that message itself and returns failure: false,
// or a null pointer where it returns what it made. Its caller prints
// nothing more and passes the failure up; only a tool's entry point turns
// it into an exit status.
//
// A call that cannot know the message returns a SystemResult instead: which
// step failed and the system error number as that step left it. Everything
// in platform/ is of this kind, since it knows nothing of the tools or of
// genealogy. Its caller, which knows the tool and the file, prints the
// message for that step and then fails in the first way.

#ifndef PLATFORM_SYSTEM_RESULT_H_
#define PLATFORM_SYSTEM_RESULT_H_

#include <cstdint>

namespace kin {

enum SystemStep : uint8_t {
  STEP_NONE = 0,        // nothing failed
  STEP_OPEN,            // opening a file or a directory
  STEP_READ,            // reading; error 0 when the file simply ended early
  STEP_WRITE,           // writing
  STEP_SEEK,            // positioning
  STEP_SIZE,            // learning a file's identity or length
  STEP_SYNC,            // making a file's bytes durable
  STEP_SYNC_DIRECTORY,  // making a directory's entries durable
  STEP_RENAME,          // putting a file in place of another
  STEP_REMOVE,          // removing a file
  STEP_LOCK,            // locking a file
  STEP_CLOSE,           // closing a file
  STEP_SIGNALS,         // holding the stop signals
  STEP_MEMORY,          // allocating
  STEP_FIND_NAME,       // finding a file's name: more than one entry fits
  STEP_FILE_TYPE,       // the name holds no regular file; error 0
  STEP_MODE,            // setting a stream's translation of line ends
};

struct SystemResult {
  SystemStep step = STEP_NONE;
  // The system error number as the failed step left it. A step can fail
  // with 0 (a read that found the end of the file), so failure is told by
  // the step, never by this number.
  int error = 0;

  bool failed() const { return step != STEP_NONE; }
};

inline SystemResult system_ok() { return SystemResult{}; }

inline SystemResult system_failure(SystemStep step, int error) {
  SystemResult result;
  result.step = step;
  result.error = error;
  return result;
}

}  // namespace kin

#endif  // PLATFORM_SYSTEM_RESULT_H_
