#include "platform/output_mode.h"

#include <cstdio>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

namespace kin {

#ifdef _WIN32

void set_binary_output(FILE* stream) {
  std::fflush(stream);
  _setmode(_fileno(stream), _O_BINARY);
}

#else

void set_binary_output(FILE* /*stream*/) {}

#endif

}  // namespace kin
