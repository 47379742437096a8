#include "tests/run_tool.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "platform/file_lock.h"

namespace kintest {

HeldLock::HeldLock(const std::string& path, bool exclusive)
    : file_(fopen(path.c_str(), "rb")) {
  taken_ = file_ != nullptr &&
           !kin::lock_file(file_, exclusive, &taken_).failed() && taken_;
}

HeldLock::~HeldLock() {
  if (file_ != nullptr) fclose(file_);
}

#ifdef _WIN32

namespace {

// The command line that hands `args` to the program's C runtime unchanged:
// each argument in quotes, with the backslashes before a quote doubled.
std::string command_line(const std::string& binary,
                         const std::vector<std::string>& args) {
  std::string line;
  std::vector<std::string> all = {binary};
  all.insert(all.end(), args.begin(), args.end());
  for (const std::string& arg : all) {
    if (!line.empty()) line += ' ';
    line += '"';
    size_t backslashes = 0;
    for (char c : arg) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(2 * backslashes, '\\');
    line += '"';
  }
  return line;
}

// What a tool wrote as text, with the CR LF that a Windows text stream makes
// of each line break turned back into LF.
std::string text_written(const std::string& raw) {
  std::string text;
  for (size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') {
      text += '\n';
      ++i;
    } else if (raw[i] == '\n') {
      text += "[LF without CR]\n";
    } else {
      text += raw[i];
    }
  }
  return text;
}

// Whether `out` is kinlist's CSV, whose bytes are the same on every system:
// asked for, and begun with its header line (after the byte-order mark
// that may precede it), whose first column is the RIN, or the file for
// --check. Its --help, asked for beside --csv, is text.
bool is_csv_listing(const std::vector<std::string>& args,
                    const std::string& out) {
  if (std::find(args.begin(), args.end(), "--csv") == args.end()) return false;
  const std::string bom = "\xEF\xBB\xBF";
  size_t header = out.compare(0, bom.size(), bom) == 0 ? bom.size() : 0;
  return out.compare(header, 4, "rin,") == 0 ||
         out.compare(header, 5, "file,") == 0;
}

// A handle that the tool inherits as one of its standard handles.
HANDLE inheritable(const std::string& path, bool write) {
  SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
  return CreateFileA(path.c_str(), write ? GENERIC_WRITE : GENERIC_READ,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     &inherit, write ? CREATE_ALWAYS : OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

RunResult run_as(const std::string& binary,
                 const std::vector<std::string>& args, const std::string& dir,
                 const RunSetup& setup) {
  RunResult result;
  // Beside the directory, not in it, so that a test sees only the files it
  // made.
  std::string out_path = dir + ".stdout", err_path = dir + ".stderr";
  if (!setup.stdout_path.empty()) out_path = setup.stdout_path;
  // No file-size or address-space limit can be set on a process here;
  // tests that need one ask file_size_limit_unavailable() or
  // address_space_limit_unavailable() first.
  if (setup.file_size_limit >= 0 || setup.address_space_limit >= 0 ||
      setup.stdout_to_closed_pipe) {
    abort();
  }
  HANDLE handles[3] = {inheritable("NUL", false), inheritable(out_path, true),
                       inheritable(err_path, true)};
  STARTUPINFOA start = {};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  // A handle left out is what a closed descriptor is to the C runtime.
  HANDLE given[3];
  for (int fd = 0; fd < 3; ++fd) {
    given[fd] = fd == setup.closed_descriptor ? nullptr : handles[fd];
  }
  start.hStdInput = given[0];
  start.hStdOutput = given[1];
  start.hStdError = setup.stderr_to_stdout ? given[1] : given[2];
  std::string line = command_line(binary, args);
  PROCESS_INFORMATION process = {};
  bool started =
      handles[0] != INVALID_HANDLE_VALUE &&
      handles[1] != INVALID_HANDLE_VALUE &&
      handles[2] != INVALID_HANDLE_VALUE &&
      CreateProcessA(binary.c_str(), &line[0], nullptr, nullptr, TRUE, 0,
                     nullptr, dir.c_str(), &start, &process);
  DWORD start_error = started ? 0 : GetLastError();
  for (HANDLE h : handles) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (started) {
    DWORD wait = setup.time_limit_seconds > 0
                     ? static_cast<DWORD>(setup.time_limit_seconds) * 1000
                     : INFINITE;
    DWORD code = 0;
    if (WaitForSingleObject(process.hProcess, wait) != WAIT_OBJECT_0) {
      TerminateProcess(process.hProcess, 255);
      WaitForSingleObject(process.hProcess, INFINITE);
    } else if (GetExitCodeProcess(process.hProcess, &code)) {
      result.status = static_cast<int>(code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  std::string out = read_file(out_path);
  if (!setup.raw_text && !is_csv_listing(args, out)) {
    out = text_written(out);
    if (!setup.stdout_path.empty()) write_file(out_path, out);
  }
  if (setup.stdout_path.empty()) {
    result.out = out;
    DeleteFileA(out_path.c_str());
  }
  result.err = read_file(err_path);
  if (!setup.raw_text) result.err = text_written(result.err);
  DeleteFileA(err_path.c_str());
  // Said where a test compares what the tool printed, so that a failure
  // names its cause.
  if (!started) {
    result.err += "[the test could not start " + binary + ": error " +
                  std::to_string(start_error) + "]";
  }
  return result;
}

}  // namespace

RunResult run_tool(const std::string& binary,
                   const std::vector<std::string>& args,
                   const std::string& dir) {
  return run_as(binary, args, dir, RunSetup());
}

RunResult run_tool(const std::string& binary,
                   const std::vector<std::string>& args, const std::string& dir,
                   const RunSetup& setup) {
  return run_as(binary, args, dir, setup);
}

// A read-only file is read-only to every user here, administrators too.
RunResult run_tool_unprivileged(const std::string& binary,
                                const std::vector<std::string>& args,
                                const std::string& dir) {
  return run_as(binary, args, dir, RunSetup());
}

const char* file_size_limit_unavailable() {
  return "Windows has no file-size limit for a process";
}

const char* address_space_limit_unavailable() {
  return "Windows has no address-space limit for a process";
}

const char* closed_pipes_unavailable() {
  return "Windows has no signal for a pipe whose reader has gone";
}

const char* huge_command_lines_unavailable() {
  return "a Windows command line holds at most 32,767 characters";
}

HeldOpen::HeldOpen(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h != INVALID_HANDLE_VALUE) handle_ = h;
}

HeldOpen::~HeldOpen() {
  if (handle_ != nullptr) CloseHandle(static_cast<HANDLE>(handle_));
}

const char* HeldOpen::unavailable() { return nullptr; }

const char* special_files_unavailable() {
  return "Windows has no FIFOs, sockets or devices among its files";
}

const char* posix_shell_unavailable() {
  return "system() runs cmd.exe on Windows, not a POSIX shell";
}

const char* read_only_directories_unavailable() {
  return "Windows makes files in a read-only directory all the same";
}

const char* symlinks_unavailable() {
  return "symbolic links need rights on Windows that a user rarely has";
}

bool open_files_may_lose_a_name() { return false; }

bool make_fifo(const std::string&) { return false; }
bool make_socket(const std::string&) { return false; }

int missing_stream_write_error() { return EBADF; }

const char* held_runs_unavailable() {
  return "Windows does not show which call a process waits in";
}

// The system does not show which call a process waits in, so a run is
// never held; the tests that hold one ask held_runs_unavailable() first.
HeldRun::HeldRun(const std::string&, const std::vector<std::string>&,
                 const std::string&, size_t) {}
HeldRun::~HeldRun() {}
bool HeldRun::wait_until_held() { return false; }
RunResult HeldRun::finish() { return RunResult(); }

#else  // POSIX

namespace {

// Waits for `pid` for at most `seconds` (0: for ever), then kills it.
// Returns its exit status, or -1 when it did not exit.
int wait_for(pid_t pid, int seconds) {
  int wstatus = 0;
  if (seconds > 0) {
    for (int waited_ms = 0; waitpid(pid, &wstatus, WNOHANG) == 0;
         waited_ms += 10) {
      if (waited_ms >= seconds * 1000) {
        kill(pid, SIGKILL);
        waitpid(pid, &wstatus, 0);
        return -1;
      }
      usleep(10 * 1000);
    }
  } else if (waitpid(pid, &wstatus, 0) != pid) {
    return -1;
  }
  return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

std::vector<char*> argv_of(const std::string& binary,
                           const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(binary.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  return argv;
}

RunResult run_as(const std::string& binary,
                 const std::vector<std::string>& args, const std::string& dir,
                 bool drop_root, const RunSetup& setup) {
  RunResult result;
  // Beside the directory, not in it, so that a test sees only the files it
  // made.
  std::string out_path = dir + ".stdout", err_path = dir + ".stderr";
  if (!setup.stdout_path.empty()) out_path = setup.stdout_path;
  // Made before the fork: the sweeps run tools from several threads, and a
  // child that allocates can wait for ever on a lock that another thread
  // held at the fork (the sanitizers' allocator keeps no fork handler).
  std::vector<char*> argv = argv_of(binary, args);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Opened while still privileged: the build may lie below a directory
    // that the unprivileged user cannot enter.
    int exe = open(binary.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0 || out < 0 || err < 0 || exe < 0 || chdir(dir.c_str()) != 0) {
      _exit(127);
    }
    if (drop_root && geteuid() == 0 &&
        (setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(127);
    }
    dup2(in, 0);
    dup2(out, 1);
    dup2(setup.stderr_to_stdout ? out : err, 2);
    close(in);
    close(out);
    close(err);
    if (setup.closed_descriptor >= 0) close(setup.closed_descriptor);
    if (setup.stdout_to_closed_pipe) {
      int ends[2];
      if (pipe(ends) != 0) _exit(127);
      close(ends[0]);
      if (dup2(ends[1], 1) != 1) _exit(127);
      close(ends[1]);
    }
    if (setup.file_size_limit >= 0) {
      rlimit limit;
      limit.rlim_cur = limit.rlim_max =
          static_cast<rlim_t>(setup.file_size_limit);
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(127);
    }
    if (setup.address_space_limit >= 0) {
      rlimit limit;
      limit.rlim_cur = limit.rlim_max =
          static_cast<rlim_t>(setup.address_space_limit);
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(127);
    }
    fexecve(exe, argv.data(), environ);
    _exit(127);
  }
  if (pid > 0) result.status = wait_for(pid, setup.time_limit_seconds);
  if (setup.stdout_path.empty()) {
    result.out = read_file(out_path);
    unlink(out_path.c_str());
  }
  result.err = read_file(err_path);
  unlink(err_path.c_str());
  return result;
}

}  // namespace

RunResult run_tool(const std::string& binary,
                   const std::vector<std::string>& args,
                   const std::string& dir) {
  return run_as(binary, args, dir, false, RunSetup());
}

RunResult run_tool(const std::string& binary,
                   const std::vector<std::string>& args, const std::string& dir,
                   const RunSetup& setup) {
  return run_as(binary, args, dir, false, setup);
}

RunResult run_tool_unprivileged(const std::string& binary,
                                const std::vector<std::string>& args,
                                const std::string& dir) {
  if (geteuid() == 0 && chmod(dir.c_str(), 0755) != 0) abort();
  return run_as(binary, args, dir, true, RunSetup());
}

HeldRun::HeldRun(const std::string& binary,
                 const std::vector<std::string>& args, const std::string& dir,
                 size_t let_through)
    : err_path_(dir + ".stderr") {
  int ends[2];
  if (pipe(ends) != 0) abort();
  // Filled until a write would wait: the tool's first write then waits.
  fcntl(ends[1], F_SETFL, O_NONBLOCK);
  const std::string block(4096, '#');
  for (size_t size : {block.size(), size_t{1}}) {
    ssize_t n;
    while ((n = write(ends[1], block.data(), size)) > 0) filler_ += n;
  }
  // One page read back and all but `let_through` bytes of it written
  // again: a pipe adds a small write to its last page while it fits, so
  // the tool's writes of that many bytes go through, and the next waits.
  if (let_through > 0) {
    char page[4096];
    if (read(ends[0], page, sizeof page) != sizeof page) abort();
    ssize_t n = write(ends[1], block.data(), block.size() - let_through);
    if (n != static_cast<ssize_t>(block.size() - let_through)) abort();
    filler_ = filler_ - sizeof page + static_cast<size_t>(n);
  }
  fcntl(ends[1], F_SETFL, 0);
  std::vector<char*> argv = argv_of(binary, args);  // before, as in run_as
  pid_ = fork();
  if (pid_ == 0) {
    int in = open("/dev/null", O_RDONLY);
    int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(127);
    dup2(in, 0);
    dup2(ends[1], 1);
    dup2(err, 2);
    close(in);
    close(err);
    close(ends[0]);
    close(ends[1]);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(ends[1]);
  pipe_ = ends[0];
}

HeldRun::~HeldRun() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (pipe_ >= 0) close(pipe_);
  unlink(err_path_.c_str());
}

bool HeldRun::wait_until_held() {
  // The system shows the call a process waits in as its number and its
  // arguments, the first being the descriptor.
  std::string where = "/proc/" + std::to_string(pid_) + "/syscall";
  const std::string held = std::to_string(SYS_write) + " 0x1 ";
  for (int waited_ms = 0; waited_ms < 10000; waited_ms += 5) {
    siginfo_t ended = {};
    if (waitid(P_PID, pid_, &ended, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        ended.si_pid == pid_) {
      return false;
    }
    std::string call = read_file(where);
    if (call == MISSING) return false;
    if (call.compare(0, held.size(), held) == 0) return true;
    usleep(5 * 1000);
  }
  return false;
}

RunResult HeldRun::finish() {
  RunResult result;
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_, buffer, sizeof buffer)) > 0) out.append(buffer, n);
  result.out = out.size() >= filler_ ? out.substr(filler_) : out;
  result.status = wait_for(pid_, 0);
  pid_ = -1;
  result.err = read_file(err_path_);
  return result;
}

const char* file_size_limit_unavailable() { return nullptr; }

const char* closed_pipes_unavailable() { return nullptr; }

const char* huge_command_lines_unavailable() { return nullptr; }

const char* address_space_limit_unavailable() {
  // The sanitizers reserve far more address space than any limit that a
  // tool's own needs could be measured against.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  return "the sanitizers reserve address space beyond any useful limit";
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
  return "the sanitizers reserve address space beyond any useful limit";
#else
  return nullptr;
#endif
#else
  return nullptr;
#endif
}

HeldOpen::HeldOpen(const std::string&) {}
HeldOpen::~HeldOpen() {}

const char* HeldOpen::unavailable() {
  return "any number of programs may open a file at once here";
}

const char* special_files_unavailable() { return nullptr; }

int missing_stream_write_error() { return 0; }

const char* held_runs_unavailable() {
  return read_file("/proc/self/syscall") == MISSING
             ? "no /proc/<pid>/syscall here"
             : nullptr;
}

const char* posix_shell_unavailable() { return nullptr; }

const char* symlinks_unavailable() { return nullptr; }

const char* read_only_directories_unavailable() { return nullptr; }

bool open_files_may_lose_a_name() { return true; }

bool make_fifo(const std::string& path) {
  return mkfifo(path.c_str(), 0644) == 0;
}

bool make_socket(const std::string& path) {
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  int s = socket(AF_UNIX, SOCK_STREAM, 0);
  bool made = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address),
                             sizeof address) == 0;
  if (s >= 0) close(s);
  return made;
}

#endif

const char* kinmark_binary() { return KINMARK_BIN; }
const char* kinclear_binary() { return KINCLEAR_BIN; }
const char* kinlist_binary() { return KINLIST_BIN; }
const char* kinundo_binary() { return KINUNDO_BIN; }

}  // namespace kintest
