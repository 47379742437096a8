// What the tools answer before any work: the version, --help and
// --version, and the whole command line of a tool that takes no arguments
// but those two. An answer that did not reach standard output is an error
// like any other, since a user who saves it must not find an empty file.

#ifndef FRONTEND_COMMAND_LINE_H_
#define FRONTEND_COMMAND_LINE_H_

namespace kin {

extern const char KIN_VERSION[];

// What `tool --help` prints on standard output: the usage text and a line
// break.
void print_help(const char* usage);

// What `tool --version` prints on standard output: "tool 1.1.0" and a line
// break.
void print_version(const char* tool);

// Flushes and closes standard output, after which nothing more may be
// written there. False, with the error number in *error, when any write to
// it failed: this one or any earlier one, whose number the C library left
// behind.
bool finish_standard_output(int* error);

// The command line of a tool that takes no arguments but --help and
// --version. Returns -1 when there is no argument and the run goes on;
// otherwise the exit status: after the help or the version, 0, or 1 with
// the message when they could not be written; after the usage text on
// standard error for any other argument, 1.
int answer_bare_command_line(int argc, const char* const* argv,
                             const char* tool, const char* usage);

}  // namespace kin

#endif  // FRONTEND_COMMAND_LINE_H_
