#include "kinlist/kinlist.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/messages.h"
#include "familydb/undo_file.h"
#include "familydb/version.h"
#include "kinlist/explain.h"
#include "numbering/run_options.h"
#include "platform/output_mode.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_LISTING_UNWRITTEN[] = "Error #%d trying to write the listing!";
const char MSG_NO_UNDO_FILE[] = "No changes to show: there is no %s.";
const char MSG_REPLACED[] =
    "\"%s\" was replaced while it was read; nothing was listed!";

// The ID as printable text: bytes outside printable ASCII, and the
// backslash that introduces an escape, are written as \xNN or \\.
std::string printable_id(const std::string& id) {
  std::string text;
  for (unsigned char c : id) {
    if (c == '\\') {
      text += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      text += static_cast<char>(c);
    } else {
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02x", c);
      text += escape;
    }
  }
  return text;
}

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
  std::string text = undo.run_tool == TOOL_KINCLEAR ? "kinclear" : "kinmark";
  for (const std::string& arg : undo.run_arguments) {
    text += " " + printable_id(arg);
  }
  return text;
}

// The scheme of the IDs that the run recorded in `undo` gave: the switches
// of a kinmark run. False for a kinclear run.
bool recorded_scheme(const UndoFile& undo, IdScheme* scheme) {
  if (undo.run_tool != TOOL_KINMARK) return false;
  std::vector<const char*> args;
  for (const std::string& arg : undo.run_arguments) args.push_back(arg.c_str());
  RunOptions run;
  if (!parse_run_options(static_cast<int>(args.size()), args.data(), &run)) {
    return false;
  }
  scheme->ancestors_numbered = run.number_ancestors;
  scheme->base_is_couple = run.base_is_couple;
  return true;
}

std::string scheme_words(const IdScheme& scheme) {
  return scheme.ancestors_numbered
             ? "ancestors numbered, with \".\" (the default)"
             : "ancestors not numbered, no \".\" (-a)";
}

struct ListedId {
  unsigned rin;
  std::string id;
  bool shared;  // another individual holds the same ID
};

// What INDIV2.DAT holds in the field of `entry`, as the tables were
// loaded; FIELD_OTHER for a RIN no longer in the file.
FieldState state_now(const FamilyTables& tables, const UndoEntry& entry) {
  if (entry.rin > tables.individual_count) return FIELD_OTHER;
  return field_state(tables.individuals[entry.rin].id, entry);
}

// Whether the run that `undo` records has been undone, as INDIV2.DAT alone
// shows it: every field it changed holds the ID from before it again.
bool run_undone(const FamilyTables& tables, const UndoFile& undo) {
  return !undo.entries.empty() &&
         std::all_of(undo.entries.begin(), undo.entries.end(),
                     [&tables](const UndoEntry& entry) {
                       return state_now(tables, entry) == FIELD_BEFORE;
                     });
}

// The scheme the IDs of INDIV2.DAT are read in, and the first line of an
// explained listing, which says where it comes from: the kinmark run that
// KINUNDO.DAT records, while that run stands (not undone by kinundo);
// else kinmark's default, from a base couple when no one holds the base
// individual's ID 1.
IdScheme listing_scheme(const FamilyTables& tables,
                        const std::vector<ListedId>& rows,
                        UndoReadResult undo_state, const UndoFile& undo,
                        std::string* line) {
  IdScheme scheme;
  if (undo_state == UNDO_READ && !run_undone(tables, undo) &&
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

// The IDs, one line each, and a line of counts.
void print_listing(const ListOptions& options, const IdScheme& scheme,
                   const std::string& scheme_line,
                   const std::vector<ListedId>& rows, unsigned individual_count,
                   unsigned shared_ids, FILE* out) {
  if (options.explain) fprintf(out, "%s\n", scheme_line.c_str());
  for (const ListedId& row : rows) {
    const char* shared_mark = row.shared ? "  (shared)" : "";
    if (options.explain) {
      fprintf(out, "%5u  %-10s  %s%s\n", row.rin, printable_id(row.id).c_str(),
              explain_id(scheme, row.id, row.shared).c_str(), shared_mark);
    } else {
      fprintf(out, "%5u  %s%s\n", row.rin, printable_id(row.id).c_str(),
              shared_mark);
    }
  }
  fprintf(out, "individuals: %u, IDs: %u, shared IDs: %u\n", individual_count,
          static_cast<unsigned>(rows.size()), shared_ids);
}

// CSV ends every line in CR LF, on every platform.
void print_listing_csv(const ListOptions& options, const IdScheme& scheme,
                       const std::vector<ListedId>& rows, FILE* out) {
  set_binary_output(out);
  fputs("rin,id,shared,explanation\r\n", out);
  for (const ListedId& row : rows) {
    std::string explanation =
        options.explain ? explain_id(scheme, row.id, row.shared) : "";
    fprintf(out, "%u,%s,%s,%s\r\n", row.rin,
            csv_field(printable_id(row.id)).c_str(), row.shared ? "yes" : "no",
            csv_field(explanation).c_str());
  }
}

void list_ids(const ListOptions& options, const FamilyTables& tables,
              UndoReadResult undo_state, const UndoFile& undo, FILE* out) {
  std::vector<ListedId> rows;
  std::map<std::string, unsigned> holders;
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    const unsigned char* id = tables.individuals[r].id;
    if (id[0] == 0) continue;
    rows.push_back({r, id_text(id), false});
    ++holders[rows.back().id];
  }
  unsigned shared_ids = 0;
  for (const auto& h : holders) {
    if (h.second > 1) ++shared_ids;
  }
  for (ListedId& row : rows) row.shared = holders[row.id] > 1;

  std::string scheme_line;
  IdScheme scheme =
      listing_scheme(tables, rows, undo_state, undo, &scheme_line);
  if (options.order_by_id) {
    order_by_id(
        scheme, [](const ListedId& row) { return row.id; }, &rows);
  }
  if (options.csv) {
    print_listing_csv(options, scheme, rows, out);
  } else {
    print_listing(options, scheme, scheme_line, rows, tables.individual_count,
                  shared_ids, out);
  }
}

// One ID field that the last writing run changed.
struct ChangedId {
  unsigned rin;
  std::string before;  // the field's text before the run
  std::string after;   // and after it
  const char* holds;   // what INDIV2.DAT holds now: "after", "before",
                       // "partly written" (a write cut off inside the
                       // field) or "neither" (changed since, or no longer
                       // there)
};

std::string shown_id(const std::string& id) {
  return id.empty() ? "(empty)" : printable_id(id);
}

// What the last writing run changed, from KINUNDO.DAT, beside what
// INDIV2.DAT holds now, which alone says whether the run stands, was
// undone or stands in part. The fields are compared whole, bytes after a
// zero byte included.
void list_changes(const ListOptions& options, const FamilyTables& tables,
                  const UndoFile& undo, FILE* out) {
  std::vector<ChangedId> rows;
  unsigned after_count = 0, before_count = 0, torn_count = 0;
  for (const UndoEntry& entry : undo.entries) {
    const char* holds = "neither";
    switch (state_now(tables, entry)) {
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
    rows.push_back({entry.rin, changed_text(entry.old_id, entry.new_id),
                    changed_text(entry.new_id, entry.old_id), holds});
  }
  // The IDs after the run are the run's own, in its scheme.
  IdScheme scheme;
  recorded_scheme(undo, &scheme);
  if (options.order_by_id) {
    order_by_id(
        scheme, [](const ChangedId& row) { return row.after; }, &rows);
  }
  if (options.csv) {
    set_binary_output(out);
    fputs("rin,before,after,holds,explanation\r\n", out);
  } else {
    fprintf(out, "last writing run: %s, as KINUNDO.DAT records it\n",
            command_line(undo).c_str());
    fprintf(out, "  RIN  %-10s  %-10s  %s\n", "before", "after",
            options.explain ? "holds    explanation" : "holds");
  }
  for (const ChangedId& row : rows) {
    std::string explanation = options.explain && !row.after.empty()
                                  ? explain_id(scheme, row.after, false)
                                  : "";
    if (options.csv) {
      fprintf(out, "%u,%s,%s,%s,%s\r\n", row.rin,
              csv_field(printable_id(row.before)).c_str(),
              csv_field(printable_id(row.after)).c_str(), row.holds,
              csv_field(explanation).c_str());
    } else if (explanation.empty()) {
      fprintf(out, "%5u  %-10s  %-10s  %s\n", row.rin,
              shown_id(row.before).c_str(), shown_id(row.after).c_str(),
              row.holds);
    } else {
      fprintf(out, "%5u  %-10s  %-10s  %-7s  %s\n", row.rin,
              shown_id(row.before).c_str(), shown_id(row.after).c_str(),
              row.holds, explanation.c_str());
    }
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
    "       --help       = Show this text\n"
    "       --version    = Show the version\n"
    "kinlist never writes a file. See kinlist(1) for more.";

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
  // The undo file says how the IDs read, and what the last run changed; a
  // plain listing does without it.
  UndoFile undo;
  UndoReadResult undo_state = UNDO_MISSING;
  if (options.explain || options.order_by_id || options.changes) {
    undo_state = read_undo_file(&undo, stderr, MSG_NO_MEMORY);
    if (undo_state == UNDO_UNREADABLE) return 1;
  }
  if (options.changes && undo_state == UNDO_MISSING) {
    fprintf(stderr, MSG_NO_UNDO_FILE, UNDO_FILE_NAME);
    return 1;
  }
  FamilyTables tables;
  if (!load_individual_table(true, &tables)) return 1;
  // The lock keeps writers of these tools away only from the file it is
  // on: one put in place of it by a rename in between may be mid-write.
  if (!same_loaded_file(held.get(), tables)) {
    fprintf(stderr, MSG_REPLACED, INDIV_NAME);
    return 1;
  }
  held.close();

  try {
    if (options.changes) {
      list_changes(options, tables, undo, stdout);
    } else {
      list_ids(options, tables, undo_state, undo, stdout);
    }
  } catch (const std::bad_alloc&) {
    // A listing cut short by it ends in the message and exit status 1, as
    // one whose write failed.
    fprintf(stderr, MSG_NO_MEMORY, INDIV_NAME);
    return 1;
  }
  return 0;
}

}  // namespace

int kinlist_main(int argc, const char* const* argv) {
  // What no step foresaw, such as a file's name: kinlist's one message
  // about memory.
  try {
    return run_kinlist(argc, argv);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, MSG_NO_MEMORY, INDIV_NAME);
    return 1;
  }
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
