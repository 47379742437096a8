/*
 * Gives tests a real directory on disk and lets them fill it, read it back and compare it as a map
 * from names to bytes. The constructor claims a new directory and the destructor deletes it, so
 * paths built from a TempDir hold only during its lifetime. The free functions keep no state and
 * work through those paths.
 */
#include "tests/scratch_dir.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

namespace kintest {

namespace {

unsigned long process_number() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

}  // namespace

TempDir::TempDir() {
  namespace fs = std::filesystem;
  // The process's own number and a count keep directories of tests that run
  // side by side apart.
  // Atomic, for tests that make directories from several threads.
  static std::atomic<unsigned> made{0};
  fs::path base = fs::temp_directory_path();
  for (;;) {
    fs::path candidate = base / ("kintest." + std::to_string(process_number()) +
                                 "." + std::to_string(made++));
    std::error_code error;
    // A name already taken gives false with no error set, so the loop goes on to the next count; a
    // real failure, such as a missing parent, would repeat for ever and aborts instead.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
    if (error) abort();
  }
}

TempDir::~TempDir() {
  namespace fs = std::filesystem;
  // Tests take rights away to make a tool's open or write fail; give them
  // back, each directory before it is entered, so that everything can go.
  std::error_code ignored;
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  std::error_code error;
  for (fs::recursive_directory_iterator it(path_, error), end;
       !error && it != end; it.increment(error)) {
    // Setting permissions follows a symlink and would change its target, which may lie outside
    // this directory.
    if (!it->is_symlink(ignored)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add,
                      ignored);
    }
  }
  // A failure is only reported, since a destructor must not throw.
  if (fs::remove_all(path_, error) == static_cast<std::uintmax_t>(-1) ||
      error) {
    fprintf(stderr, "could not remove %s\n", path_.c_str());
  }
}

std::vector<std::string> TempDir::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(path_)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return MISSING;
  std::ostringstream s;
  // An empty file sets failbit on s, but str() still gives "", which stays distinct from MISSING.
  s << in.rdbuf();
  return s.str();
}

void write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::map<std::string, std::string> directory_state(const TempDir& dir) {
  std::map<std::string, std::string> state;
  for (const std::string& name : dir.entries()) {
    std::error_code e;
    // Looks at the link itself, so a symlink to a regular file is recorded as NOT_REGULAR.
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(dir.file(name), e);
    state[name] = std::filesystem::is_regular_file(status)
                      ? read_file(dir.file(name))
                      : NOT_REGULAR;
  }
  return state;
}

bool names_ignore_case(const TempDir& dir) {
  write_file(dir.file("case.probe"), "");
  // The empty probe reads as "" if the upper-case name finds it, and as MISSING if case matters.
  bool ignored = read_file(dir.file("CASE.PROBE")) != MISSING;
  std::remove(dir.file("case.probe").c_str());
  return ignored;
}

}  // namespace kintest
