/*
 * Sends text along one of two routes. On Windows, write_text checks whether the stream is a
 * console: if so, it flushes the stream and hands the text over as wide characters; otherwise the
 * bytes go through the stream's own buffer. Elsewhere the stream route is the only one, and the
 * mode functions do nothing.
 */
#include "platform/output_mode.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/file_sync.h"
#include "platform/utf8_to_utf16.h"
#endif

namespace kin {
namespace {

SystemResult write_bytes(FILE* stream, const char* text, size_t size) {
  // Cleared so that a failure that sets no errno does not report a stale number.
  errno = 0;
  if (std::fwrite(text, 1, size, stream) != size) {
    return system_failure(STEP_WRITE, errno);
  }
  return system_ok();
}

}  // namespace

#ifdef _WIN32

namespace {

// The console that `stream` writes to, or null where it writes elsewhere.
HANDLE console_of(FILE* stream) {
  intptr_t handle = _get_osfhandle(_fileno(stream));
  DWORD mode = 0;
  if (handle == -1 || handle == -2) return nullptr;
  HANDLE console = reinterpret_cast<HANDLE>(handle);
  // GetConsoleMode fails for a file or a pipe, which sends their text through the stream.
  return GetConsoleMode(console, &mode) != 0 ? console : nullptr;
}

SystemResult write_console(HANDLE console, const char* text, size_t size) {
  // A one-byte line break becomes two units, CR and LF: "\n\n" fills 4 of the 5 units reserved.
  std::vector<wchar_t> wide(2 * size + 1);
  const size_t units = console_units(text, size, wide.data());
  for (size_t done = 0; done < units;) {
    DWORD written = 0;
    if (!WriteConsoleW(console, wide.data() + done,
                       static_cast<DWORD>(units - done), &written, nullptr)) {
      return system_failure(STEP_WRITE, windows_error_number(GetLastError()));
    }
    // A console that takes nothing would be asked forever.
    if (written == 0) return system_failure(STEP_WRITE, 0);
    done += written;
  }
  return system_ok();
}

}  // namespace

void prepare_text_output() {
  _setmode(1, _O_TEXT);
  _setmode(2, _O_TEXT);
}

SystemResult set_binary_output(FILE* stream) {
  errno = 0;
  // Line ends are translated as bytes leave the buffer, so text already written must go out before
  // the mode changes.
  if (std::fflush(stream) != 0) return system_failure(STEP_MODE, errno);
  if (_setmode(_fileno(stream), _O_BINARY) == -1) {
    return system_failure(STEP_MODE, errno);
  }
  return system_ok();
}

SystemResult write_text(FILE* stream, const char* text, size_t size) {
  HANDLE console = console_of(stream);
  if (console == nullptr) return write_bytes(stream, text, size);
  // What the stream wrote before must reach the console first.
  errno = 0;
  if (std::fflush(stream) != 0) return system_failure(STEP_WRITE, errno);
  return write_console(console, text, size);
}

#else

void prepare_text_output() {}

SystemResult set_binary_output(FILE* /*stream*/) { return system_ok(); }

SystemResult write_text(FILE* stream, const char* text, size_t size) {
  return write_bytes(stream, text, size);
}

#endif

}  // namespace kin
