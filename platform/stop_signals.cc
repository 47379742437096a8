#include "platform/stop_signals.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

namespace kin {

#ifdef _WIN32

namespace {

// Set while the signals are held; the event is signalled when they are
// released.
volatile LONG held = 0;
HANDLE released = nullptr;

// Runs on a thread of its own. While the store runs it waits for the
// release and then passes the event on, so that the default handler ends
// the process as it would have on arrival; for the closing of the console
// the system allows it several seconds, far more than a store takes.
BOOL WINAPI wait_for_release(DWORD) {
  if (InterlockedCompareExchange(&held, 0, 0) == 0) return FALSE;
  WaitForSingleObject(released, INFINITE);
  return FALSE;
}

}  // namespace

void hold_stop_signals() {
  if (released == nullptr)
    released = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  ResetEvent(released);
  InterlockedExchange(&held, 1);
  SetConsoleCtrlHandler(wait_for_release, TRUE);
}

void release_stop_signals() {
  InterlockedExchange(&held, 0);
  SetEvent(released);
  SetConsoleCtrlHandler(wait_for_release, FALSE);
}

#else

namespace {

sigset_t mask_before_hold;

}  // namespace

void hold_stop_signals() {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigaddset(&stop, SIGHUP);
  sigaddset(&stop, SIGQUIT);
  sigprocmask(SIG_BLOCK, &stop, &mask_before_hold);
}

// A signal that is pending when it is unblocked is delivered before
// sigprocmask returns.
void release_stop_signals() {
  sigprocmask(SIG_SETMASK, &mask_before_hold, nullptr);
}

#endif

}  // namespace kin
