#include "platform/output_mode.h"

#include <cerrno>
#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kin {

#ifdef _WIN32

SystemResult set_binary_output(FILE* stream) {
  errno = 0;
  if (std::fflush(stream) != 0) return system_failure(STEP_MODE, errno);
  if (_setmode(_fileno(stream), _O_BINARY) == -1) {
    return system_failure(STEP_MODE, errno);
  }
  return system_ok();
}

#else

SystemResult set_binary_output(FILE* /*stream*/) { return system_ok(); }

#endif

}  // namespace kin
