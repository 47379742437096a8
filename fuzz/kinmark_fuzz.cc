// Runs the whole of kinmark on a database made from the fuzzer's bytes and
// checks what a run may do to the files. Where the run reaches the
// descendant numbering, the numbering is also held to the plain
// pass-by-pass reference of the tests on the same tables: the same IDs,
// statuses and dots. After a run that
// wrote, kinundo must give back the original bytes and kinundo --redo the
// run's result.
//
// Input layout:
//   byte 0     switches and shaping, one bit each:
//                0x01 -a   0x02 -d   0x04 -o   0x08 couple mode (-m#, else -r#)
//                0x10 rewrite both count fields to the records the files hold
//                0x20 fold every link of records 1 to count into its table
//                0x40 no MARR2.DAT at all
//                0x80 one more argument that is not a switch
//   bytes 1-2  the base number, little-endian
//   bytes 3-4  the length of INDIV2.DAT, little-endian; MARR2.DAT is the rest
// The shaping bits let the fuzzer reach the numbering with whole, linked
// databases instead of stopping at the header or the link check every time;
// without them the bytes are the files as given.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/layout.h"
#include "fuzz/fuzz_harness.h"
#include "kinmark/run.h"
#include "numbering/numbering.h"
#include "tests/reference_numbering.h"

namespace {

// Loads the database as the run will, and compares the descendant phase with
// the reference from the state that the base and the ancestor phase leave.
void compare_with_reference(const std::vector<const char*>& argv) {
  kin::RunOptions options;
  if (!kin::parse_run_options(static_cast<int>(argv.size()) - 2,
                              argv.data() + 1, &options) ||
      !options.number_descendants) {
    return;
  }
  kin::FamilyTables tables;
  kin::ChainTables chains;
  if (!kin::load_family_tables(options.overwrite_ids, &tables) ||
      !kin::check_family_links(tables) ||
      !kin::build_chain_tables(tables, &chains) ||
      !kin::base_in_tables(options, tables)) {
    return;
  }
  kin::assign_base_ids(options, &tables);
  kin::run_ancestor_phase(&tables, options);
  std::string difference = kintest::compare_descendant_phase(tables, options);
  if (!difference.empty()) {
    kinfuzz::fail("kinmark",
                  "the descendant numbering and the reference "
                  "differ: " +
                      difference);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kinfuzz::enter_scratch_dir();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kinfuzz::DatabaseInput input = kinfuzz::write_database_input(data, size);
  const uint8_t flags = input.flags;
  const std::string& indiv = input.indiv;
  const std::string& marr = input.marr;

  std::vector<std::string> args = {"kinmark"};
  if (flags & 0x01) args.push_back("-a");
  if (flags & 0x02) args.push_back("-d");
  if (flags & 0x04) args.push_back("-o");
  args.push_back(std::string(flags & 0x08 ? "-m" : "-r") +
                 std::to_string(input.base));
  if (flags & 0x80) args.push_back("x");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  compare_with_reference(argv);
  kinfuzz::remove_undo_files();
  kinfuzz::start_run();
  int status = kin::kinmark_main(static_cast<int>(args.size()), argv.data());
  fflush(stdout);
  fflush(stderr);

  kinfuzz::check_indiv("kinmark", status, true, indiv,
                       kinfuzz::kinmark_count(indiv));
  kinfuzz::check_marr("kinmark", input.with_marr, marr);
  kinfuzz::check_undo("kinmark", status, indiv);
  return 0;
}
