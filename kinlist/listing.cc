/*
 * Turns the loaded ID fields into the rows of the plain listing, as an aligned table or as CSV.
 * RINs are the thread through it: they are gathered in ascending order, used to mark shared IDs,
 * put in genealogical order if asked, and then looked up row by row as the table is written. The
 * shared marks are kept by RIN and not by row, so the reordering does not disturb them. The counts
 * and the names tail follow the table even if one of its lines failed, and that failure is
 * returned last.
 */
#include "kinlist/listing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "kinlist/explain.h"
#include "kinlist/relation.h"
#include "kinlist/table.h"

namespace kin {
namespace {

// The columns, in CSV's order.
enum ListingColumn : size_t {
  COLUMN_RIN,
  COLUMN_ID,
  COLUMN_SHARED,
  COLUMN_EXPLANATION,
  COLUMN_RELATIONSHIP,
  COLUMN_NAME,
};

TableLayout listing_layout(const ListOptions& options) {
  TableLayout layout;
  // These entries must stand in the order of ListingColumn, whose values serve as indexes both
  // here and into a row's cells.
  layout.columns = {
      {"rin", "", 5, false, true, false},
      {"id", "", ID_LENGTH, false, false, false},
      {"shared", "", 0, false, false, false},
      {"explanation", "", 0, false, false, false},
      {"relationship", "", 0, true, false, false},
      {"name", "", 0, true, false, false},
  };
  // The column "shared" is CSV's; the aligned form marks a shared ID after
  // its line instead.
  layout.csv = {COLUMN_RIN, COLUMN_ID, COLUMN_SHARED, COLUMN_EXPLANATION};
  layout.aligned = {COLUMN_RIN, COLUMN_ID};
  add_option_columns(
      options, {COLUMN_RELATIONSHIP, COLUMN_NAME, COLUMN_EXPLANATION}, &layout);
  return layout;
}

// The number of bytes of an ID field before its first zero byte.
size_t text_length(const IdField& field) { return id_length(field.data()); }

bool same_text(const IdField& a, const IdField& b) {
  size_t n = text_length(a);
  return n == text_length(b) && std::memcmp(a.data(), b.data(), n) == 0;
}

// Where one text begins the other, the shorter comes first: "1.2" and "1.21" agree in their first
// 3 bytes, so the lengths 3 and 4 decide.
bool text_before(const IdField& a, const IdField& b) {
  size_t na = text_length(a), nb = text_length(b);
  int order = std::memcmp(a.data(), b.data(), std::min(na, nb));
  return order != 0 ? order < 0 : na < nb;
}

// Marks, by RIN, the holders of an ID that someone else holds too, and
// returns how many different IDs are shared. The IDs are compared as texts:
// bytes after a zero byte are no part of an ID.
unsigned mark_shared(const std::vector<IdField>& fields,
                     std::vector<uint16_t> rins, std::vector<bool>* shared) {
  // Sorting brings equal IDs together, so one pass over neighbours finds each group. The RINs were
  // passed by value, which leaves the caller's rows in their own order.
  std::sort(rins.begin(), rins.end(), [&fields](uint16_t a, uint16_t b) {
    return text_before(fields[a], fields[b]);
  });
  unsigned shared_ids = 0;
  for (size_t i = 0; i < rins.size();) {
    size_t end = i + 1;
    while (end < rins.size() && same_text(fields[rins[i]], fields[rins[end]])) {
      ++end;
    }
    // With the sorted IDs "1", "7", "7", "7", the group from 1 to 4 adds one shared ID and marks
    // three holders.
    if (end - i > 1) {
      ++shared_ids;
      for (size_t k = i; k < end; ++k) (*shared)[rins[k]] = true;
    }
    i = end;
  }
  return shared_ids;
}

}  // namespace

SystemResult print_listing(const ListOptions& options,
                           const ListingRun& listing, FILE* out) {
  const std::vector<IdField>& fields = listing.fields;
  std::vector<uint16_t> rows;
  // Slot 0 belongs to no individual, since fields are indexed by RIN.
  for (unsigned r = 1; r < fields.size(); ++r) {
    if (fields[r][0] != 0) rows.push_back(static_cast<uint16_t>(r));
  }
  std::vector<bool> shared(fields.size(), false);
  const unsigned shared_ids = mark_shared(fields, rows, &shared);
  if (options.order_by_id) {
    // The rows are in RIN order at this point and the sort keeps equal IDs as they stand, so
    // holders of one ID stay in RIN order.
    sort_by_id(
        listing.scheme,
        [&fields](uint16_t rin) { return field_text(fields[rin].data()); },
        &rows);
  }
  print_names_head(options, listing, out);
  if (options.explain && !options.csv) {
    fprintf(out, "%s\n", listing.scheme_line.c_str());
  }
  const RowSource fill = [&](size_t i, TableRow* row) {
    const uint16_t rin = rows[i];
    const std::string id = field_text(fields[rin].data());
    row->cells[COLUMN_RIN] = std::to_string(rin);
    row->cells[COLUMN_ID] = printable_text(id);
    row->cells[COLUMN_SHARED] = shared[rin] ? "yes" : "no";
    row->mark = shared[rin] ? "  (shared)" : "";
    if (listing.with_names)
      row->cells[COLUMN_NAME] = name_column(listing.names, rin);
    // The explanation's note and the relationship term both come from one reading of the ID, made
    // only when either column is asked for.
    if (!options.explain && !options.relation) return;
    const IdReading reading = listing_reading(listing, rin, id);
    if (options.explain && !row->measuring) {
      row->cells[COLUMN_EXPLANATION] =
          explain_id(listing.scheme, id, shared[rin]) +
          leads_elsewhere_note(reading);
    }
    if (options.relation) row->cells[COLUMN_RELATIONSHIP] = reading.term;
  };
  const SystemResult written = write_table(
      listing_layout(options), options.csv ? TABLE_CSV : TABLE_ALIGNED,
      rows.size(), fill, out);
  if (!options.csv) {
    fprintf(out, "individuals: %u, IDs: %u, shared IDs: %u\n",
            static_cast<unsigned>(fields.size() - 1),
            static_cast<unsigned>(rows.size()), shared_ids);
  }
  print_names_tail(
      options, listing, rows.size(), [&rows](size_t i) { return rows[i]; },
      out);
  return written;
}

}  // namespace kin
