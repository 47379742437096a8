#ifndef KINLIST_KINLIST_H_
#define KINLIST_KINLIST_H_

namespace kin {

extern const char KINLIST_USAGE_TEXT[];

// Lists the IDs of INDIV2.DAT in the current directory; never writes a file.
// Returns the exit status.
int kinlist_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINLIST_KINLIST_H_
