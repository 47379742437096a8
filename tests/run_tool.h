// Runs the built tools as the user runs them, in scratch directories.

#ifndef TESTS_RUN_TOOL_H_
#define TESTS_RUN_TOOL_H_

#include <cstdio>
#include <string>
#include <vector>

#include "tests/testdb.h"

namespace kintest {

struct RunResult {
  int status = -1;  // exit status, or -1 when the process did not exit
  std::string out;
  std::string err;
};

// Runs `binary` with `args` in directory `dir`, with no standard input.
// The tools write text as the system does, which on Windows ends each line
// in CR LF: `out` and `err` hold it with the LF of every other system, so
// that one expectation fits all, and a line end there without its CR is
// marked "[LF without CR]" so that it fails the comparison. The same holds
// for the file of RunSetup::stdout_path. kinlist's --csv output is left as
// it is: its CR LF are the format's own on every system.
RunResult run_tool(const std::string& binary,
                   const std::vector<std::string>& args,
                   const std::string& dir);

// What a run changes in the tool's surroundings besides its directory.
struct RunSetup {
  int closed_descriptor = -1;      // 0, 1 or 2: started with it closed
  std::string stdout_path;         // standard output goes here, not to `out`
  bool stderr_to_stdout = false;   // standard error goes where standard
                                   // output goes, as with 2>&1; `err` empty
  long long file_size_limit = -1;  // bytes a file may grow to; -1 no limit
  // Bytes of address space the process may map; -1 no limit.
  long long address_space_limit = -1;
  // Standard output goes to a pipe whose reading end is closed already.
  bool stdout_to_closed_pipe = false;
  int time_limit_seconds = 0;  // killed after this long; 0 no limit
  // `out` and `err` as the tool wrote them, line ends untouched.
  bool raw_text = false;
};

RunResult run_tool(const std::string& binary,
                   const std::vector<std::string>& args, const std::string& dir,
                   const RunSetup& setup);

// The error number of a tool's write to a standard stream that it was started
// without (RunSetup::closed_descriptor): 0 on POSIX systems, where the tools
// open the null device in its place; EBADF on Windows, whose C runtime ties
// that stream to no handle for good (and never gives its descriptor to a
// file, so that no database can take its place).
int missing_stream_write_error();

// Null where a HeldRun can hold a tool, else why it cannot.
const char* held_runs_unavailable();

// A tool started in the background with its standard output on a pipe that
// is full but for `let_through` bytes, so that it stops at the first write
// beyond them (kinmark's first progress dot, after loading and before the
// store, when they are the progress lines before it) until finish().
// REQUIRES: let_through < 4096, the tool's writes up to there are whole.
class HeldRun {
 public:
  HeldRun(const std::string& binary, const std::vector<std::string>& args,
          const std::string& dir, size_t let_through = 0);
  ~HeldRun();
  HeldRun(const HeldRun&) = delete;
  HeldRun& operator=(const HeldRun&) = delete;

  // Waits until the tool is stopped in its first write to standard output;
  // false when it ended, or did not get there within seconds, or when the
  // system does not show where a process waits.
  bool wait_until_held();
  // Lets the tool go on to its end, and returns what it did after the
  // first write as well.
  RunResult finish();

 private:
  int pid_ = -1;
  int pipe_ = -1;  // the reading end
  size_t filler_ = 0;
  std::string err_path_;
};

// The lock that the tools take on a database file, held as another program
// that honours it would hold it, while the object lives.
class HeldLock {
 public:
  HeldLock(const std::string& path, bool exclusive);
  ~HeldLock();
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  bool taken() const { return taken_; }

 private:
  FILE* file_;
  bool taken_ = false;
};

// A file held open by another program that lets no one else open it, as the
// genealogy application may hold its database on Windows, while the object
// lives. unavailable() is null where the system has such opens, else why it
// has none.
class HeldOpen {
 public:
  explicit HeldOpen(const std::string& path);
  ~HeldOpen();
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  bool held() const { return handle_ != nullptr; }
  static const char* unavailable();

 private:
  void* handle_ = nullptr;  // the system's handle of the file, when held
};

// Null when a RunSetup may set file_size_limit here, else why it may not.
const char* file_size_limit_unavailable();
// The same for address_space_limit: not on Windows, nor under sanitizers.
const char* address_space_limit_unavailable();
// The same for stdout_to_closed_pipe: not on Windows, which has no SIGPIPE.
const char* closed_pipes_unavailable();
// Null where a tool can be given 65,536 arguments, else why not.
const char* huge_command_lines_unavailable();

// The same, but as a user without the right to write read-only files: when
// the tests run as root, the tool runs as the unprivileged user 65534, and
// `dir` is opened up so that it can work there.
RunResult run_tool_unprivileged(const std::string& binary,
                                const std::vector<std::string>& args,
                                const std::string& dir);

// What this system can put in place of a database file, and how it treats
// names. Each "unavailable" function returns null where the tests can do it,
// and otherwise the reason that they cannot, for GTEST_SKIP.
const char* special_files_unavailable();  // FIFOs, sockets, devices
const char* posix_shell_unavailable();    // system() runs sh
const char* symlinks_unavailable();
// Directories whose missing write right keeps new files out (not Windows).
const char* read_only_directories_unavailable();
// Makes a FIFO, or a socket bound to a name, at `path`; false on failure.
// REQUIRES: special_files_unavailable() is null.
bool make_fifo(const std::string& path);
bool make_socket(const std::string& path);
// Whether a name of a file may be removed while a program holds the file
// open: not on Windows, where the C runtime opens files without allowing it.
bool open_files_may_lose_a_name();

// Paths of the built tools.
const char* kinmark_binary();
const char* kinclear_binary();
const char* kinlist_binary();
const char* kinundo_binary();

}  // namespace kintest

#endif  // TESTS_RUN_TOOL_H_
