#include "tests/strace_run.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace kintest {
namespace {

// strace announces how it resolved a relative -P path on standard error, in
// a line of its own ahead of anything the tool writes there, beginning with
// the name strace was started under.
std::string without_strace_notes(const std::string& err) {
  std::string rest = err;
  const std::string note = "strace: Requested path ";
  for (;;) {
    size_t end = rest.find('\n');
    size_t at = rest.find(note);
    if (end == std::string::npos || at == std::string::npos || at > end) break;
    rest.erase(0, end + 1);
  }
  return rest;
}

// strace's arguments that run `tool` with `tool_args`, the trace going to
// `trace`, with each of `injects`, only on calls naming `path` where it is
// not null. The environment is one in which the tool can run traced:
// LeakSanitizer, in a sanitizer build, refuses to run under ptrace.
std::vector<std::string> strace_args(const char* tool,
                                     const std::vector<std::string>& tool_args,
                                     const std::string& trace, const char* path,
                                     const std::vector<std::string>& injects) {
  const char* asan = getenv("ASAN_OPTIONS");
  std::string options = asan && *asan ? std::string(asan) + ":" : "";
  std::vector<std::string> args = {
      "-E", "ASAN_OPTIONS=" + options + "detect_leaks=0", "-qqq", "-o", trace};
  if (path != nullptr) args.insert(args.end(), {"-P", path});
  for (const std::string& inject : injects) {
    args.insert(args.end(), {"-e", "inject=" + inject});
  }
  args.push_back(tool);
  args.insert(args.end(), tool_args.begin(), tool_args.end());
  return args;
}

}  // namespace

std::string find_strace() {
  const char* path = getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/bin:/bin";
  size_t start = 0;
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/strace";
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
    start = end + 1;
  }
  return "";
}

RunResult run_with_fault(const std::string& strace, const char* tool,
                         const char* path, const char* inject,
                         const std::string& dir,
                         const std::vector<std::string>& tool_args) {
  return run_with_fault(strace, tool, path, inject, dir, tool_args, RunSetup());
}

RunResult run_with_fault(const std::string& strace, const char* tool,
                         const char* path, const char* inject,
                         const std::string& dir,
                         const std::vector<std::string>& tool_args,
                         const RunSetup& setup) {
  RunResult r = run_tool(
      strace, strace_args(tool, tool_args, "/dev/null", path, {inject}), dir,
      setup);
  r.err = without_strace_notes(r.err);
  return r;
}

RunResult run_with_faults(const std::string& strace, const char* tool,
                          const std::vector<std::string>& injects,
                          const std::string& dir,
                          const std::vector<std::string>& tool_args,
                          const RunSetup& setup) {
  return run_tool(strace,
                  strace_args(tool, tool_args, "/dev/null", nullptr, injects),
                  dir, setup);
}

std::vector<std::string> traced_calls(const std::string& strace,
                                      const char* tool, const std::string& dir,
                                      const std::vector<std::string>& tool_args,
                                      const std::vector<std::string>& injects) {
  // Beside the directory, so that the tool does not see it.
  const std::string trace = dir + ".trace";
  run_tool(strace, strace_args(tool, tool_args, trace, nullptr, injects), dir);
  std::vector<std::string> calls;
  const std::string text = read_file(trace);
  std::remove(trace.c_str());
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    // "name(arguments) = result"; the exit shows as "+++ exited ... +++".
    size_t open = line.find('(');
    if (open == std::string::npos || line.compare(0, 3, "+++") == 0) continue;
    calls.push_back(line);
  }
  return calls;
}

std::string call_name(const std::string& line) {
  return line.substr(0, line.find('('));
}

std::string strace_unusable() {
#ifdef _WIN32
  return "strace injects faults into Linux processes only";
#else
  std::string strace = find_strace();
  if (strace.empty()) return "strace is not installed";
  ScratchDir dir;
  write_file(dir.file("INDIV2.DAT"), " 0" + std::string(90, ' '));
  RunResult r = run_with_fault(strace, kinclear_binary(), "INDIV2.DAT",
                               "openat:error=EACCES:when=1", dir.path());
  const std::string expected =
      "Error #13 trying to open \"INDIV2.DAT\" for writing!";
  if (r.status == 1 && r.err == expected) return "";
  return "strace cannot trace or inject faults here (exit status " +
         std::to_string(r.status) + "): " + r.err;
#endif
}

}  // namespace kintest
