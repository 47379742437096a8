/*
 * Captures what code prints by lending it a temporary file, which text() reads back whole.
 */
#include "tests/test_streams.h"

#include <cstdlib>
#include <cstring>

namespace kintest {

OutputCapture::OutputCapture() : file_(tmpfile()) {
  if (file_ == nullptr) abort();
}

OutputCapture::~OutputCapture() { fclose(file_); }

std::string OutputCapture::text() const {
  std::string text;
  fflush(file_);
  rewind(file_);
  char buffer[4096];
  size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, file_)) > 0) {
    text.append(buffer, got);
  }
  // Leaves the stream ready for more output, so text() may be called between writes.
  fseek(file_, 0, SEEK_END);
  return text;
}

}  // namespace kintest
