// One write of a buffer at a byte offset of an open file, without going
// through the stream's buffer: each ID field costs one call, and a failure
// belongs to the field whose write failed. Its counterpart reads a block of
// records in one call.

#ifndef PLATFORM_POSITIONED_WRITE_H_
#define PLATFORM_POSITIONED_WRITE_H_

#include <cstddef>
#include <cstdio>

#include "platform/system_result.h"

namespace kin {

// Writes the `size` bytes at `data` to bytes `offset` onwards of `file`. A
// write that the system cuts short without an error (a file-size limit
// reached inside the buffer, a signal) is continued for the rest, so that
// only an error leaves part of the bytes written; one that writes nothing
// counts as a full device (ENOSPC). On failure (STEP_WRITE) *written, when
// not null, says how many of the bytes from the start reached the file, so
// that a caller can put back exactly those.
// REQUIRES: no bytes wait in the stream's buffer, and the stream is used for
// nothing but positioned writes, syncing and closing afterwards (on some
// systems the write moves the descriptor's position under the stream).
SystemResult positioned_write(FILE* file, const void* data, size_t size,
                              long long offset, size_t* written = nullptr);

// Reads up to `size` bytes from byte `offset` of `file` into `data`, fewer
// only where the file ends, with the count in *got. Fails with STEP_READ.
// REQUIRES: as for positioned_write; the stream is not read from afterwards
// until an fseek has set its position again.
SystemResult positioned_read(FILE* file, void* data, size_t size,
                             long long offset, size_t* got);

}  // namespace kin

#endif  // PLATFORM_POSITIONED_WRITE_H_
