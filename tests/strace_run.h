// Running a tool under strace, which can make one of its system calls fail
// or send it a signal at a chosen call, limited to the calls on one file.

#ifndef TESTS_STRACE_RUN_H_
#define TESTS_STRACE_RUN_H_

#include <string>
#include <vector>

#include "tests/run_tool.h"
#include "tests/testdb.h"

namespace kintest {

// The strace on the search path, or "" when there is none.
std::string find_strace();

// Why strace cannot be used here, or "" when it can: it must be there, be
// allowed to trace, and be able to make a call fail.
std::string strace_unusable();

// Runs `tool` with `args` in `dir` under strace, with the calls that
// `inject` names (strace's inject= expression) on the file `path` only.
RunResult run_with_fault(const std::string& strace, const char* tool,
                         const char* path, const char* inject,
                         const std::string& dir,
                         const std::vector<std::string>& args = {});

// The same with the tool's surroundings as `setup` sets them, and with
// `path` null, the calls on every file and none (`inject` then counts every
// call of its name, as a trace of the whole run lists them).
RunResult run_with_fault(const std::string& strace, const char* tool,
                         const char* path, const char* inject,
                         const std::string& dir,
                         const std::vector<std::string>& args,
                         const RunSetup& setup);

// The same with several faults, each an inject= expression on the calls
// of every file, counted as a trace of the whole run lists them.
RunResult run_with_faults(const std::string& strace, const char* tool,
                          const std::vector<std::string>& injects,
                          const std::string& dir,
                          const std::vector<std::string>& args,
                          const RunSetup& setup);

// The system calls of one run of `tool` with `args` in `dir`, in the order
// it made them, one line each as strace shows them ("name(arguments) =
// result"); or none when the trace failed. `injects` are faults made in
// the run traced, as for run_with_faults.
std::vector<std::string> traced_calls(
    const std::string& strace, const char* tool, const std::string& dir,
    const std::vector<std::string>& args,
    const std::vector<std::string>& injects = {});

// The name of the call on a line of traced_calls.
std::string call_name(const std::string& line);

}  // namespace kintest

#endif  // TESTS_STRACE_RUN_H_
