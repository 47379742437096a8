#include "frontend/command_line.h"

#include <cstdio>
#include <cstring>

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
  fputs(usage, stderr);
  return 1;
}

}  // namespace kin
