// The two database files' names, and the message texts that more than one
// folder prints. Messages take the file name as an argument, so that each
// name is spelled here only.

#ifndef FAMILYDB_MESSAGES_H_
#define FAMILYDB_MESSAGES_H_

#include <cstdio>

namespace kin {

inline constexpr char INDIV_NAME[] = "INDIV2.DAT";
inline constexpr char MARR_NAME[] = "MARR2.DAT";

// The error number, then the file name.
inline constexpr char MSG_READ_HEADER[] =
    "Error #%d trying to read the header of \"%s\"!";
inline constexpr char MSG_READ[] = "Error #%d trying to read \"%s\"!";
// Loading the tables and building the chain tables alike: the file whose
// records a table is indexed by.
inline constexpr char MSG_NO_MEMORY[] =
    "Insufficient memory for %s!  You'll have to use the slow version.";
inline constexpr char MSG_OPEN[] = "Error #%d trying to open \"%s\"!";
inline constexpr char MSG_WRITE[] = "Error #%d trying to write \"%s\"!";
// The file name: a name that holds a directory, a device or a link, read
// by a tool that writes nothing there.
inline constexpr char MSG_NOT_REGULAR[] = "\"%s\" is not a regular file!";

// A run that has no memory for a step says so in its tool's words, about
// the file `name`, on `err`; each tool that has words of its own gives a
// function of this kind where such a step needs them.
using NoMemoryMessage = void (*)(const char* name, FILE* err);

// The words of most runs: MSG_NO_MEMORY.
inline void print_no_memory(const char* name, FILE* err) {
  fprintf(err, MSG_NO_MEMORY, name);
}

}  // namespace kin

#endif  // FAMILYDB_MESSAGES_H_
