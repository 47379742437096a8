// The two database files' names, and the message texts that more than one
// folder prints. Messages take the file name as an argument, so that each
// name is spelled here only.

#ifndef FAMILYDB_MESSAGES_H_
#define FAMILYDB_MESSAGES_H_

namespace kin {

inline constexpr char INDIV_NAME[] = "INDIV2.DAT";
inline constexpr char MARR_NAME[] = "MARR2.DAT";

// The error number, then the file name.
inline constexpr char MSG_READ_HEADER[] =
    "Error #%d trying to read the header of \"%s\"!";
inline constexpr char MSG_READ[] = "Error #%d trying to read \"%s\"!";

}  // namespace kin

#endif  // FAMILYDB_MESSAGES_H_
