#include "kinlist/changes.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/undo_file.h"
#include "kinlist/clashes.h"
#include "kinlist/explain.h"
#include "kinlist/relation.h"
#include "kinlist/table.h"

namespace kin {
namespace {

// What INDIV2.DAT holds in the field of `entry`, of the fields `now` by
// RIN; FIELD_OTHER for a RIN no longer in the file.
FieldState state_now(const std::vector<IdField>& now, const UndoEntry& entry) {
  if (entry.rin == 0 || entry.rin >= now.size()) return FIELD_OTHER;
  return field_state(now[entry.rin].data(), entry);
}

const char* holds_words(FieldState state) {
  switch (state) {
    case FIELD_AFTER:
      return "after";
    case FIELD_BEFORE:
      return "before";
    case FIELD_TORN:
      // A write cut off inside the field.
      return "partly written";
    case FIELD_OTHER:
      break;
  }
  // Changed since, or no longer there.
  return "neither";
}

const char* verdict(unsigned total, unsigned after, unsigned before) {
  if (total == 0) return "nothing changed";
  if (after == total) return "the run stands";
  if (before == total) return "the run was undone";
  return "the run stands in part";
}

// An ID's cell: "(empty)" for no ID in the aligned form; CSV leaves its
// field empty instead.
std::string shown_id(const std::string& id, TableForm form) {
  if (form == TABLE_ALIGNED && id.empty()) return "(empty)";
  return printable_text(id);
}

}  // namespace

std::vector<uint32_t> change_rows(const ListOptions& options,
                                  const IdScheme& scheme,
                                  const std::vector<UndoEntry>& entries) {
  std::vector<uint32_t> rows(entries.size());
  for (uint32_t i = 0; i < rows.size(); ++i) rows[i] = i;
  if (options.order_by_id) {
    sort_by_id(
        scheme,
        [&entries](uint32_t i) {
          return field_text_apart(entries[i].new_id, entries[i].old_id,
                                  nullptr);
        },
        &rows);
  }
  return rows;
}

// Each field beside the other of its change: where the two read alike they
// differ only after a zero byte, and the row must not look like no change.
void change_cells(const ListOptions& options, const ListingRun& listing,
                  const UndoEntry& entry, TableForm form, TableRow* row) {
  const std::string after =
      field_text_apart(entry.new_id, entry.old_id, nullptr);
  row->cells[CHANGE_RIN] = std::to_string(entry.rin);
  row->cells[CHANGE_BEFORE] =
      shown_id(field_text_apart(entry.old_id, entry.new_id, nullptr), form);
  row->cells[CHANGE_AFTER] = shown_id(after, form);
  // An emptied field has no term; one that differs from the ID before only
  // after its zero byte is still explained, as "-".
  const IdReading reading =
      entry.new_id[0] == 0
          ? IdReading()
          : listing_reading(listing, entry.rin, field_text(entry.new_id));
  if (options.explain && !after.empty() && !row->measuring) {
    row->cells[CHANGE_EXPLANATION] = explain_id(listing.scheme, after, false) +
                                     leads_elsewhere_note(reading);
  }
  if (options.relation) row->cells[CHANGE_RELATIONSHIP] = reading.term;
  if (listing.with_names) {
    row->cells[CHANGE_NAME] = name_column(listing.names, entry.rin);
  }
}

TableLayout change_layout(const ListOptions& options, bool holds) {
  TableLayout layout;
  layout.titles = true;
  layout.columns = {
      {"rin", "RIN", 5, false, true, false},
      {"before", "before", ID_LENGTH, false, false, false},
      {"after", "after", ID_LENGTH, false, false, false},
      // As wide as "neither", or as "partly written" where a row says so,
      // so that the columns after it stay in line.
      {"holds", "holds", std::strlen("neither"), true, false, false},
      // In --changes an empty explanation, of an ID emptied by the run,
      // adds nothing; --preview keeps the blanks before it, as it always
      // has.
      {"explanation", "explanation", 0, false, false, holds},
      {"relationship", "relationship", 0, true, false, false},
      {"name", "name", 0, true, false, false},
  };
  layout.csv = {CHANGE_RIN, CHANGE_BEFORE, CHANGE_AFTER};
  layout.aligned = {CHANGE_RIN, CHANGE_BEFORE, CHANGE_AFTER};
  if (holds) {
    layout.csv.push_back(CHANGE_HOLDS);
    layout.aligned.push_back(CHANGE_HOLDS);
  }
  layout.csv.push_back(CHANGE_EXPLANATION);
  add_option_columns(
      options, {CHANGE_RELATIONSHIP, CHANGE_NAME, CHANGE_EXPLANATION}, &layout);
  return layout;
}

SystemResult print_changes(const ListOptions& options,
                           const ListingRun& listing, FILE* out) {
  const std::vector<UndoEntry>& entries = listing.undo.entries;
  const TableForm form = options.csv ? TABLE_CSV : TABLE_ALIGNED;
  const std::vector<uint32_t> rows =
      change_rows(options, listing.scheme, entries);
  unsigned after_count = 0, before_count = 0, torn_count = 0;
  for (const UndoEntry& entry : entries) {
    switch (state_now(listing.fields, entry)) {
      case FIELD_AFTER:
        ++after_count;
        break;
      case FIELD_BEFORE:
        ++before_count;
        break;
      case FIELD_TORN:
        ++torn_count;
        break;
      case FIELD_OTHER:
        break;
    }
  }
  print_names_head(options, listing, out);
  if (form == TABLE_ALIGNED && listing.undo_is_earlier) {
    fprintf(out,
            "last writing run: %s, as KINUNDO.OLD records it (the run after "
            "it was stopped before it wrote)\n",
            run_command_line(listing.undo).c_str());
  } else if (form == TABLE_ALIGNED) {
    fprintf(out, "last writing run: %s, as KINUNDO.DAT records it\n",
            run_command_line(listing.undo).c_str());
  }
  const RowSource fill = [&](size_t i, TableRow* row) {
    const UndoEntry& entry = entries[rows[i]];
    change_cells(options, listing, entry, form, row);
    row->cells[CHANGE_HOLDS] = holds_words(state_now(listing.fields, entry));
  };
  const SystemResult written =
      write_table(change_layout(options, true), form, rows.size(), fill, out);
  const auto rin_of = [&](size_t i) { return entries[rows[i]].rin; };
  if (form == TABLE_CSV) {
    print_names_tail(options, listing, rows.size(), rin_of, out);
    return written;
  }
  IdClashes clashes;
  const bool clashes_known = find_id_clashes(listing, &clashes);
  print_id_clashes(listing, clashes, out);
  const unsigned total = static_cast<unsigned>(rows.size());
  fprintf(out,
          "changed IDs: %u; INDIV2.DAT holds %u after, %u before, %u partly "
          "written, %u neither: %s\n",
          total, after_count, before_count, torn_count,
          total - after_count - before_count - torn_count,
          verdict(total, after_count, before_count));
  if (clashes_known) {
    fprintf(out, "IDs held twice after the run: %u\n", clashes.ids);
  }
  print_names_tail(options, listing, rows.size(), rin_of, out);
  return written;
}

}  // namespace kin
