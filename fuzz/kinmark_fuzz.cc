// Runs the whole of kinmark on a database made from the fuzzer's bytes and
// checks what a run may do to the files. Where the run reaches the
// descendant numbering, the numbering is also held to the plain
// pass-by-pass reference of the tests on the same tables: the same IDs,
// statuses and dots.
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
#include "fuzz/fuzz_harness.h"
#include "kinmark/run.h"
#include "kinmark/run_options.h"
#include "numbering/numbering.h"
#include "tests/reference_numbering.h"

namespace {

const size_t INDIV_RECORD_SIZE = 92;
const size_t MARR_RECORD_SIZE = 28;

void set_count(std::string* file, size_t record_size) {
  if (file->size() < 11) return;
  size_t records = file->size() / record_size;
  unsigned count = records == 0 ? 0 : static_cast<unsigned>(records - 1);
  if (count > 65535) count = 65535;
  char text[16];
  snprintf(text, sizeof text, " %10u", count);
  file->replace(0, 11, text, 11);
}

void fold_u16(std::string* file, size_t offset, unsigned table_count) {
  unsigned char* p = reinterpret_cast<unsigned char*>(&(*file)[offset]);
  unsigned value = static_cast<unsigned>(p[0] | (p[1] << 8));
  value %= table_count + 1;
  p[0] = static_cast<unsigned char>(value & 0xff);
  p[1] = static_cast<unsigned char>(value >> 8);
}

// Every link of the whole records among 1 to count taken modulo the size
// of the table it points into, so that it lies in range. Chains may still
// loop.
void fold_links(std::string* indiv, std::string* marr) {
  unsigned people = kinfuzz::kinmark_count(*indiv);
  unsigned marriages = kinfuzz::kinmark_count(*marr);
  for (size_t k = 1; k <= people; ++k) {
    size_t r = k * INDIV_RECORD_SIZE;
    if (r + INDIV_RECORD_SIZE > indiv->size()) break;
    fold_u16(indiv, r + 74, people);     // next_sibling
    fold_u16(indiv, r + 76, marriages);  // first_marriage
    fold_u16(indiv, r + 78, marriages);  // parents_marriage
  }
  for (size_t k = 1; k <= marriages; ++k) {
    size_t r = k * MARR_RECORD_SIZE;
    if (r + MARR_RECORD_SIZE > marr->size()) break;
    fold_u16(marr, r + 0, people);      // husband
    fold_u16(marr, r + 2, people);      // wife
    fold_u16(marr, r + 4, people);      // first_child
    fold_u16(marr, r + 23, marriages);  // husband_next
    fold_u16(marr, r + 25, marriages);  // wife_next
  }
}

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
  if (!kin::load_family_tables(options.overwrite_ids, &tables) ||
      !kin::check_family_links(tables) || !kin::build_chain_tables(&tables) ||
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
  kinfuzz::Input in{data, size};
  uint8_t flags = in.byte();
  uint16_t base = in.u16();
  uint16_t indiv_length = in.u16();
  std::string indiv = in.take(indiv_length);
  std::string marr = in.rest();
  bool with_marr = (flags & 0x40) == 0;

  if (flags & 0x10) {
    set_count(&indiv, INDIV_RECORD_SIZE);
    set_count(&marr, MARR_RECORD_SIZE);
  }
  if (flags & 0x20) fold_links(&indiv, &marr);
  if (!with_marr) marr.clear();

  kinfuzz::write_file("INDIV2.DAT", indiv);
  if (with_marr) {
    kinfuzz::write_file("MARR2.DAT", marr);
  } else {
    kinfuzz::remove_file("MARR2.DAT");
  }

  std::vector<std::string> args = {"kinmark"};
  if (flags & 0x01) args.push_back("-a");
  if (flags & 0x02) args.push_back("-d");
  if (flags & 0x04) args.push_back("-o");
  args.push_back(std::string(flags & 0x08 ? "-m" : "-r") +
                 std::to_string(base));
  if (flags & 0x80) args.push_back("x");
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  compare_with_reference(argv);
  kinfuzz::start_run();
  int status = kin::kinmark_main(static_cast<int>(args.size()), argv.data());
  fflush(stdout);
  fflush(stderr);

  kinfuzz::check_indiv("kinmark", status, true, indiv,
                       kinfuzz::kinmark_count(indiv));
  kinfuzz::check_marr("kinmark", with_marr, marr);
  return 0;
}
