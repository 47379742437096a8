// What every tool's entry point shares: the version, the two options that
// every tool but kinmark answers alike (--help and --version), and the one
// answer to a failed allocation.

#ifndef FAMILYDB_VERSION_H_
#define FAMILYDB_VERSION_H_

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

// Runs a tool's whole run, `run`, and returns its exit status. Every step
// that allocates answers its own failure; an allocation that none of them
// foresaw (a file's name, say) ends here, before any write, with the
// tool's `memory_message` about INDIV2.DAT and exit status 1, so that no
// exception leaves a tool.
int run_with_memory_message(int (*run)(int, const char* const*), int argc,
                            const char* const* argv,
                            const char* memory_message);

}  // namespace kin

#endif  // FAMILYDB_VERSION_H_
