#include "platform/stop_signals.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/file_sync.h"
#else
#include <signal.h>

#include <cerrno>
#include <initializer_list>
#endif

namespace kin {

#ifdef _WIN32

namespace {

// Set while the signals are held; the event is signalled when they are
// released.
volatile LONG held = 0;
// Set when an event arrived during the hold, and when the events that
// arrived are to be discarded.
volatile LONG arrived = 0;
volatile LONG dropping = 0;
HANDLE released = nullptr;

// Runs on a thread of its own. While the store runs it waits for the
// release and then passes the event on, so that the default handler ends
// the process as it would have on arrival; for the closing of the console
// the system allows it several seconds, far more than a store takes. An
// event that the run has answered itself is handled here, and so dropped.
BOOL WINAPI wait_for_release(DWORD) {
  if (InterlockedCompareExchange(&held, 0, 0) == 0) return FALSE;
  InterlockedExchange(&arrived, 1);
  WaitForSingleObject(released, INFINITE);
  return InterlockedCompareExchange(&dropping, 0, 0) != 0 ? TRUE : FALSE;
}

void end_hold(bool drop) {
  InterlockedExchange(&dropping, drop ? 1 : 0);
  InterlockedExchange(&held, 0);
  SetEvent(released);
  // A handler still waiting returns before it is removed only when it has
  // been let go; removing it first would leave the event to the default.
  if (!drop) SetConsoleCtrlHandler(wait_for_release, FALSE);
}

}  // namespace

SystemResult hold_stop_signals() {
  if (released == nullptr) {
    released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (released == nullptr) {
      return system_failure(STEP_SIGNALS, windows_error_number(GetLastError()));
    }
  }
  ResetEvent(released);
  InterlockedExchange(&arrived, 0);
  InterlockedExchange(&dropping, 0);
  InterlockedExchange(&held, 1);
  if (!SetConsoleCtrlHandler(wait_for_release, TRUE)) {
    InterlockedExchange(&held, 0);
    return system_failure(STEP_SIGNALS, windows_error_number(GetLastError()));
  }
  return system_ok();
}

bool stop_signal_waiting() {
  return InterlockedCompareExchange(&arrived, 0, 0) != 0;
}

void release_stop_signals() { end_hold(false); }

// The handler stays installed, returning TRUE for the events it let go, and
// outside a hold it hands every later event to the default at once.
void drop_stop_signals() { end_hold(true); }

void ignore_broken_pipe() {}

#else

namespace {

sigset_t mask_before_hold;

sigset_t stop_set() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  sigaddset(&stop, SIGQUIT);
  return stop;
}

// The held stop signals that wait, within `waiting`; false when none do.
bool waiting_stop_signals(sigset_t* waiting) {
  sigset_t pending;
  sigemptyset(waiting);
  if (sigpending(&pending) != 0) return false;
  bool any = false;
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (sigismember(&pending, sig) == 1) {
      sigaddset(waiting, sig);
      any = true;
    }
  }
  return any;
}

}  // namespace

SystemResult hold_stop_signals() {
  sigset_t stop = stop_set();
  if (sigprocmask(SIG_BLOCK, &stop, &mask_before_hold) != 0) {
    return system_failure(STEP_SIGNALS, errno);
  }
  return system_ok();
}

bool stop_signal_waiting() {
  sigset_t waiting;
  return waiting_stop_signals(&waiting);
}

// A signal that is pending when it is unblocked is delivered before
// sigprocmask returns.
void release_stop_signals() {
  sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

// sigwait takes a pending signal without delivering it, and returns at once
// for one that waits.
void drop_stop_signals() {
  sigset_t waiting;
  while (waiting_stop_signals(&waiting)) {
    int taken = 0;
    if (sigwait(&waiting, &taken) != 0) break;
  }
  sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

void ignore_broken_pipe() { signal(SIGPIPE, SIG_IGN); }

#endif

}  // namespace kin
