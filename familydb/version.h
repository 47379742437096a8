// The version of the tools, as `--version` prints it.

#ifndef FAMILYDB_VERSION_H_
#define FAMILYDB_VERSION_H_

namespace kin {

extern const char KIN_VERSION[];

}  // namespace kin

#endif  // FAMILYDB_VERSION_H_
