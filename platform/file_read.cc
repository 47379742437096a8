/*
 * Reads blocks with fread and asks ferror whether a short count is an error or the end.
 */
#include "platform/file_read.h"

#include <cerrno>

namespace kin {

SystemResult read_some(FILE* file, void* buffer, size_t size, size_t* got) {
  errno = 0;
  *got = fread(buffer, 1, size, file);
  if (*got < size && ferror(file)) return system_failure(STEP_READ, errno);
  return system_ok();
}

SystemResult read_fully(FILE* file, void* buffer, size_t size) {
  size_t got = 0;
  SystemResult read = read_some(file, buffer, size, &got);
  if (read.failed() || got == size) return read;
  // Eleven bytes asked of a ten-byte file pass read_some but fail here.
  return system_failure(STEP_READ, 0);
}

}  // namespace kin
