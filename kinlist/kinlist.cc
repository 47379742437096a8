#include "kinlist/kinlist.h"

#include <cstdio>

#include "familydb/messages.h"
#include "frontend/command_line.h"
#include "frontend/process.h"
#include "kinlist/changes.h"
#include "kinlist/check.h"
#include "kinlist/listing.h"
#include "kinlist/listing_run.h"
#include "kinlist/options.h"
#include "kinlist/preview.h"
#include "kinlist/tree.h"
#include "platform/output_mode.h"

namespace kin {
namespace {

const char MSG_LISTING_UNWRITTEN[] = "Error #%d trying to write the listing!";

// A line that the console did not take is as lost as one the stream did
// not. What the stream still holds goes out first, so that the message
// comes after the listing, as after a failure that the close finds.
int report_unwritten(const SystemResult& written) {
  int ignored = 0;
  finish_standard_output(&ignored);
  fprintf(stderr, MSG_LISTING_UNWRITTEN, written.error);
  return 1;
}

// The faults of the database, and whether kinmark can run on it. The check
// reads the files however damaged, and loads nothing that the listings
// load.
int run_check(const ListOptions& options) {
  CheckSummary summary;
  SystemResult written = system_ok();
  if (!print_check(options, stdout, &summary, &written)) return 1;
  if (written.failed()) return report_unwritten(written);
  // The status says whether kinmark can run, so that a script may ask; the
  // list must be whole either way, and only a run of status 0 has its
  // output finished after it returns.
  if (summary.stopping == 0) return 0;
  finish_listing();
  return 1;
}

// The view that the options choose: --preview over every other, then
// --tree, then --changes, then the listing with its columns.
SystemResult print_view(const ListOptions& options, const ListingRun& listing) {
  if (options.preview) return print_preview(options, listing, stdout);
  if (options.tree) return print_tree(options, listing, stdout);
  if (options.changes) return print_changes(options, listing, stdout);
  return print_listing(options, listing, stdout);
}

int run_kinlist(int argc, const char* const* argv) {
  // An unknown argument is refused rather than ignored: a user who passes a
  // file name must not think it was listed.
  ListOptions options;
  if (!parse_list_options(argc, argv, &options)) {
    print_refusal(options);
    return 1;
  }
  if (options.help) {
    print_help(KINLIST_USAGE_TEXT);
    return 0;
  }
  if (options.version) {
    print_version("kinlist");
    return 0;
  }
  if (!options_go_together(options)) return 1;
  // CSV's line ends are CR LF on every platform, so the stream must not
  // translate them; a listing with other line ends would be no CSV.
  if (options.csv) {
    SystemResult mode = set_binary_output(stdout);
    if (mode.failed()) {
      fprintf(stderr, MSG_LISTING_UNWRITTEN, mode.error);
      return 1;
    }
  }
  if (options.check) return run_check(options);
  ListingRun listing;
  if (!load_listing_run(options, &listing)) return 1;
  const SystemResult written = print_view(options, listing);
  if (written.failed()) return report_unwritten(written);
  return 0;
}

}  // namespace

int kinlist_main(int argc, const char* const* argv) {
  // kinlist's one message about memory: a listing cut short by it ends in
  // the message and exit status 1, as one whose write failed.
  return run_with_memory_message(run_kinlist, argc, argv, print_no_memory);
}

bool finish_listing() {
  int error = 0;
  if (finish_standard_output(&error)) return true;
  fprintf(stderr, MSG_LISTING_UNWRITTEN, error);
  return false;
}

}  // namespace kin
