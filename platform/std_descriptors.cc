#include "platform/std_descriptors.h"

#include <cerrno>

#include "platform/output_mode.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#endif

namespace kin {

#ifdef _WIN32

SystemResult prepare_standard_descriptors() {
  // A process started without one of its standard handles finds that
  // descriptor tied to no handle (-2), and the C runtime never gives such a
  // descriptor to a file, so no database can become one; writes to it fail.
  // Only a descriptor closed outright (-1) is opened onto the null device.
  for (int fd = 0; fd <= 2; ++fd) {
    if (_get_osfhandle(fd) != -1) continue;
    errno = 0;
    int null = _open("NUL", _O_RDWR | _O_BINARY);
    if (null < 0) return system_failure(STEP_OPEN, errno);
    if (null != fd) {
      bool moved = _dup2(null, fd) == 0;
      int error = errno;
      _close(null);
      if (!moved) return system_failure(STEP_OPEN, error);
    }
  }
  // No file-size limit signal exists here.
  prepare_text_output();
  return system_ok();
}

#else

SystemResult prepare_standard_descriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lowest free descriptor is the closed one itself.
    errno = 0;
    int null = open("/dev/null", O_RDWR);
    if (null < 0) return system_failure(STEP_OPEN, errno);
    if (null != fd) {
      bool moved = dup2(null, fd) == fd;
      int error = errno;
      close(null);
      if (!moved) return system_failure(STEP_OPEN, error);
    }
  }
  // Cannot fail for a valid signal; a failure would only leave the default,
  // which stops the tool at the limit instead of reporting the write.
  signal(SIGXFSZ, SIG_IGN);
  prepare_text_output();
  return system_ok();
}

#endif

}  // namespace kin
