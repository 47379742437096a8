#include "kinmark/run.h"

#include <cstdio>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_journal.h"
#include "frontend/process.h"
#include "numbering/chain_tables.h"
#include "numbering/numbering.h"
#include "numbering/switches.h"
#include "platform/scoped_file.h"

namespace kin {

namespace {

int run_kinmark(int argc, const char* const* argv) {
  RunOptions options;
  if (!parse_run_options(argc - 1, argv + 1, &options)) {
    fputs(KINMARK_USAGE_TEXT, stderr);
    return 1;
  }
  // Held from before loading until the store is done, so that no other run
  // of these tools reads or writes INDIV2.DAT in between. A file that cannot
  // be opened is reported where loading opens it, after its first progress
  // line.
  FILE* lock = nullptr;
  SystemResult lock_open;
  if (!lock_individual_file(true, &lock, stderr, &lock_open)) return 1;
  ScopedFile held(lock);
  // A run that was stopped is completed before anything else, so that the
  // undo file of the run before cannot be lost, nor a half-written run be
  // taken for the state before this one. Without the file there is nothing
  // to judge by, and loading fails on it.
  if (held && !recover_interrupted_run(held.get(), RECOVERY_BY_WRITER,
                                       print_no_memory)) {
    return 1;
  }
  FamilyTables tables;
  ChainTables chains;
  if (!load_family_tables(options.overwrite_ids, &tables)) return 1;
  // Loading opened what the lock could not: never a run without the lock.
  if (!held) {
    print_open_failure(lock_open, INDIV_NAME, DatabaseOpen());
    return 1;
  }
  // Nothing is given an ID before the database is known to be whole, so a
  // failure up to the store leaves both files as they were. The locked file
  // must be the one loaded, or another run could be writing the one loaded.
  if (!is_loaded_file(held.get(), tables) || !check_family_links(tables) ||
      !build_chain_tables(tables, &chains) ||
      !base_in_tables(options, tables)) {
    return 1;
  }
  number_family(&tables, &chains, options);
  // At 65,535 individuals the store's undo record is the run's largest
  // need of memory.
  release_chain_tables(&chains);
  if (!store_ids(tables, std::vector<std::string>(argv + 1, argv + argc))) {
    return 1;
  }
  return 0;
}

}  // namespace

int kinmark_main(int argc, const char* const* argv) {
  // In the words of the table that a run needs most.
  return run_with_memory_message(run_kinmark, argc, argv, print_no_memory);
}

}  // namespace kin
