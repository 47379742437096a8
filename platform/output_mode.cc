#include "platform/output_mode.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdlib>

#include "platform/utf8_to_utf16.h"
#endif

namespace kin {

#ifdef _WIN32

namespace {

// A console takes wide characters through WriteConsoleW alone, and the C
// runtime writes bytes. So the descriptors that are consoles write into a
// pipe instead, and a thread of the relay turns what comes out of it into
// UTF-16 for the console, in the order it was written: with both streams on
// the console, both write into the one pipe.
struct ConsoleRelay {
  HANDLE console = nullptr;  // the console's own handle
  HANDLE pipe = nullptr;     // the reading end
  HANDLE thread = nullptr;
  bool relayed[3] = {false, false, false};  // by descriptor
};
ConsoleRelay relay;

void write_console(const wchar_t* text, size_t size) {
  while (size > 0) {
    DWORD written = 0;
    if (!WriteConsoleW(relay.console, text, static_cast<DWORD>(size), &written,
                       nullptr) ||
        written == 0) {
      return;
    }
    text += written;
    size -= written;
  }
}

DWORD WINAPI relay_to_console(void*) {
  // No allocation and no C runtime here: this thread runs beside the tool.
  static char bytes[4096];
  static wchar_t wide[2 * sizeof bytes];
  Utf8Decoder decoder;
  DWORD got = 0;
  while (ReadFile(relay.pipe, bytes, sizeof bytes, &got, nullptr) && got > 0) {
    write_console(wide, decode_utf8(&decoder, bytes, got, wide));
  }
  write_console(wide, finish_utf8(&decoder, wide));
  return 0;
}

// At exit: what is still buffered goes into the pipe, the pipe is closed,
// and the tool ends once the console has shown all of it.
void end_relay() {
  std::fflush(stdout);
  std::fflush(stderr);
  for (int fd = 1; fd <= 2; ++fd) {
    // A stream closed already (a listing closes standard output) left its
    // descriptor closed with it.
    if (relay.relayed[fd] && _get_osfhandle(fd) != -1) _close(fd);
  }
  WaitForSingleObject(relay.thread, INFINITE);
}

bool is_console(int fd) {
  intptr_t handle = _get_osfhandle(fd);
  DWORD mode = 0;
  return handle != -1 &&
         GetConsoleMode(reinterpret_cast<HANDLE>(handle), &mode) != 0;
}

void start_relay(bool out, bool err) {
  HANDLE self = GetCurrentProcess();
  HANDLE console = reinterpret_cast<HANDLE>(_get_osfhandle(out ? 1 : 2));
  HANDLE write_end = nullptr;
  if (!DuplicateHandle(self, console, self, &relay.console, 0, FALSE,
                       DUPLICATE_SAME_ACCESS)) {
    return;
  }
  if (!CreatePipe(&relay.pipe, &write_end, nullptr, 0)) {
    CloseHandle(relay.console);
    return;
  }
  int pipe_fd = _open_osfhandle(reinterpret_cast<intptr_t>(write_end), _O_TEXT);
  relay.thread = pipe_fd < 0 ? nullptr
                             : CreateThread(nullptr, 0, relay_to_console,
                                            nullptr, 0, nullptr);
  // Without the wait at exit, the end of the text could be lost.
  if (relay.thread == nullptr || std::atexit(end_relay) != 0) {
    // The thread, if any, finds the pipe closed and ends.
    if (pipe_fd >= 0) {
      _close(pipe_fd);
    } else {
      CloseHandle(write_end);
    }
    return;
  }
  // A descriptor that cannot be moved writes to the console as before.
  relay.relayed[1] = out && _dup2(pipe_fd, 1) == 0;
  relay.relayed[2] = err && _dup2(pipe_fd, 2) == 0;
  _close(pipe_fd);
}

}  // namespace

void prepare_text_output() {
  _setmode(1, _O_TEXT);
  _setmode(2, _O_TEXT);
  bool out = is_console(1), err = is_console(2);
  if (out || err) start_relay(out, err);
}

SystemResult set_binary_output(FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) return system_failure(STEP_MODE, errno);
  if (_setmode(_fileno(stream), _O_BINARY) == -1) {
    return system_failure(STEP_MODE, errno);
  }
  return system_ok();
}

#else

void prepare_text_output() {}

SystemResult set_binary_output(FILE* /*stream*/) { return system_ok(); }

#endif

}  // namespace kin
