// The test hook of positioned_write: a device that is full from a chosen
// byte on, the same on every system, so that a test can fail any write of
// a store in process. Only tests include this header; the build gives it to
// no production library.

#ifndef PLATFORM_POSITIONED_WRITE_FOR_TESTING_H_
#define PLATFORM_POSITIONED_WRITE_FOR_TESTING_H_

namespace kin {

// While `limit` is 0 or more, a positioned write fails with EFBIG at byte
// `limit` of its file and beyond, after writing the bytes before it, as a
// write past a file-size limit does. -1, the default, lifts it.
void set_positioned_write_limit(long long limit);

}  // namespace kin

#endif  // PLATFORM_POSITIONED_WRITE_FOR_TESTING_H_
