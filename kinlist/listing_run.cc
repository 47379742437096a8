#include "kinlist/listing_run.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_file.h"
#include "familydb/undo_journal.h"
#include "numbering/chain_tables.h"
#include "numbering/numbering.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_NO_UNDO_FILE[] = "No changes to show: there is no %s.";
const char MSG_REPLACED[] =
    "\"%s\" was replaced while it was read; nothing was listed!";

// Which run's IDs the view reads.
enum Reading : uint8_t {
  READ_IDS_NOW,   // those INDIV2.DAT holds
  READ_LAST_RUN,  // those the run that KINUNDO.DAT records wrote (--changes)
  READ_PREVIEW,   // those kinmark with the switches of --preview would write
};

Reading reading_of(const ListOptions& options) {
  if (options.preview) return READ_PREVIEW;
  if (options.changes && !options.tree) return READ_LAST_RUN;
  return READ_IDS_NOW;
}

// The terms and the tree follow the family's links, which the numbering
// reads from both files.
bool reads_terms(const ListOptions& options) {
  return options.preview || options.tree || options.relation;
}

// The IDs held twice after a kinmark run are those of individuals it did
// not reach, which only its numbering, computed again, tells; CSV leaves
// them out. The names are given only where the file's links are the
// database's.
bool needs_family(const ListOptions& options, const ListingRun& listing) {
  return reads_terms(options) || options.names ||
         (reading_of(options) == READ_LAST_RUN && !options.csv &&
          listing.undo_state == UNDO_READ &&
          listing.undo.run_tool == TOOL_KINMARK);
}

// The undo file says how the IDs read, and what the last run changed; a
// plain listing does without it, and a preview reads the IDs of its own
// switches.
bool needs_undo(const ListOptions& options) {
  return !options.preview &&
         (options.explain || options.order_by_id || options.changes ||
          options.relation || options.tree);
}

// Whether the tables were loaded from the INDIV2.DAT that `lock` holds the
// lock on; else says that the file was replaced. The lock keeps writers of
// these tools away only from the file it is on: one put in place of it by
// a rename in between may be mid-write, and is refused.
bool still_locked_file(FILE* lock, const FamilyTables& tables) {
  if (same_loaded_file(lock, tables)) return true;
  fprintf(stderr, MSG_REPLACED, INDIV_NAME);
  return false;
}

// Reads the record of the last run: the undo file that completing the
// recovery of a stopped run would leave as KINUNDO.DAT, judged as the
// writing tools and kinundo judge it but in memory, since kinlist holds the
// shared lock only and so renames and removes nothing.
bool read_last_run_record(FILE* lock, ListingRun* listing) {
  UndoOnDisk disk;
  UndoJudgement judged;
  if (!judge_undo_files_on_disk(lock, READER_WORDS, print_no_memory, true,
                                &disk, &judged)) {
    return false;
  }
  if (judged.record == RECORD_CURRENT) {
    listing->undo_state = UNDO_READ;
    listing->undo = std::move(disk.undo);
  } else if (judged.record == RECORD_EARLIER) {
    listing->undo_state = read_undo_file(&listing->undo, stderr,
                                         print_no_memory, UNDO_EARLIER_NAME);
    listing->undo_is_earlier = listing->undo_state == UNDO_READ;
  }
  return listing->undo_state != UNDO_UNREADABLE;
}

// Loads INDIV2.DAT, or both files as kinmark loads them, with its messages
// and its link check, and the chain tables the numbering needs.
bool load_files(FILE* lock, bool family, FamilyTables* tables,
                ChainTables* chains) {
  const bool loaded = family ? load_family_tables(true, tables, nullptr)
                             : load_individual_table(true, tables);
  if (!loaded || !still_locked_file(lock, *tables)) return false;
  return !family ||
         (check_family_links(*tables) && build_chain_tables(*tables, chains));
}

std::vector<IdField> loaded_fields(const FamilyTables& tables) {
  std::vector<IdField> fields(tables.individual_count + 1u);
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    std::memcpy(fields[r].data(), tables.individuals[r].id, ID_LENGTH);
  }
  return fields;
}

// Whether the run that `undo` records has been undone, as INDIV2.DAT alone
// shows it: every field it changed holds the ID from before it again.
bool run_undone(const std::vector<IdField>& now, const UndoFile& undo) {
  return !undo.entries.empty() &&
         std::all_of(undo.entries.begin(), undo.entries.end(),
                     [&now](const UndoEntry& entry) {
                       return entry.rin != 0 && entry.rin < now.size() &&
                              field_state(now[entry.rin].data(), entry) ==
                                  FIELD_BEFORE;
                     });
}

// The switches of the kinmark run that `undo` records, over kinmark's
// defaults. False for a kinclear run.
bool recorded_switches(const UndoFile& undo, RunOptions* run) {
  *run = RunOptions();
  if (undo.run_tool != TOOL_KINMARK) return false;
  std::vector<const char*> args;
  for (const std::string& arg : undo.run_arguments) args.push_back(arg.c_str());
  return parse_run_options(static_cast<int>(args.size()), args.data(), run);
}

bool holds(const IdField& field, const char* id) {
  return field_text(field.data()) == id;
}

// Whether the partner `rin` of a marriage (0 for none) holds `id`.
bool partner_holds(const std::vector<IdField>& now, uint16_t rin,
                   const char* id) {
  return rin != 0 && rin < now.size() && holds(now[rin], id);
}

// The first marriage whose partners hold the base couple's IDs: both of
// them, else either (a marriage may name a wife alone); 0 for none.
uint16_t couple_holding_2_and_3(const FamilyTables& tables,
                                const std::vector<IdField>& now) {
  uint16_t either = 0;
  for (unsigned m = 1; m <= tables.marriage_count; ++m) {
    const bool husband = partner_holds(now, tables.marriages[m].husband, "2");
    const bool wife = partner_holds(now, tables.marriages[m].wife, "3");
    if (husband && wife) return static_cast<uint16_t>(m);
    if ((husband || wife) && either == 0) either = static_cast<uint16_t>(m);
  }
  return either;
}

// A run read from the IDs alone, kinmark's default but for its base: the
// one who holds ID 1; RIN 1 where several do; where no one does, a base
// couple, as the partners' 2 and 3 give it away (no marriage, MRIN 0, where
// the family is not loaded or no marriage's partners hold them); RIN 1
// where no one holds 1, 2 or 3.
void infer_run(ListingRun* listing) {
  const std::vector<IdField>& now = listing->fields;
  RunOptions& run = listing->run;
  run = RunOptions();
  unsigned first_1 = 0;
  bool couple_ids = false;
  for (unsigned r = 1; r < now.size(); ++r) {
    if (holds(now[r], "1")) {
      if (listing->holders_of_1++ == 0) first_1 = r;
    }
    couple_ids = couple_ids || holds(now[r], "2") || holds(now[r], "3");
  }
  if (listing->holders_of_1 == 1) {
    listing->clue = CLUE_ONE_HOLDS_1;
    run.base_number = static_cast<uint16_t>(first_1);
  } else if (listing->holders_of_1 > 1) {
    listing->clue = CLUE_SEVERAL_HOLD_1;
  } else if (couple_ids) {
    listing->clue = CLUE_COUPLE_IDS;
    run.base_is_couple = true;
    run.base_number =
        listing->family ? couple_holding_2_and_3(listing->tables, now) : 0;
  } else {
    listing->clue = CLUE_NO_BASE_ID;
  }
}

std::string scheme_words(const IdScheme& scheme) {
  return scheme.ancestors_numbered
             ? "ancestors numbered, with \".\" (the default)"
             : "ancestors not numbered, no \".\" (-a)";
}

// Which partners of the inferred base couple hold their IDs.
std::string couple_clue_words(const ListingRun& listing) {
  const MarriageEntry& couple =
      listing.tables.marriages[listing.run.base_number];
  const bool husband = partner_holds(listing.fields, couple.husband, "2");
  const bool wife = partner_holds(listing.fields, couple.wife, "3");
  if (husband && wife) return "its husband holds 2 and its wife 3";
  return husband ? "its husband holds 2" : "its wife holds 3";
}

// The base of an inferred run, and what gave it away.
std::string inferred_base_words(const ListingRun& listing) {
  const RunOptions& run = listing.run;
  switch (listing.clue) {
    case CLUE_ONE_HOLDS_1:
      return "base individual RIN " + std::to_string(run.base_number) +
             ", the one who holds ID 1";
    case CLUE_SEVERAL_HOLD_1:
      return "base individual RIN 1, as " +
             std::to_string(listing.holders_of_1) + " individuals hold ID 1";
    case CLUE_COUPLE_IDS:
      if (!listing.family) {
        return "base couple, as no one holds ID 1 and someone holds 2 or 3";
      }
      if (run.base_number == 0) {
        return "base couple, as no one holds ID 1 and someone holds 2 or 3, "
               "but no marriage has a husband who holds 2 or a wife who "
               "holds 3";
      }
      return "base couple MRIN " + std::to_string(run.base_number) +
             ", as no one holds ID 1 and " + couple_clue_words(listing);
    case CLUE_NO_BASE_ID:
      break;
  }
  return "base individual RIN 1, as no one holds ID 1, 2 or 3";
}

std::string scheme_line(const ListingRun& listing) {
  std::string line = "scheme: " + scheme_words(listing.scheme);
  if (listing.source == RUN_RECORDED) {
    return line +
           (listing.scheme.base_is_couple ? "; base couple"
                                          : "; base individual") +
           "; as KINUNDO.DAT records: " + run_command_line(listing.undo);
  }
  return line + "; " + inferred_base_words(listing) +
         (listing.undo_state == UNDO_READ
              ? "; inferred, as KINUNDO.DAT records no kinmark run that "
                "stands"
              : "; inferred, as there is no KINUNDO.DAT");
}

// Decides the run, and puts the fields it started from into the tables.
void decide_run(const ListOptions& options, ListingRun* listing) {
  const Reading reading = reading_of(options);
  if (reading == READ_PREVIEW) {
    listing->source = RUN_PREVIEWED;
    std::vector<const char*> args;
    for (const std::string& a : options.preview_switches) {
      args.push_back(a.c_str());
    }
    listing->run = RunOptions();
    parse_run_options(static_cast<int>(args.size()), args.data(),
                      &listing->run);
  } else if (listing->undo_state == UNDO_READ &&
             (reading == READ_LAST_RUN ||
              !run_undone(listing->fields, listing->undo)) &&
             recorded_switches(listing->undo, &listing->run)) {
    listing->source = RUN_RECORDED;
  } else if (reading == READ_LAST_RUN) {
    listing->source =
        listing->undo.run_tool == TOOL_KINCLEAR ? RUN_CLEARING : RUN_UNREADABLE;
    listing->run = RunOptions();
  } else {
    listing->source = RUN_INFERRED;
    infer_run(listing);
  }
  listing->scheme.ancestors_numbered = listing->run.number_ancestors;
  listing->scheme.base_is_couple = listing->run.base_is_couple;
  listing->scheme_line = scheme_line(*listing);
  // The numbering starts from the fields as they were before the run.
  FamilyTables& tables = listing->tables;
  if (listing->source == RUN_RECORDED) {
    for (const UndoEntry& entry : listing->undo.entries) {
      if (entry.rin >= 1 && entry.rin <= tables.individual_count) {
        std::memcpy(tables.individuals[entry.rin].id, entry.old_id, ID_LENGTH);
      }
    }
  }
  if (reading != READ_LAST_RUN) {
    // Only --changes lists them; the numbering has room for its own.
    std::vector<UndoEntry>().swap(listing->undo.entries);
  }
}

// By RIN, whether the numbering that filled `reached` gave an ID: to the
// base, or to someone it reached.
std::vector<bool> numbered(const FamilyTables& tables, const RunOptions& run,
                           const std::vector<Reach>& reached) {
  std::vector<bool> given(reached.size(), false);
  for (size_t r = 1; r < reached.size(); ++r) {
    given[r] = reached[r].step != REACHED_NOT;
  }
  const BasePeople base = base_people(tables, run);
  for (int i = 0; i < base.count; ++i) given[base.people[i].rin] = true;
  return given;
}

// What -o costs the run: it numbers no one who holds an ID, and so no one
// whom it reaches only through them. The same run without -o, numbered on
// the individuals as loaded and then put back, tells who those are: by
// RIN, whether it would give an ID other than the one held, since keeping
// the ID that the run gives anyway costs nothing.
// REQUIRES: the tables as loaded, unlocked; the base within them.
void count_left_by_keeping(ChainTables* chains, ListingRun* listing,
                           std::vector<bool>* changed_overwriting) {
  FamilyTables& tables = listing->tables;
  RunOptions overwriting = listing->run;
  overwriting.overwrite_ids = true;
  IndividualEntry* individuals = tables.individuals.get();
  const std::vector<IndividualEntry> loaded(
      individuals, individuals + tables.individual_count + 1u);
  std::vector<Reach> reached(tables.individual_count + 1u,
                             Reach{0, 0, REACHED_NOT});
  number_family(&tables, chains, overwriting, nullptr, reached.data());
  *changed_overwriting = numbered(tables, overwriting, reached);
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    (*changed_overwriting)[r] =
        (*changed_overwriting)[r] &&
        field_text(individuals[r].id) != field_text(loaded[r].id);
  }
  std::copy(loaded.begin(), loaded.end(), individuals);
}

// Computes the run's numbering again, as kinmark would from the fields
// before it, and names the path to everyone it reaches. Nothing is computed
// where the base is not in the tables, as where the run gave no IDs.
void compute_numbering(ChainTables* chains, ListingRun* listing) {
  FamilyTables& tables = listing->tables;
  const RunOptions& run = listing->run;
  listing->reached.assign(tables.individual_count + 1u,
                          Reach{0, 0, REACHED_NOT});
  listing->kinship.options = run;
  listing->kinship.scheme = listing->scheme;
  if (listing->with_names) {
    std::vector<Sex>& sexes = listing->kinship.file_sexes;
    sexes.assign(tables.individual_count + 1u, SEX_UNKNOWN);
    for (unsigned r = 1; r <= tables.individual_count; ++r) {
      sexes[r] = file_sex(listing->names, r);
    }
  }
  if (listing->source == RUN_CLEARING || listing->source == RUN_UNREADABLE ||
      !base_in_tables(run, tables, nullptr)) {
    return;
  }
  const bool keeping = !run.overwrite_ids && listing->source == RUN_PREVIEWED;
  std::vector<bool> changed_overwriting;
  if (keeping) count_left_by_keeping(chains, listing, &changed_overwriting);
  if (!run.overwrite_ids) lock_existing_ids(&tables);
  number_family(&tables, chains, run, nullptr, listing->reached.data());
  compute_kinship(tables, run, listing->reached.data(), &listing->kinship);
  if (!keeping) return;
  for (unsigned r = 1; r <= tables.individual_count; ++r) {
    if (!changed_overwriting[r] || listing->kinship.computed_ids[r][0] != 0) {
      continue;
    }
    if (listing->fields[r][0] != 0) {
      ++listing->kept_ids;
    } else {
      ++listing->not_reached_past_kept;
    }
  }
}

}  // namespace

bool load_listing_run(const ListOptions& options, ListingRun* listing) {
  // Shared while the files are read, so that a run that writes them is
  // neither under way nor started meanwhile.
  FILE* lock = nullptr;
  if (!lock_individual_file(false, &lock)) return false;
  ScopedFile held(lock);
  if (needs_undo(options) && !read_last_run_record(held.get(), listing)) {
    return false;
  }
  if (reading_of(options) != READ_PREVIEW && options.changes &&
      listing->undo_state == UNDO_MISSING) {
    fprintf(stderr, MSG_NO_UNDO_FILE, UNDO_FILE_NAME);
    return false;
  }
  listing->family = needs_family(options, *listing);
  listing->terms = reads_terms(options);
  if (!load_files(held.get(), listing->family, &listing->tables,
                  &listing->chains)) {
    return false;
  }
  // Only read: a failed close loses nothing.
  held.close();
  listing->fields = loaded_fields(listing->tables);
  decide_run(options, listing);
  // A preview is refused as kinmark would refuse its run.
  if (listing->source == RUN_PREVIEWED &&
      !base_in_tables(listing->run, listing->tables)) {
    return false;
  }
  if (options.names) {
    if (!load_names(options.names_file, options.charset, listing->tables,
                    &listing->names)) {
      return false;
    }
    listing->with_names = true;
  }
  if (listing->family) compute_numbering(&listing->chains, listing);
  return true;
}

bool load_checked_files(CheckedDatabase* database) {
  FILE* lock = nullptr;
  if (!lock_individual_file(false, &lock)) return false;
  ScopedFile held(lock);
  return load_checked_database(database) &&
         still_locked_file(held.get(), database->tables) &&
         load_checked_undo_files(held.get(), database);
}

IdReading listing_reading(const ListingRun& listing, unsigned rin,
                          const std::string& id) {
  if (!listing.terms) return IdReading();
  return read_id(listing.kinship, listing.tables, rin, id);
}

FILE* names_stream(const ListOptions& options, FILE* out) {
  return options.csv ? stderr : out;
}

void print_names_head(const ListOptions& options, const ListingRun& listing,
                      FILE* out) {
  if (listing.with_names) {
    print_names_source(listing.names, names_stream(options, out));
  }
}

}  // namespace kin
