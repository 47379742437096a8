// Line ends and characters on standard output and standard error. Text
// goes out as the system's text does: on Windows each line break as CR LF,
// and to a console as wide characters, so that the console shows the
// tools' UTF-8 as the characters it means whatever its code page. Output
// whose line ends a format fixes (CSV ends its lines in CR LF everywhere)
// asks for its bytes to pass unchanged.

#ifndef PLATFORM_OUTPUT_MODE_H_
#define PLATFORM_OUTPUT_MODE_H_

#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Readies standard output and standard error for text, once, before
// anything is written to them and after each has a descriptor. Where
// streams translate line ends (Windows), both write CR LF for a line break;
// each of them that is a console gets the UTF-8 written to it as UTF-16,
// while to a file or a pipe it goes as the bytes it is. Nothing to do
// elsewhere. Best effort: where the wide characters cannot be set up, the
// bytes go to the console as they are.
void prepare_text_output();

// Makes `stream` write every byte as given, with no translation of line
// ends; STEP_MODE with the error number when the stream keeps translating.
// Call before anything is written to it. Nothing to do, and nothing that can
// fail, where streams never translate.
SystemResult set_binary_output(FILE* stream);

}  // namespace kin

#endif  // PLATFORM_OUTPUT_MODE_H_
