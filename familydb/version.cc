/*
 * Answers --help and --version for the tools, and turns an allocation failure that escapes a
 * tool's run into a message and exit status 1.
 */
#include "familydb/version.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "familydb/messages.h"

namespace kin {

const char KIN_VERSION[] = KIN_VERSION_STRING;

void print_help(const char* usage) { printf("%s\n", usage); }

void print_version(const char* tool) { printf("%s %s\n", tool, KIN_VERSION); }

int answer_bare_command_line(int argc, const char* const* argv,
                             const char* tool, const char* usage) {
  if (argc <= 1) return -1;
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    print_help(usage);
    return 0;
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    print_version(tool);
    return 0;
  }
  // Also reached by --help with a further argument, since the tests above want argc to be exactly
  // 2.
  fputs(usage, stderr);
  return 1;
}

int run_with_memory_message(int (*run)(int, const char* const*), int argc,
                            const char* const* argv,
                            const char* memory_message) {
  try {
    return run(argc, argv);
  } catch (const std::bad_alloc&) {
    // `memory_message` is itself the format, so it needs one %s for the file name.
    fprintf(stderr, memory_message, INDIV_NAME);
    return 1;
  }
}

}  // namespace kin
