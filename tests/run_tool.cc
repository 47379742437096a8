#include "tests/run_tool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace kintest {

ScratchDir::ScratchDir() {
  namespace fs = std::filesystem;
  // The process's own number and a count keep directories of tests that run
  // side by side apart.
  static unsigned made = 0;
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / ("kintest." + std::to_string(getpid()) + "." +
                                 std::to_string(made++));
    std::error_code error;
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
    if (error) abort();
  }
}

ScratchDir::~ScratchDir() {
  namespace fs = std::filesystem;
  // Tests take rights away to make a tool's open or write fail; give them
  // back, each directory before it is entered, so that everything can go.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  std::error_code error;
  for (fs::recursive_directory_iterator it(path_, error), end;
       !error && it != end; it.increment(error)) {
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      ignored);
    }
  }
  if (fs::remove_all(path_, error) == static_cast<std::uintmax_t>(-1) ||
      error) {
    fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
}

void ScratchDir::write_database(const Database& db) const {
  write_file(file("INDIV2.DAT"), indiv_file(db));
  write_file(file("MARR2.DAT"), marr_file(db));
}

namespace {

RunResult run_as(const std::string& binary,
                 const std::vector<std::string>& args, const std::string& dir,
                 bool drop_root) {
  RunResult result;
  // Beside the directory, not in it, so that a test sees only the files it
  // made.
  std::string out_path = dir + ".stdout", err_path = dir + ".stderr";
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
    dup2(err, 2);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    fexecve(exe, argv.data(), environ);
    _exit(127);
  }
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) {
    result.status = WEXITSTATUS(wstatus);
  }
  result.out = read_file(out_path);
  result.err = read_file(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

}  // namespace

RunResult run_tool(const std::string& binary,
                   const std::vector<std::string>& args,
                   const std::string& dir) {
  return run_as(binary, args, dir, false);
}

RunResult run_tool_unprivileged(const std::string& binary,
                                const std::vector<std::string>& args,
                                const std::string& dir) {
  if (geteuid() == 0 && chmod(dir.c_str(), 0755) != 0) abort();
  return run_as(binary, args, dir, true);
}

const char* kinmark_binary() { return KINMARK_BIN; }
const char* kinclear_binary() { return KINCLEAR_BIN; }
const char* kinlist_binary() { return KINLIST_BIN; }

}  // namespace kintest
