// Line ends and characters on standard output and standard error. Text
// goes out as the system's text does: on Windows each line break as CR LF,
// and text that may hold characters beyond ASCII (the names of a family)
// to a console as wide characters, so that the console shows the tools'
// UTF-8 as the characters it means whatever its code page. Output whose
// line ends a format fixes (CSV ends its lines in CR LF everywhere) asks
// for its bytes to pass unchanged.

#ifndef PLATFORM_OUTPUT_MODE_H_
#define PLATFORM_OUTPUT_MODE_H_

#include <cstddef>
#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Readies standard output and standard error for text, once, before
// anything is written to them and after each has a descriptor: where
// streams translate line ends (Windows), both write CR LF for a line break.
// Nothing to do elsewhere.
void prepare_text_output();

// Makes `stream` write every byte as given, with no translation of line
// ends; STEP_MODE with the error number when the stream keeps translating.
// Call before anything is written to it. Nothing to do, and nothing that can
// fail, where streams never translate.
SystemResult set_binary_output(FILE* stream);

// Writes `size` bytes of UTF-8 text, whole lines, to `stream`. Where the
// stream is a console (Windows), what the stream holds is flushed first and
// the text goes to the console as wide characters, each line break as CR
// LF; elsewhere the bytes go through the stream as they are. STEP_WRITE
// with the error number when the stream or the console takes less than
// all of it.
SystemResult write_text(FILE* stream, const char* text, size_t size);

}  // namespace kin

#endif  // PLATFORM_OUTPUT_MODE_H_
