// Holding the signals that ask a program to stop while ID fields are being
// written, so that an interrupt lands before the first field or after the
// last one has been written and synced, never in between; and keeping a
// closed pipe from ending a tool whose work is done.

#ifndef PLATFORM_STOP_SIGNALS_H_
#define PLATFORM_STOP_SIGNALS_H_

#include "platform/system_result.h"

namespace kin {

// From now until release_stop_signals or drop_stop_signals, SIGINT,
// SIGTERM, SIGHUP and SIGQUIT (on Windows, Ctrl-C, Ctrl-Break and the
// closing of the console) wait instead of taking effect. Fails with
// STEP_SIGNALS when the hold cannot be set up; nothing is held then.
// REQUIRES: the signals are not already held.
SystemResult hold_stop_signals();

// While the signals are held: whether one of them has arrived and waits.
bool stop_signal_waiting();

// Ends the hold. A stop signal that arrived meanwhile takes effect now, as
// it would have on arrival: by default it ends the process.
void release_stop_signals();

// Ends the hold and discards the stop signals that arrived meanwhile: for a
// run that has answered them itself, by stopping with nothing written.
void drop_stop_signals();

// From now on a write to a pipe whose reader has gone fails with EPIPE
// instead of ending the process (SIGPIPE), so that a tool whose output
// nobody reads still finishes its work and reports its own status. Nothing
// to do where no such signal exists.
void ignore_broken_pipe();

}  // namespace kin

#endif  // PLATFORM_STOP_SIGNALS_H_
