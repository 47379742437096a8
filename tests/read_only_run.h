// kinlist run as the tests of a read-only tool run it: the test fails
// where the run made, removed or changed anything in the directory. Kept
// apart from run_tool.h, which the benchmark and the fuzz targets build
// without GoogleTest.

#ifndef TESTS_READ_ONLY_RUN_H_
#define TESTS_READ_ONLY_RUN_H_

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tests/file_bytes.h"
#include "tests/run_tool.h"
#include "tests/scratch_dir.h"

namespace kintest {

// Runs kinlist with `args` in `dir` and checks that it left every entry
// there as it was and made none; a database file that changed is said by
// record and field.
inline RunResult run_kinlist(const TempDir& dir,
                             const std::vector<std::string>& args,
                             const RunSetup& setup = RunSetup()) {
  const std::map<std::string, std::string> before = directory_state(dir);
  RunResult r = run_tool(kinlist_binary(), args, dir.path(), setup);
  const std::map<std::string, std::string> after = directory_state(dir);
  std::vector<std::string> names_before, names_after;
  for (const auto& entry : before) names_before.push_back(entry.first);
  for (const auto& entry : after) names_after.push_back(entry.first);
  EXPECT_EQ(names_after, names_before) << "kinlist made or removed an entry";
  for (const auto& entry : before) {
    const std::string& name = entry.first;
    const auto now = after.find(name);
    if (now == after.end()) continue;
    const std::string& was = entry.second;
    EXPECT_EQ(name == "INDIV2.DAT"  ? indiv_difference(was, now->second)
              : name == "MARR2.DAT" ? marr_difference(was, now->second)
                                    : bytes_difference(was, now->second),
              "")
        << "kinlist changed " << name;
  }
  return r;
}

}  // namespace kintest

#endif  // TESTS_READ_ONLY_RUN_H_
