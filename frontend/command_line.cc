#include "frontend/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kin {
namespace {

// The two answers on standard output, for the words of a failed write.
enum Answer : unsigned char { ANSWER_HELP, ANSWER_VERSION };

int finish_answer(Answer answer) {
  int error = 0;
  if (finish_standard_output(&error)) return 0;
  if (answer == ANSWER_HELP) {
    fprintf(stderr, "Error #%d trying to write the help text!", error);
  } else {
    fprintf(stderr, "Error #%d trying to write the version!", error);
  }
  return 1;
}

}  // namespace

const char KIN_VERSION[] = KIN_VERSION_STRING;

void print_help(const char* usage) { printf("%s\n", usage); }

void print_version(const char* tool) { printf("%s %s\n", tool, KIN_VERSION); }

bool finish_standard_output(int* error) {
  // A write that failed before the flush left its number behind.
  *error = errno;
  bool ok = !ferror(stdout);
  errno = 0;
  if (fflush(stdout) != 0) {
    ok = false;
    *error = errno;
  }
  // A file system may report a lost write only at the close.
  errno = 0;
  if (fclose(stdout) != 0 && ok) {
    ok = false;
    *error = errno;
  }
  return ok;
}

int answer_bare_command_line(int argc, const char* const* argv,
                             const char* tool, const char* usage) {
  if (argc <= 1) return -1;
  if (argc == 2 && strcmp(argv[1], "--help") == 0) {
    print_help(usage);
    return finish_answer(ANSWER_HELP);
  }
  if (argc == 2 && strcmp(argv[1], "--version") == 0) {
    print_version(tool);
    return finish_answer(ANSWER_VERSION);
  }
  fputs(usage, stderr);
  return 1;
}

}  // namespace kin
