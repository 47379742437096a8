// --changes: what the last writing run changed, from KINUNDO.DAT, beside
// what INDIV2.DAT holds now, which alone says whether the run stands, was
// undone or stands in part. Its columns are also those of --preview, which
// shows the same rows before the run, without the state column.

#ifndef KINLIST_CHANGES_H_
#define KINLIST_CHANGES_H_

#include <cstdio>
#include <string>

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
};

// The layout of --changes (`holds`) and of --preview: RIN, the ID before
// and after, what the file holds, then the term and the explanation of the
// ID after, as the options ask for them. A table without the state column
// leaves its cell empty; CSV leaves it out.
TableLayout change_layout(const ListOptions& options, bool holds);

// The text of a changed field beside the other field of its change. Where
// the two read alike they differ only after a zero byte, and the field is
// shown up to its last byte that is not zero, so that the row does not look
// like no change at all.
std::string changed_text(const unsigned char* field,
                         const unsigned char* other);

// The explanation and the term of the ID after a change, `after` as
// changed_text shows it, as far as the options ask for them.
void change_cells(const ListOptions& options, const ListingRun& listing,
                  const UndoEntry& entry, const std::string& after,
                  TableRow* row);

// An ID's cell in the aligned form of these tables: "(empty)" for no ID;
// CSV leaves its field empty instead.
std::string shown_id(const std::string& id, TableForm form);

void print_changes(const ListOptions& options, const ListingRun& listing,
                   FILE* out);

}  // namespace kin

#endif  // KINLIST_CHANGES_H_
