// --changes: what the last writing run changed, from KINUNDO.DAT, beside
// what INDIV2.DAT holds now, which alone says whether the run stands, was
// undone or stands in part. Its columns are also those of --preview, which
// shows the same rows before the run, without the state column.

#ifndef KINLIST_CHANGES_H_
#define KINLIST_CHANGES_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "familydb/undo_file.h"
#include "kinlist/listing_run.h"
#include "kinlist/options.h"
#include "kinlist/table.h"

namespace kin {

// The columns of a changed ID field, in CSV's order.
enum ChangeColumn : size_t {
  CHANGE_RIN,
  CHANGE_BEFORE,
  CHANGE_AFTER,
  CHANGE_HOLDS,  // --changes only
  CHANGE_EXPLANATION,
  CHANGE_RELATIONSHIP,
  CHANGE_NAME,
};

// The layout of --changes (`holds`) and of --preview: RIN, the name, the ID
// before and after, what the file holds, then the term and the explanation
// of the ID after, as the options ask for them; CSV has the name last. A
// table without the state column leaves its cell empty; CSV leaves it out.
TableLayout change_layout(const ListOptions& options, bool holds);

// The rows of `entries`, by index, in the order of the options: as they
// stand, or in the genealogical order of the IDs after the change.
std::vector<uint32_t> change_rows(const ListOptions& options,
                                  const IdScheme& scheme,
                                  const std::vector<UndoEntry>& entries);

// The cells of a change but its state: the RIN, the IDs before and after
// (an empty ID as "(empty)" in the aligned form, as an empty field in CSV),
// and the explanation and the term of the ID after and the name, as far as
// the options ask for them.
void change_cells(const ListOptions& options, const ListingRun& listing,
                  const UndoEntry& entry, TableForm form, TableRow* row);

// Returns the failure of a line of the table that was not written.
SystemResult print_changes(const ListOptions& options,
                           const ListingRun& listing, FILE* out);

}  // namespace kin

#endif  // KINLIST_CHANGES_H_
