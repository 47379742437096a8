// kinlist's entry: the command line, then the one view that the options
// choose: the listings, each loaded through load_listing_run, or --check,
// which reads the files however damaged.

#ifndef KINLIST_KINLIST_H_
#define KINLIST_KINLIST_H_

namespace kin {

// Lists the IDs of INDIV2.DAT in the current directory; never writes a file.
// Returns the exit status.
int kinlist_main(int argc, const char* const* argv);

// Flushes and closes standard output once the listing is written. A listing
// saved for comparison must not end up silently empty or cut short, so a
// write that failed, now or at any earlier point, is reported and the
// result is false.
bool finish_listing();

}  // namespace kin

#endif  // KINLIST_KINLIST_H_
