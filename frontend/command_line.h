// What the tools answer before any work: the version, --help and
// --version, and the whole command line of a tool that takes no arguments
// but those two.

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

// The command line of a tool that takes no arguments but --help and
// --version. Returns -1 when there is no argument and the run goes on;
// otherwise the exit status, after the help or the version (0), or after the
// usage text on standard error for any other argument (1).
int answer_bare_command_line(int argc, const char* const* argv,
                             const char* tool, const char* usage);

}  // namespace kin

#endif  // FRONTEND_COMMAND_LINE_H_
