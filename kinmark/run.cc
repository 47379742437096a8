#include "kinmark/run.h"

#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "familydb/messages.h"
#include "numbering/numbering.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_NO_BASE_INDIVIDUAL[] =
    "The base individual RIN %u is not in \"%s\", which holds %u "
    "individuals!";
const char MSG_NO_BASE_COUPLE[] =
    "The base couple MRIN %u is not in \"%s\", which holds %u marriages!";

}  // namespace

bool base_in_tables(const RunOptions& options, const FamilyTables& tables,
                    FILE* err) {
  unsigned base = options.base_number;
  if (options.base_is_couple) {
    if (base >= 1 && base <= tables.marriage_count) return true;
    fprintf(err, MSG_NO_BASE_COUPLE, base, MARR_NAME,
            unsigned{tables.marriage_count});
  } else {
    if (base >= 1 && base <= tables.individual_count) return true;
    fprintf(err, MSG_NO_BASE_INDIVIDUAL, base, INDIV_NAME,
            unsigned{tables.individual_count});
  }
  return false;
}

void assign_base_ids(const RunOptions& options, FamilyTables* tables) {
  BasePeople base = base_people(*tables, options);
  for (int i = 0; i < base.count; ++i) {
    give_ancestor_number(tables, base.people[i].rin, base.people[i].number);
  }
}

namespace {

int run_kinmark(int argc, const char* const* argv) {
  RunOptions options;
  if (!parse_run_options(argc - 1, argv + 1, &options)) {
    fputs(USAGE_TEXT, stderr);
    return 1;
  }
  // Held from before loading until the store is done, so that no other run
  // of these tools reads or writes INDIV2.DAT in between.
  FILE* lock = nullptr;
  if (!lock_individual_file(true, &lock)) return 1;
  ScopedFile held(lock);
  FamilyTables tables;
  // Nothing is given an ID before the database is known to be whole, so a
  // failure up to the store leaves both files as they were. The locked file
  // must be the one loaded, or another run could be writing the one loaded.
  if (!load_family_tables(options.overwrite_ids, &tables) ||
      !is_loaded_file(held.get(), tables) || !check_family_links(tables) ||
      !build_chain_tables(&tables) || !base_in_tables(options, tables)) {
    return 1;
  }
  assign_base_ids(options, &tables);
  run_ancestor_phase(&tables, options);
  if (options.number_descendants) assign_descendant_ids(&tables, options);
  // At 65,535 individuals the store's undo record is the run's largest
  // need of memory.
  release_chain_tables(&tables);
  if (!store_ids(tables, std::vector<std::string>(argv + 1, argv + argc))) {
    return 1;
  }
  return 0;
}

}  // namespace

int kinmark_main(int argc, const char* const* argv) {
  // Every step that allocates answers its own failure; this catches what
  // none of them foresaw, before any ID is written, in the words of the
  // table that a run needs most.
  try {
    return run_kinmark(argc, argv);
  } catch (const std::bad_alloc&) {
    fprintf(stderr, MSG_NO_MEMORY, INDIV_NAME);
    return 1;
  }
}

}  // namespace kin
