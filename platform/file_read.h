// Reading blocks from a stream, with the error number of a short read taken
// one way everywhere.

#ifndef PLATFORM_FILE_READ_H_
#define PLATFORM_FILE_READ_H_

#include <cstddef>
#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Reads up to `size` bytes of `file` into `buffer`, the count in *got.
// Fewer bytes at the end of the file are no failure; only a read error is
// (STEP_READ with its error number). errno is cleared before the read, so
// that no number that an earlier, successful call left behind can pass for
// the read's own.
SystemResult read_some(FILE* file, void* buffer, size_t size, size_t* got);

// Reads exactly `size` bytes. STEP_READ when fewer arrive: with the error
// number of a read error, or 0 when the file simply ends early, since that
// sets no error number.
SystemResult read_fully(FILE* file, void* buffer, size_t size);

}  // namespace kin

#endif  // PLATFORM_FILE_READ_H_
