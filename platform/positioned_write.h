// One write of a buffer at a byte offset of an open file, in a single system
// call and without going through the stream's buffer: each ID field costs
// one call, and a failure belongs to the field whose write failed. Its
// counterpart reads a block of records in one call.

#ifndef PLATFORM_POSITIONED_WRITE_H_
#define PLATFORM_POSITIONED_WRITE_H_

#include <cstddef>
#include <cstdio>

namespace kin {

// Writes the `size` bytes at `data` to bytes `offset` onwards of `file`.
// Returns 0, or the error number of the failure; a write that the system
// cuts short without an error is retried for the rest, and one that writes
// nothing counts as a full device (ENOSPC).
// REQUIRES: no bytes wait in the stream's buffer, and the stream is used for
// nothing but positioned writes, syncing and closing afterwards (on some
// systems the write moves the descriptor's position under the stream).
int positioned_write(FILE* file, const void* data, size_t size,
                     long long offset);

// For tests, a device that is full from a chosen byte on, the same on every
// system: while `limit` is 0 or more, a positioned write fails with EFBIG
// at byte `limit` of its file and beyond, after writing the bytes before it,
// as a write past a file-size limit does. -1, the default, lifts it.
void set_positioned_write_limit(long long limit);

// Reads up to `size` bytes from byte `offset` of `file` into `data`, fewer
// only where the file ends. Returns 0 with the count in *got, or the error
// number of the failed read.
// REQUIRES: as for positioned_write; the stream's buffer is not read from
// afterwards.
int positioned_read(FILE* file, void* data, size_t size, long long offset,
                    size_t* got);

}  // namespace kin

#endif  // PLATFORM_POSITIONED_WRITE_H_
