// Holding the signals that ask a program to stop while ID fields are being
// written, so that an interrupt lands before the first field or after the
// last one has been written and synced, never in between.

#ifndef PLATFORM_STOP_SIGNALS_H_
#define PLATFORM_STOP_SIGNALS_H_

namespace kin {

// From now until release_stop_signals, SIGINT, SIGTERM, SIGHUP and SIGQUIT
// (on Windows, Ctrl-C, Ctrl-Break and the closing of the console) wait
// instead of taking effect.
// REQUIRES: the signals are not already held.
void hold_stop_signals();

// Ends the hold. A stop signal that arrived meanwhile takes effect now, as
// it would have on arrival: by default it ends the process.
void release_stop_signals();

}  // namespace kin

#endif  // PLATFORM_STOP_SIGNALS_H_
