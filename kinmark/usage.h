// kinmark's usage text: what a bad switch prints on standard error.

#ifndef KINMARK_USAGE_H_
#define KINMARK_USAGE_H_

namespace kin {

extern const char USAGE_TEXT[];

}  // namespace kin

#endif  // KINMARK_USAGE_H_
