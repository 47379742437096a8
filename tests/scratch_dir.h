// Real files for the tests of every layer: a fresh directory to work in,
// and whole files read and written. It needs nothing of the tools, so that
// the unit tests of platform/ link it as those of every layer above do;
// database descriptions are testdb.h's, and running the tools is
// run_tool.h's.

#ifndef TESTS_SCRATCH_DIR_H_
#define TESTS_SCRATCH_DIR_H_

#include <map>
#include <string>
#include <vector>

namespace kintest {

// A fresh directory under the system's temporary directory, removed with
// everything in it when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // The names of the directory's entries, sorted.
  std::vector<std::string> entries() const;

 private:
  std::string path_;
};

// What read_file gives for a file that cannot be read.
inline constexpr char MISSING[] = "<missing>";

// The bytes of the file `path`, or MISSING when it cannot be read.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

// Every entry of `dir` by name, with its bytes where it is a regular file
// and NOT_REGULAR where it is not: a FIFO is not opened, which would wait
// for a writer.
inline constexpr char NOT_REGULAR[] = "<not a regular file>";
std::map<std::string, std::string> directory_state(const TempDir& dir);

// Whether names in `dir` match without regard to case (Windows, and macOS
// by default), so that no two entries can differ in case alone.
bool names_ignore_case(const TempDir& dir);

}  // namespace kintest

#endif  // TESTS_SCRATCH_DIR_H_
