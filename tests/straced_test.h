// The fixture of every test that runs a tool under strace: skipped, with
// the reason, where strace cannot be used here. Kept apart from
// strace_run.h, which the benchmark and the fuzz targets build without
// GoogleTest.

#ifndef TESTS_STRACED_TEST_H_
#define TESTS_STRACED_TEST_H_

#include <gtest/gtest.h>

#include <string>

#include "tests/strace_run.h"

namespace kintest {

class StracedTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!unusable().empty()) GTEST_SKIP() << unusable();
  }

  // The strace to run the tools under; looked up once for the process.
  static const std::string& strace() {
    static const std::string path = find_strace();
    return path;
  }

 private:
  static const std::string& unusable() {
    static const std::string why = strace_unusable();
    return why;
  }
};

}  // namespace kintest

#endif  // TESTS_STRACED_TEST_H_
