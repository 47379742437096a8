// What every view of kinlist reads, loaded once under the shared lock, and
// the one decision of which run made the IDs it reads: the kinmark run that
// KINUNDO.DAT records while that run stands, the switches of --preview, or
// else a run read from the IDs themselves. The scheme that the IDs are
// explained and ordered in, the terms and the tree all follow that one run,
// so that no two columns of a listing read the same ID two ways.

#ifndef KINLIST_LISTING_RUN_H_
#define KINLIST_LISTING_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "familydb/check.h"
#include "familydb/familydb.h"
#include "familydb/undo_file.h"
#include "kinlist/explain.h"
#include "kinlist/names.h"
#include "kinlist/options.h"
#include "kinlist/relation.h"
#include "numbering/chain_tables.h"
#include "numbering/numbering.h"
#include "numbering/switches.h"

namespace kin {

enum RunSource : uint8_t {
  RUN_RECORDED,   // the kinmark run that KINUNDO.DAT records
  RUN_PREVIEWED,  // the switches after --preview
  RUN_INFERRED,   // read from the IDs: no recorded kinmark run stands
  RUN_CLEARING,   // --changes of a kinclear run, which gave no IDs
  // --changes of a kinmark run whose switches these tools cannot read
  // (an undo file from elsewhere): whom it reached is not known.
  RUN_UNREADABLE,
};

// How the base of an inferred run was read from the IDs.
enum BaseClue : uint8_t {
  CLUE_ONE_HOLDS_1,     // the one individual who holds ID 1
  CLUE_SEVERAL_HOLD_1,  // several hold ID 1, so RIN 1, kinmark's default
  CLUE_COUPLE_IDS,      // no one holds ID 1 and someone holds 2 or 3
  CLUE_NO_BASE_ID,      // no one holds 1, 2 or 3: RIN 1
};

struct ListingRun {
  // What was read. The tables hold the marriages only where `family` is
  // set; once the numbering is computed again, their IDs are its IDs.
  FamilyTables tables;
  std::vector<IdField> fields;  // by RIN: INDIV2.DAT's ID fields as loaded
  UndoReadResult undo_state = UNDO_MISSING;
  UndoFile undo;  // its entries are kept for --changes only
  // The undo file is KINUNDO.OLD: the run after it was stopped before it
  // wrote, and the recovery puts it back as KINUNDO.DAT.
  bool undo_is_earlier = false;

  // The run that made the IDs the view reads, and how they read.
  RunSource source = RUN_INFERRED;
  RunOptions run;  // kinmark's defaults but for what the source gives
  IdScheme scheme;
  // Where the run was inferred: what gave its base away, the number of
  // holders of ID 1, and for a couple whether a marriage was found to be it
  // (run.base_number, else 0).
  BaseClue clue = CLUE_NO_BASE_ID;
  unsigned holders_of_1 = 0;
  // The first line of an explained listing: the scheme, and whence it is.
  std::string scheme_line;

  // With the family (both files, the link check): that run's numbering,
  // computed in memory from the ID fields as they were before it, so that
  // the IDs it kept under -o are kept again: those of INDIV2.DAT, with the
  // fields that a recorded run changed put back as KINUNDO.DAT has them.
  // kinship.computed is false where the base is not in the tables, or where
  // the run gave no IDs.
  bool family = false;
  ChainTables chains;  // with the family: the tree orders children by them
  std::vector<Reach> reached;
  Kinship kinship;
  // The view reads the IDs in the family: the terms, and where a path
  // leads. --changes loads the family only to know whom the run reached,
  // and reads its IDs as without it.
  bool terms = false;

  // A previewed run with -o: of those that the same run without -o would
  // number and this one does not, the individuals who keep the ID they hold,
  // and those left without one, since the run reaches them only through
  // the former.
  unsigned kept_ids = 0;
  unsigned not_reached_past_kept = 0;

  // With --names: each RIN's name, matched to the tables; the family is
  // loaded with them, since the matching reads the marriages.
  bool with_names = false;
  NameTable names;
};

// Loads, under a shared lock on INDIV2.DAT, what the view that `options`
// choose reads: INDIV2.DAT; MARR2.DAT, with kinmark's messages and its link
// check, for --relation, --tree, --preview and --names, and for --changes
// of a kinmark run but with --csv; for --explain, --order=id, --changes,
// --relation and --tree, the undo file that the recovery of a stopped run
// would leave as KINUNDO.DAT (undo_journal.h). Then, the lock let go,
// decides the run, reads the names of --names, and computes the run's
// numbering where the family is loaded. Returns false after the message,
// with nothing listed.
bool load_listing_run(const ListOptions& options, ListingRun* listing);

// Loads both files for --check, under the same shared lock, as the check
// reads them: however damaged, and to their end; and the undo files that a
// stopped run left, judged as its recovery judges them. Returns false
// after the message where a file cannot be read at all or was replaced
// meanwhile, or where the recovery would stop.
bool load_checked_files(CheckedDatabase* database);

// The term and the reading of `rin`'s ID `id` in the run's family; where
// the family is not loaded, the term is empty and nothing leads elsewhere.
IdReading listing_reading(const ListingRun& listing, unsigned rin,
                          const std::string& id);

// Where the lines about the names go: `out`, but standard error with --csv,
// so that the CSV is all that standard output holds.
FILE* names_stream(const ListOptions& options, FILE* out);

// With --names, the line that says where the names come from; nothing
// without.
void print_names_head(const ListOptions& options, const ListingRun& listing,
                      FILE* out);

// With --names, the line that counts the names of the RINs a view listed,
// `rin_of(0)` to `rin_of(count - 1)`; nothing without.
template <typename RinOf>
void print_names_tail(const ListOptions& options, const ListingRun& listing,
                      size_t count, RinOf rin_of, FILE* out) {
  if (!listing.with_names) return;
  NameCounts counts;
  for (size_t i = 0; i < count; ++i) {
    count_name(listing.names, rin_of(i), &counts);
  }
  print_names_summary(listing.names, counts, names_stream(options, out));
}

}  // namespace kin

#endif  // KINLIST_LISTING_RUN_H_
