/*
 * Reports what a numbering run would do to the ID fields, from results already held in memory.
 * print_preview either hands over to the tree or collects the changed fields in one list, takes
 * its table rows as indexes into that list, and prints them. Aligned output then goes on to
 * clashes and totals, while CSV ends after the names.
 */
#include "kinlist/preview.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/id_changes.h"
#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "kinlist/changes.h"
#include "kinlist/clashes.h"
#include "kinlist/explain.h"
#include "kinlist/relation.h"
#include "kinlist/table.h"
#include "kinlist/tree.h"

namespace kin {
namespace {

// The fields that the store would write, found by the store's own rule:
// the ID field of the tables' IDs against the record as INDIV2.DAT holds
// it now, which is where the previewed run starts from.
std::vector<UndoEntry> previewed_changes(const ListingRun& listing) {
  std::vector<UndoEntry> changes;
  // Only the ID bytes are filled on each pass, at their place within a whole record, which is the
  // form note_id_change is given; the rest stays zero.
  unsigned char record[INDIV_RECORD_SIZE] = {};
  // RINs start at 1. The counter is wider than a RIN, so it can pass 65535 and end the loop where
  // a uint16_t would wrap to 0.
  for (unsigned r = 1; r <= listing.tables.individual_count; ++r) {
    std::memcpy(record + ID_OFFSET, listing.fields[r].data(), ID_LENGTH);
    unsigned char image[ID_LENGTH];
    id_field_image(listing.tables.individuals[r].id, image);
    note_id_change(static_cast<uint16_t>(r), record, image, &changes);
  }
  return changes;
}

std::string switches_text(const std::vector<std::string>& switches) {
  std::string text;
  // The space goes before each switch, so an empty list adds nothing and the heading reads
  // "kinmark:" without a gap.
  for (const std::string& s : switches) text += " " + printable_text(s);
  return text;
}

}  // namespace

SystemResult print_preview(const ListOptions& options,
                           const ListingRun& listing, FILE* out) {
  if (options.tree) return print_tree(options, listing, out);
  const std::vector<UndoEntry> changes = previewed_changes(listing);
  const TableForm form = options.csv ? TABLE_CSV : TABLE_ALIGNED;
  const std::vector<uint32_t> rows =
      change_rows(options, listing.scheme, changes);
  unsigned replaced = 0;
  for (const UndoEntry& change : changes) {
    // A zero first byte marks an empty field: of three changes whose old fields hold nothing, 1
    // and 2, two count as replaced.
    if (change.old_id[0] != 0) ++replaced;
  }
  print_names_head(options, listing, out);
  if (form == TABLE_ALIGNED) {
    fprintf(out, "preview of kinmark%s: nothing is written\n",
            switches_text(options.preview_switches).c_str());
  }
  const RowSource fill = [&](size_t i, TableRow* row) {
    const UndoEntry& entry = changes[rows[i]];
    change_cells(options, listing, entry, form, row);
    // The run would empty the field: no ID, so no path to name.
    if (options.relation && entry.new_id[0] == 0) {
      row->cells[CHANGE_RELATIONSHIP] = "-";
    }
  };
  // A failure is kept rather than returned at once, so the lines below the table are still
  // attempted and the caller gets this result at the end.
  const SystemResult written =
      write_table(change_layout(options, false), form, rows.size(), fill, out);
  const auto rin_of = [&](size_t i) { return changes[rows[i]].rin; };
  if (form == TABLE_CSV) {
    print_names_tail(options, listing, rows.size(), rin_of, out);
    return written;
  }
  IdClashes clashes;
  find_id_clashes(listing, &clashes);
  print_id_clashes(listing, clashes, out);
  fprintf(out,
          "IDs that would change: %u, of which %u replace a non-empty ID\n",
          static_cast<unsigned>(rows.size()), replaced);
  // Typed IDs are kept only when the run does not overwrite them, so otherwise both counts are
  // left out.
  if (!listing.run.overwrite_ids) {
    fprintf(out,
            "individuals who keep a typed ID (-o): %u; individuals not "
            "numbered because they are reached only through them: %u\n",
            listing.kept_ids, listing.not_reached_past_kept);
  }
  fprintf(out, "IDs that would be held twice after the run: %u\n", clashes.ids);
  // The advice stays the last line.
  print_names_tail(options, listing, rows.size(), rin_of, out);
  if (clashes.ids > 0) {
    fputs("kinclear first clears the IDs of an earlier numbering\n", out);
  }
  return written;
}

}  // namespace kin
