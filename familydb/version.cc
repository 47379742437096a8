#include "familydb/version.h"

namespace kin {

const char KIN_VERSION[] = KIN_VERSION_STRING;

}  // namespace kin
