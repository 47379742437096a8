#include "kinlist/kinlist.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/id_changes.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_file.h"
#include "familydb/version.h"
#include "kinlist/explain.h"
#include "kinlist/relation.h"
#include "kinlist/tree.h"
#include "numbering/chain_tables.h"
#include "numbering/numbering.h"
#include "numbering/switches.h"
#include "platform/output_mode.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_LISTING_UNWRITTEN[] = "Error #%d trying to write the listing!";
const char MSG_NO_UNDO_FILE[] = "No changes to show: there is no %s.";
const char MSG_REPLACED[] =
    "\"%s\" was replaced while it was read; nothing was listed!";
// After the usage text, which ends without a line break.
const char MSG_BAD_PREVIEW_SWITCH[] =
    "\n--preview takes kinmark's switches, and kinmark refuses \"%s\".";
const char PREVIEW_TITLE[] = "preview of kinmark%s: nothing is written\n";
const char PREVIEW_COUNTS[] =
    "IDs that would change: %u, of which %u replace a non-empty ID\n";

// A CSV field as RFC 4180 has it: quoted, with its quotes doubled, when it
// holds a comma, a quote or a line break. The printable text of an ID holds
// no line break, but may hold the other two.
std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

// The text of an ID field: its bytes before the first zero byte, at most 10.
std::string id_text(const unsigned char* field) {
  return std::string(reinterpret_cast<const char*>(field), id_length(field));
}

// The text of a changed field beside the other field of its change. Where
// the two read alike they differ only after a zero byte, and the field is
// shown up to its last byte that is not zero, so that the row does not look
// like no change at all.
std::string changed_text(const unsigned char* field,
                         const unsigned char* other) {
  if (id_text(field) != id_text(other)) return id_text(field);
  size_t n = ID_LENGTH;
  while (n > 0 && field[n - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(field), n);
}

// The run's command line, escaped like an ID.
std::string command_line(const UndoFile& undo) {
  return run_command_line(undo);
}

// The switches of the kinmark run that `undo` records. False for a
// kinclear run.
bool recorded_run(const UndoFile& undo, RunOptions* run) {
  if (undo.run_tool != TOOL_KINMARK) return false;
  std::vector<const char*> args;
  for (const std::string& arg : undo.run_arguments) args.push_back(arg.c_str());
  return parse_run_options(static_cast<int>(args.size()), args.data(), run);
}

// The scheme of the IDs that the run recorded in `undo` gave: the switches
// of a kinmark run. False for a kinclear run.
bool recorded_scheme(const UndoFile& undo, IdScheme* scheme) {
  RunOptions run;
  if (!recorded_run(undo, &run)) return false;
  scheme->ancestors_numbered = run.number_ancestors;
  scheme->base_is_couple = run.base_is_couple;
  return true;
}

std::string scheme_words(const IdScheme& scheme) {
  return scheme.ancestors_numbered
             ? "ancestors numbered, with \".\" (the default)"
             : "ancestors not numbered, no \".\" (-a)";
}

// The ID fields of the tables as loaded, by RIN: what INDIV2.DAT holds,
// kept apart from the tables, whose IDs the numbering computed again
// changes.
using IdField = std::array<unsigned char, ID_LENGTH>;
std::vector<IdField> loaded_fields(const FamilyTables& tables) {
  std::vector<IdField> fields(tables.individual_count + 1u);
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    std::memcpy(fields[r].data(), tables.individuals[r].id, ID_LENGTH);
  }
  return fields;
}

// What INDIV2.DAT holds in the field of `entry`, of the fields `now` by
// RIN; FIELD_OTHER for a RIN no longer in the file.
FieldState state_now(const std::vector<IdField>& now, const UndoEntry& entry) {
  if (entry.rin == 0 || entry.rin >= now.size()) return FIELD_OTHER;
  return field_state(now[entry.rin].data(), entry);
}

// Whether the run that `undo` records has been undone, as INDIV2.DAT alone
// shows it: every field it changed holds the ID from before it again.
bool run_undone(const std::vector<IdField>& now, const UndoFile& undo) {
  return !undo.entries.empty() &&
         std::all_of(undo.entries.begin(), undo.entries.end(),
                     [&now](const UndoEntry& entry) {
                       return state_now(now, entry) == FIELD_BEFORE;
                     });
}

struct ListedId {
  unsigned rin;
  std::string id;
  bool shared;           // another individual holds the same ID
  std::string relation;  // with --relation: the kinship term
};

// The scheme the IDs of INDIV2.DAT are read in, and the first line of an
// explained listing, which says where it comes from: the kinmark run that
// KINUNDO.DAT records, while that run stands (not undone by kinundo);
// else kinmark's default, from a base couple when no one holds the base
// individual's ID 1.
IdScheme listing_scheme(const std::vector<IdField>& now,
                        const std::vector<ListedId>& rows,
                        UndoReadResult undo_state, const UndoFile& undo,
                        std::string* line) {
  IdScheme scheme;
  if (undo_state == UNDO_READ && !run_undone(now, undo) &&
      recorded_scheme(undo, &scheme)) {
    *line = "scheme: " + scheme_words(scheme) +
            (scheme.base_is_couple ? "; base couple" : "; base individual") +
            "; as KINUNDO.DAT records: " + command_line(undo);
    return scheme;
  }
  scheme.base_is_couple =
      std::none_of(rows.begin(), rows.end(),
                   [](const ListedId& row) { return row.id == "1"; });
  *line = "scheme: " + scheme_words(scheme) +
          (scheme.base_is_couple ? "; base couple, as no one holds ID 1"
                                 : "; base individual") +
          (undo_state == UNDO_READ
               ? "; assumed, as KINUNDO.DAT records no kinmark run that "
                 "stands"
               : "; assumed, as there is no KINUNDO.DAT");
  return scheme;
}

// Genealogical order; stable, so that the holders of one ID stay in RIN
// order.
template <typename Row, typename IdOf>
void order_by_id(const IdScheme& scheme, IdOf id_of, std::vector<Row>* rows) {
  std::stable_sort(rows->begin(), rows->end(), [&](const Row& a, const Row& b) {
    return id_order_before(scheme, id_of(a), id_of(b));
  });
}

// The width of the longest text of `texts`, for a column that others
// follow.
// One row of the tables of --changes and --preview: the RIN right-aligned
// in five places, then each column after two blanks, padded to its width in
// `widths` but the last, so that no line ends in blanks.
void print_table_line(FILE* out, const std::string& rin,
                      const std::vector<std::string>& columns,
                      const std::vector<size_t>& widths) {
  std::string line(rin.size() < 5 ? 5 - rin.size() : 0, ' ');
  line += rin;
  for (size_t i = 0; i < columns.size(); ++i) {
    line += "  " + columns[i];
    if (i + 1 < columns.size() && i < widths.size() &&
        columns[i].size() < widths[i]) {
      line += std::string(widths[i] - columns[i].size(), ' ');
    }
  }
  fprintf(out, "%s\n", line.c_str());
}

template <typename Row, typename TextOf>
size_t column_width(const std::vector<Row>& rows, TextOf text_of) {
  size_t width = 0;
  for (const Row& row : rows) width = std::max(width, text_of(row).size());
  return width;
}

// The IDs, one line each, and a line of counts. The kinship term comes
// after the ID, and the explanation after the term, padded to one column.
void print_listing(const ListOptions& options, const IdScheme& scheme,
                   const std::string& scheme_line,
                   const std::vector<ListedId>& rows, unsigned individual_count,
                   unsigned shared_ids, FILE* out) {
  if (options.explain) fprintf(out, "%s\n", scheme_line.c_str());
  const int relation_width = static_cast<int>(column_width(
      rows,
      [](const ListedId& row) -> const std::string& { return row.relation; }));
  for (const ListedId& row : rows) {
    const char* shared_mark = row.shared ? "  (shared)" : "";
    std::string id = printable_id(row.id);
    if (options.explain && options.relation) {
      fprintf(out, "%5u  %-10s  %-*s  %s%s\n", row.rin, id.c_str(),
              relation_width, row.relation.c_str(),
              explain_id(scheme, row.id, row.shared).c_str(), shared_mark);
    } else if (options.explain || options.relation) {
      fprintf(out, "%5u  %-10s  %s%s\n", row.rin, id.c_str(),
              options.relation ? row.relation.c_str()
                               : explain_id(scheme, row.id, row.shared).c_str(),
              shared_mark);
    } else {
      fprintf(out, "%5u  %s%s\n", row.rin, id.c_str(), shared_mark);
    }
  }
  fprintf(out, "individuals: %u, IDs: %u, shared IDs: %u\n", individual_count,
          static_cast<unsigned>(rows.size()), shared_ids);
}

// CSV ends every line in CR LF, on every platform: `out` passes bytes
// unchanged (set_binary_output).
void print_listing_csv(const ListOptions& options, const IdScheme& scheme,
                       const std::vector<ListedId>& rows, FILE* out) {
  fputs(options.relation ? "rin,id,shared,explanation,relationship\r\n"
                         : "rin,id,shared,explanation\r\n",
        out);
  for (const ListedId& row : rows) {
    std::string explanation =
        options.explain ? explain_id(scheme, row.id, row.shared) : "";
    fprintf(out, "%u,%s,%s,%s", row.rin,
            csv_field(printable_id(row.id)).c_str(), row.shared ? "yes" : "no",
            csv_field(explanation).c_str());
    if (options.relation) {
      fprintf(out, ",%s", csv_field(row.relation).c_str());
    }
    fputs("\r\n", out);
  }
}

// The ID texts of the tables as loaded, by RIN.
std::vector<std::string> stored_ids(const FamilyTables& tables) {
  std::vector<std::string> ids(tables.individual_count + 1u);
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    ids[r] = id_text(tables.individuals[r].id);
  }
  return ids;
}

// `kinship`, when not null, gives each row its term; `tables` are those it
// was computed on.
// `now` holds the fields of INDIV2.DAT by RIN, `ids` their texts.
void list_ids(const ListOptions& options, const std::vector<IdField>& now,
              const std::vector<std::string>& ids, const Kinship* kinship,
              const FamilyTables& tables, UndoReadResult undo_state,
              const UndoFile& undo, FILE* out) {
  std::vector<ListedId> rows;
  std::map<std::string, unsigned> holders;
  for (unsigned r = 1; r < ids.size(); ++r) {
    if (ids[r].empty()) continue;
    rows.push_back({r, ids[r], false, ""});
    if (kinship != nullptr) {
      rows.back().relation = kinship_term(*kinship, tables, r, ids[r]);
    }
    ++holders[rows.back().id];
  }
  unsigned shared_ids = 0;
  for (const auto& h : holders) {
    if (h.second > 1) ++shared_ids;
  }
  for (ListedId& row : rows) row.shared = holders[row.id] > 1;

  std::string scheme_line;
  IdScheme scheme = listing_scheme(now, rows, undo_state, undo, &scheme_line);
  if (options.order_by_id) {
    order_by_id(
        scheme, [](const ListedId& row) { return row.id; }, &rows);
  }
  if (options.csv) {
    print_listing_csv(options, scheme, rows, out);
  } else {
    print_listing(options, scheme, scheme_line, rows,
                  static_cast<unsigned>(ids.size() - 1), shared_ids, out);
  }
}

// One ID field that the last writing run changed.
struct ChangedId {
  unsigned rin;
  std::string before;    // the field's text before the run
  std::string after;     // and after it
  const char* holds;     // what INDIV2.DAT holds now: "after", "before",
                         // "partly written" (a write cut off inside the
                         // field) or "neither" (changed since, or no longer
                         // there)
  std::string relation;  // with --relation: the term of the ID after
};

std::string shown_id(const std::string& id) {
  return id.empty() ? "(empty)" : printable_id(id);
}

// What the last writing run changed, from KINUNDO.DAT, beside what
// INDIV2.DAT holds now, which alone says whether the run stands, was
// undone or stands in part. The fields are compared whole, bytes after a
// zero byte included.
// `now` holds the fields of INDIV2.DAT by RIN; `kinship`, when not null,
// gives each ID after the run its term, in the tables `links`.
void list_changes(const ListOptions& options, const std::vector<IdField>& now,
                  const Kinship* kinship, const FamilyTables& links,
                  const UndoFile& undo, FILE* out) {
  std::vector<ChangedId> rows;
  unsigned after_count = 0, before_count = 0, torn_count = 0;
  for (const UndoEntry& entry : undo.entries) {
    const unsigned char* before = entry.old_id;
    const unsigned char* after = entry.new_id;
    const char* holds = "neither";
    switch (state_now(now, entry)) {
      case FIELD_AFTER:
        holds = "after";
        ++after_count;
        break;
      case FIELD_BEFORE:
        holds = "before";
        ++before_count;
        break;
      case FIELD_TORN:
        holds = "partly written";
        ++torn_count;
        break;
      case FIELD_OTHER:
        break;
    }
    rows.push_back({entry.rin, changed_text(before, after),
                    changed_text(after, before), holds, ""});
    if (kinship != nullptr && after[0] != 0) {
      rows.back().relation =
          kinship_term(*kinship, links, entry.rin, id_text(after));
    }
  }
  // The IDs after the run are the run's own, in its scheme.
  IdScheme scheme;
  recorded_scheme(undo, &scheme);
  if (options.order_by_id) {
    order_by_id(
        scheme, [](const ChangedId& row) { return row.after; }, &rows);
  }
  if (options.csv) {
    fputs(options.relation
              ? "rin,before,after,holds,explanation,relationship\r\n"
              : "rin,before,after,holds,explanation\r\n",
          out);
  } else {
    fprintf(out, "last writing run: %s, as KINUNDO.DAT records it\n",
            command_line(undo).c_str());
  }
  const size_t relation_width = std::max<size_t>(
      column_width(rows,
                   [](const ChangedId& row) -> const std::string& {
                     return row.relation;
                   }),
      std::strlen("relationship"));
  // As wide as "neither", or as "partly written" where a row says so, so
  // that the columns after it stay in line.
  size_t holds_width = std::strlen("neither");
  for (const ChangedId& row : rows) {
    holds_width = std::max(holds_width, std::strlen(row.holds));
  }
  auto print_line = [&](const std::string& rin,
                        const std::vector<std::string>& columns) {
    print_table_line(out, rin, columns,
                     {ID_LENGTH, ID_LENGTH, holds_width, relation_width});
  };
  if (!options.csv) {
    std::vector<std::string> header = {"before", "after", "holds"};
    if (options.relation) header.push_back("relationship");
    if (options.explain) header.push_back("explanation");
    print_line("RIN", header);
  }
  for (const ChangedId& row : rows) {
    std::string explanation = options.explain && !row.after.empty()
                                  ? explain_id(scheme, row.after, false)
                                  : "";
    if (options.csv) {
      fprintf(out, "%u,%s,%s,%s,%s", row.rin,
              csv_field(printable_id(row.before)).c_str(),
              csv_field(printable_id(row.after)).c_str(), row.holds,
              csv_field(explanation).c_str());
      if (options.relation) {
        fprintf(out, ",%s", csv_field(row.relation).c_str());
      }
      fputs("\r\n", out);
      continue;
    }
    std::vector<std::string> columns = {shown_id(row.before),
                                        shown_id(row.after), row.holds};
    if (options.relation) columns.push_back(row.relation);
    // An empty explanation, of an ID emptied by the run, adds nothing.
    if (!explanation.empty()) columns.push_back(explanation);
    print_line(std::to_string(row.rin), columns);
  }
  if (options.csv) return;
  const unsigned total = static_cast<unsigned>(rows.size());
  const char* verdict = total == 0              ? "nothing changed"
                        : after_count == total  ? "the run stands"
                        : before_count == total ? "the run was undone"
                                                : "the run stands in part";
  fprintf(out,
          "changed IDs: %u; INDIV2.DAT holds %u after, %u before, %u partly "
          "written, %u neither: %s\n",
          total, after_count, before_count, torn_count,
          total - after_count - before_count - torn_count, verdict);
}

// Loads both files as kinmark loads them, with its messages and its link
// check, and the chain tables that the numbering needs. `lock` is the file
// that the shared lock is held on.
bool load_whole_family(FILE* lock, bool overwrite_ids, FamilyTables* tables,
                       ChainTables* chains) {
  return load_family_tables(overwrite_ids, tables, nullptr) &&
         is_loaded_file(lock, *tables) && check_family_links(*tables) &&
         build_chain_tables(*tables, chains);
}

// The run whose numbering the terms follow: the kinmark run that
// KINUNDO.DAT records, while it stands; else kinmark's default. When no
// one holds the base's ID 1 the base is a couple, as listing_scheme reads
// the IDs: the one whose husband holds 2 or whose wife holds 3, or, with
// none such, no couple at all (MRIN 0), so that no run is computed. True
// when it is the recorded run.
bool kinship_run(const FamilyTables& tables, const std::vector<IdField>& now,
                 UndoReadResult undo_state, const UndoFile& undo,
                 RunOptions* run) {
  // The recorded switches apply to kinmark's defaults.
  *run = RunOptions();
  if (undo_state == UNDO_READ && !run_undone(now, undo) &&
      recorded_run(undo, run)) {
    return true;
  }
  // A recorded run that was refused may have set some of them.
  *run = RunOptions();
  auto holds = [&tables](uint16_t rin, const char* id) {
    return rin != 0 && id_text(tables.individuals[rin].id) == id;
  };
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    if (holds(static_cast<uint16_t>(r), "1")) return false;
  }
  run->base_is_couple = true;
  run->base_number = 0;
  for (unsigned m = 1; m <= tables.marriage_count; ++m) {
    if (holds(tables.marriages[m].husband, "2") ||
        holds(tables.marriages[m].wife, "3")) {
      run->base_is_couple = true;
      run->base_number = static_cast<uint16_t>(m);
      break;
    }
  }
  return false;
}

// Runs the numbering of `run` in memory on `tables`, as kinmark would, and
// names the path to everyone it reaches. Returns false, with nothing
// computed, when the base is not in the tables.
bool compute_run(const RunOptions& run, FamilyTables* tables,
                 ChainTables* chains, std::vector<Reach>* reached,
                 Kinship* kinship) {
  reached->assign(tables->individual_count + 1u, Reach{0, 0, REACHED_NOT});
  kinship->options = run;
  kinship->scheme.ancestors_numbered = run.number_ancestors;
  kinship->scheme.base_is_couple = run.base_is_couple;
  if (!base_in_tables(run, *tables, nullptr)) return false;
  number_family(tables, chains, run, nullptr, reached->data());
  compute_kinship(*tables, run, reached->data(), kinship);
  return true;
}

// The numbering that the IDs of INDIV2.DAT came from, computed again: that
// of the recorded run from the fields as they were before it (so that the
// IDs it locked with -o are locked again), else the default's from the
// fields as they are.
void compute_kinship_of_listing(const std::vector<IdField>& now,
                                UndoReadResult undo_state, const UndoFile& undo,
                                FamilyTables* tables, ChainTables* chains,
                                std::vector<Reach>* reached, Kinship* kinship) {
  RunOptions run;
  if (kinship_run(*tables, now, undo_state, undo, &run)) {
    for (const UndoEntry& entry : undo.entries) {
      if (entry.rin >= 1 && entry.rin <= tables->individual_count) {
        std::memcpy(tables->individuals[entry.rin].id, entry.old_id, ID_LENGTH);
      }
    }
  }
  if (!run.overwrite_ids) lock_existing_ids(tables);
  compute_run(run, tables, chains, reached, kinship);
}

// The numbering of the run that KINUNDO.DAT records, from the fields as
// they were before it, whether it stands or was undone since: the terms of
// the IDs it gave. A kinclear run gave none.
void compute_kinship_of_changes(const UndoFile& undo, FamilyTables* tables,
                                ChainTables* chains,
                                std::vector<Reach>* reached, Kinship* kinship) {
  RunOptions run;
  if (!recorded_run(undo, &run)) return;
  for (const UndoEntry& entry : undo.entries) {
    if (entry.rin >= 1 && entry.rin <= tables->individual_count) {
      std::memcpy(tables->individuals[entry.rin].id, entry.old_id, ID_LENGTH);
    }
  }
  if (!run.overwrite_ids) lock_existing_ids(tables);
  compute_run(run, tables, chains, reached, kinship);
}

// One ID field that a preview finds kinmark would change.
struct PreviewRow {
  unsigned rin;
  std::string before;
  std::string after;
  std::string relation;
};

std::string switches_text(const std::vector<std::string>& switches) {
  std::string text;
  for (const std::string& s : switches) text += " " + printable_id(s);
  return text;
}

// What kinmark with `options.preview_switches` would write, computed in
// memory and listed in the columns of --changes without its state column.
// Returns the exit status.
int preview_run(const ListOptions& options, FILE* lock, FILE* out) {
  RunOptions run;
  std::vector<const char*> args;
  for (const std::string& a : options.preview_switches) {
    args.push_back(a.c_str());
  }
  parse_run_options(static_cast<int>(args.size()), args.data(), &run);
  FamilyTables tables;
  ChainTables chains;
  if (!load_whole_family(lock, run.overwrite_ids, &tables, &chains) ||
      !base_in_tables(run, tables)) {
    return 1;
  }
  const std::vector<std::string> stored = stored_ids(tables);
  const std::vector<IdField> fields = loaded_fields(tables);
  std::vector<Reach> reached;
  Kinship kinship;
  compute_run(run, &tables, &chains, &reached, &kinship);
  if (options.tree) {
    print_tree(kinship, reached.data(), stored, out);
    return 0;
  }
  // The fields that the store would write, found by the store's own rule.
  std::vector<UndoEntry> changes;
  unsigned char record[INDIV_RECORD_SIZE] = {};
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    std::memcpy(record + ID_OFFSET, fields[r].data(), ID_LENGTH);
    unsigned char image[ID_LENGTH];
    id_field_image(tables.individuals[r].id, image);
    note_id_change(static_cast<uint16_t>(r), record, image, &changes);
  }
  std::vector<PreviewRow> rows;
  unsigned replaced = 0;
  for (const UndoEntry& entry : changes) {
    rows.push_back({entry.rin, changed_text(entry.old_id, entry.new_id),
                    changed_text(entry.new_id, entry.old_id), ""});
    if (entry.old_id[0] != 0) ++replaced;
    if (options.relation) {
      rows.back().relation =
          kinship_term(kinship, tables, entry.rin, id_text(entry.new_id));
    }
  }
  if (options.order_by_id) {
    order_by_id(
        kinship.scheme, [](const PreviewRow& row) { return row.after; }, &rows);
  }
  auto explanation = [&](const PreviewRow& row) {
    return options.explain && !row.after.empty()
               ? explain_id(kinship.scheme, row.after, false)
               : std::string();
  };
  if (options.csv) {
    fputs(options.relation ? "rin,before,after,explanation,relationship\r\n"
                           : "rin,before,after,explanation\r\n",
          out);
    for (const PreviewRow& row : rows) {
      fprintf(out, "%u,%s,%s,%s", row.rin,
              csv_field(printable_id(row.before)).c_str(),
              csv_field(printable_id(row.after)).c_str(),
              csv_field(explanation(row)).c_str());
      if (options.relation) {
        fprintf(out, ",%s", csv_field(row.relation).c_str());
      }
      fputs("\r\n", out);
    }
    return 0;
  }
  fprintf(out, PREVIEW_TITLE, switches_text(options.preview_switches).c_str());
  const size_t relation_width = std::max<size_t>(
      column_width(rows,
                   [](const PreviewRow& row) -> const std::string& {
                     return row.relation;
                   }),
      std::strlen("relationship"));
  // The layout of --changes, without its state column.
  auto print_line = [&](const std::string& rin,
                        const std::vector<std::string>& columns) {
    print_table_line(out, rin, columns, {ID_LENGTH, ID_LENGTH, relation_width});
  };
  std::vector<std::string> header = {"before", "after"};
  if (options.relation) header.push_back("relationship");
  if (options.explain) header.push_back("explanation");
  print_line("RIN", header);
  for (const PreviewRow& row : rows) {
    std::vector<std::string> columns = {shown_id(row.before),
                                        shown_id(row.after)};
    if (options.relation) columns.push_back(row.relation);
    if (options.explain) columns.push_back(explanation(row));
    print_line(std::to_string(row.rin), columns);
  }
  fprintf(out, PREVIEW_COUNTS, static_cast<unsigned>(rows.size()), replaced);
  return 0;
}

}  // namespace

const char KINLIST_USAGE_TEXT[] =
    "KINLIST - list the ID fields of a VELDRA database.\n"
    "Usage: kinlist [options], in the directory of the database, where "
    "options is\n"
    "any combination of the following:\n"
    "       --explain    = Say what each ID means, as a path from the base\n"
    "       --order=id   = List in genealogical order, by ID\n"
    "       --order=rin  = List in RIN order (the default)\n"
    "       --csv        = Write CSV with a header line, for a spreadsheet\n"
    "       --changes    = List what the last writing run changed\n"
    "       --relation   = Name what each individual is to the base\n"
    "       --tree       = Draw the numbered family as a tree\n"
    "       --preview SWITCH... = List what kinmark with these switches "
    "would\n"
    "                      change, writing nothing; takes the rest of the "
    "line\n"
    "       --help       = Show this text\n"
    "       --version    = Show the version\n"
    "Examples: kinlist --relation --order=id  (what each one is to the "
    "base)\n"
    "          kinlist --tree                 (the numbered family as a "
    "tree)\n"
    "          kinlist --preview -m5 -a       (what kinmark -m5 -a would "
    "change)\n"
    "kinlist never writes a file.\n"
    "Manual: man kinlist, or man\\kinlist.txt in the Windows zip.";

bool parse_list_options(int argc, const char* const* argv,
                        ListOptions* options) {
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    if (std::strcmp(arg, "--explain") == 0) {
      options->explain = true;
    } else if (std::strcmp(arg, "--order=id") == 0) {
      options->order_by_id = true;
    } else if (std::strcmp(arg, "--order=rin") == 0) {
      options->order_by_id = false;
    } else if (std::strcmp(arg, "--csv") == 0) {
      options->csv = true;
    } else if (std::strcmp(arg, "--changes") == 0) {
      options->changes = true;
    } else if (std::strcmp(arg, "--relation") == 0) {
      options->relation = true;
    } else if (std::strcmp(arg, "--tree") == 0) {
      options->tree = true;
    } else if (std::strcmp(arg, "--preview") == 0) {
      options->preview = true;
      // Each switch of kinmark's stands alone, so the one it refuses is
      // the first that fails alone.
      for (int j = i + 1; j < argc; ++j) {
        RunOptions run;
        if (!parse_run_options(1, &argv[j], &run)) {
          options->switch_refused = true;
          options->refused_switch = argv[j];
          return false;
        }
        options->preview_switches.push_back(argv[j]);
      }
      return true;
    } else if (std::strcmp(arg, "--help") == 0) {
      options->help = true;
    } else if (std::strcmp(arg, "--version") == 0) {
      options->version = true;
    } else {
      return false;
    }
  }
  return true;
}

namespace {

int run_kinlist(int argc, const char* const* argv) {
  // An unknown argument is refused rather than ignored: a user who passes a
  // file name must not think it was listed.
  ListOptions options;
  if (!parse_list_options(argc, argv, &options)) {
    fputs(KINLIST_USAGE_TEXT, stderr);
    if (options.switch_refused) {
      fprintf(stderr, MSG_BAD_PREVIEW_SWITCH,
              printable_id(options.refused_switch).c_str());
    }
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

  // Shared while the files are read, so that a run that writes them is
  // neither under way nor started meanwhile.
  FILE* lock = nullptr;
  if (!lock_individual_file(false, &lock)) return 1;
  ScopedFile held(lock);
  // CSV's line ends are CR LF on every platform, so the stream must not
  // translate them; a listing with other line ends would be no CSV.
  if (options.csv) {
    SystemResult mode = set_binary_output(stdout);
    if (mode.failed()) {
      fprintf(stderr, MSG_LISTING_UNWRITTEN, mode.error);
      return 1;
    }
  }
  if (options.preview) {
    int status = preview_run(options, held.get(), stdout);
    held.close();
    return status;
  }
  // The undo file says how the IDs read, and what the last run changed; a
  // plain listing does without it.
  UndoFile undo;
  UndoReadResult undo_state = UNDO_MISSING;
  if (options.explain || options.order_by_id || options.changes ||
      options.relation || options.tree) {
    undo_state = read_undo_file(&undo, stderr, TABLE_WORDS);
    if (undo_state == UNDO_UNREADABLE) return 1;
  }
  if (options.changes && undo_state == UNDO_MISSING) {
    fprintf(stderr, MSG_NO_UNDO_FILE, UNDO_FILE_NAME);
    return 1;
  }
  FamilyTables tables;
  ChainTables chains;
  std::vector<Reach> reached;
  Kinship kinship;
  const bool whole = options.tree || options.relation;
  if (whole) {
    // The terms follow the numbering, which reads the marriages too.
    if (!load_whole_family(held.get(), true, &tables, &chains)) return 1;
  } else {
    if (!load_individual_table(true, &tables)) return 1;
    // The lock keeps writers of these tools away only from the file it is
    // on: one put in place of it by a rename in between may be mid-write.
    if (!same_loaded_file(held.get(), tables)) {
      fprintf(stderr, MSG_REPLACED, INDIV_NAME);
      return 1;
    }
  }
  // Only read: a failed close loses nothing.
  held.close();
  const std::vector<std::string> ids = stored_ids(tables);
  const std::vector<IdField> fields = loaded_fields(tables);
  if (options.changes && !options.tree) {
    if (whole)
      compute_kinship_of_changes(undo, &tables, &chains, &reached, &kinship);
    list_changes(options, fields, whole ? &kinship : nullptr, tables, undo,
                 stdout);
    return 0;
  }
  if (whole) {
    compute_kinship_of_listing(fields, undo_state, undo, &tables, &chains,
                               &reached, &kinship);
  }
  if (options.tree) {
    print_tree(kinship, reached.data(), ids, stdout);
  } else {
    list_ids(options, fields, ids, whole ? &kinship : nullptr, tables,
             undo_state, undo, stdout);
  }
  return 0;
}

}  // namespace

int kinlist_main(int argc, const char* const* argv) {
  // kinlist's one message about memory: a listing cut short by it ends in
  // the message and exit status 1, as one whose write failed.
  return run_with_memory_message(run_kinlist, argc, argv, MSG_NO_MEMORY);
}

bool finish_listing() {
  // A write that failed before the flush left its number behind.
  int error = errno;
  bool ok = !ferror(stdout);
  errno = 0;
  if (fflush(stdout) != 0) {
    ok = false;
    error = errno;
  }
  errno = 0;
  if (fclose(stdout) != 0 && ok) {
    ok = false;
    error = errno;
  }
  if (!ok) fprintf(stderr, MSG_LISTING_UNWRITTEN, error);
  return ok;
}

}  // namespace kin
