#ifndef KINLIST_KINLIST_H_
#define KINLIST_KINLIST_H_

#include <string>
#include <vector>

namespace kin {

extern const char KINLIST_USAGE_TEXT[];

// The options of one listing. Options combine; a later --order= overrides an
// earlier one.
struct ListOptions {
  bool explain = false;      // --explain: a column with each ID in words
  bool order_by_id = false;  // --order=id; --order=rin is the default
  bool csv = false;          // --csv: CSV with a header line
  bool changes = false;      // --changes: what the last writing run changed
  bool help = false;         // --help: the usage text on standard output
  bool version = false;      // --version
  bool relation = false;     // --relation: a column with each kinship term
  bool tree = false;         // --tree: the numbered family as a tree
  // --preview SWITCH...: what kinmark with these switches would write. Takes
  // the rest of the command line.
  bool preview = false;
  std::vector<std::string> preview_switches;
  // An argument of --preview that kinmark would refuse, the first one; it
  // may be empty itself.
  bool switch_refused = false;
  std::string refused_switch;
};

// Reads the arguments after the program's name. Returns false at the first
// one that is not an option of kinlist, or is one in a malformed form, or at
// a switch after --preview that kinmark refuses (then named in
// refused_switch); prints nothing.
bool parse_list_options(int argc, const char* const* argv,
                        ListOptions* options);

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
