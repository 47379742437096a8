// Streams for tests in process: one that code prints to and the test reads
// back.

#ifndef TESTS_TEST_STREAMS_H_
#define TESTS_TEST_STREAMS_H_

#include <cstdio>
#include <string>

namespace kintest {

// A temporary file to hand as `out` or `err`; text() is all that was
// written to it so far.
class OutputCapture {
 public:
  OutputCapture();
  ~OutputCapture();
  OutputCapture(const OutputCapture&) = delete;
  OutputCapture& operator=(const OutputCapture&) = delete;

  FILE* stream() const { return file_; }
  std::string text() const;

 private:
  FILE* file_;
};

}  // namespace kintest

#endif  // TESTS_TEST_STREAMS_H_
