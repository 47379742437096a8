// kinlist's command line: its options, how they are read, and the usage
// text that answers a command line it refuses.

#ifndef KINLIST_OPTIONS_H_
#define KINLIST_OPTIONS_H_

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
  // --check: every fault of the database instead of the IDs.
  bool check = false;
  bool order_given = false;  // an --order= of either kind
  // --preview SWITCH...: what kinmark with these switches would write. Takes
  // the rest of the command line.
  bool preview = false;
  std::vector<std::string> preview_switches;
  // An argument of --preview that kinmark would refuse, the first one; it
  // may be empty itself.
  bool switch_refused = false;
  std::string refused_switch;
  // --names FILE: each individual's name beside the RIN, from the family's
  // GEDCOM export; --charset NAME reads it in that set, whatever its header
  // names (empty: the header's).
  bool names = false;
  std::string names_file;
  std::string charset;
};

// Reads the arguments after the program's name. Returns false at the first
// one that is not an option of kinlist, or is one in a malformed form or
// without its value, or at a switch after --preview that kinmark refuses
// (then named in refused_switch), or for --charset without --names; prints
// nothing.
bool parse_list_options(int argc, const char* const* argv,
                        ListOptions* options);

// False, after saying on standard error which options go together, where
// `options` hold some that do not: --check lists the faults of the
// database rather than IDs, and of the other options takes --csv and
// --names (with --charset) alone.
bool options_go_together(const ListOptions& options);

// The answer to a command line that parse_list_options refused, on standard
// error: kinlist's usage text; or, where a switch after --preview was the
// reason, kinmark's usage text, the line naming that switch, and, where it
// is one of kinlist's options, a line saying that those go before
// --preview.
void print_refusal(const ListOptions& options);

}  // namespace kin

#endif  // KINLIST_OPTIONS_H_
