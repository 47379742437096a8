/*
 * Gives its includers the numbering options together with the usage text's declaration.
 */
#ifndef KINMARK_RUN_OPTIONS_H_
#define KINMARK_RUN_OPTIONS_H_

#include "numbering/run_options.h"

namespace kin {

extern const char USAGE_TEXT[];

}  // namespace kin

#endif  // KINMARK_RUN_OPTIONS_H_
