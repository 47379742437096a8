// Runs the whole of kinclear on an INDIV2.DAT made from the fuzzer's bytes
// and checks what a run may do to it, and that kinundo then gives back the
// original bytes and kinundo --redo the run's result.
//
// Input layout:
//   byte 0     shaping, one bit each:
//                0x01 rewrite the count field to the records the file holds
//                0x02 no INDIV2.DAT at all
//                0x04 arguments on the command line, which refuse the run
//                     before anything is opened
//   the rest   INDIV2.DAT
// A MARR2.DAT stands beside it, which kinclear must never touch.

#include <cstdint>
#include <cstdio>
#include <string>

#include "familydb/count_field.h"
#include "familydb/layout.h"
#include "fuzz/fuzz_harness.h"
#include "kinclear/kinclear.h"

namespace {

using kin::ID_LENGTH;
using kin::INDIV_RECORD_SIZE;

const char MARR_BYTES[] = " 0         MARRIAGE HEADER";

// The record count as kinclear reads it; bytes missing from a short file
// count as zero bytes.
uint16_t kinclear_count(const std::string& file) {
  char field[kin::COUNT_FIELD_LENGTH + 1] = {};
  file.copy(field, kin::COUNT_FIELD_LENGTH);
  return kin::count_field_value(field);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kinfuzz::enter_scratch_dir();
  kinfuzz::write_file("MARR2.DAT", MARR_BYTES);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kinfuzz::Input in{data, size};
  uint8_t flags = in.byte();
  std::string indiv = in.rest();
  bool with_indiv = (flags & 0x02) == 0;

  if (flags & 0x01) kinfuzz::set_count_field(&indiv, INDIV_RECORD_SIZE);
  if (with_indiv) {
    kinfuzz::write_file("INDIV2.DAT", indiv);
  } else {
    kinfuzz::remove_file("INDIV2.DAT");
  }

  char name[] = "kinclear";
  char arg1[] = "-r5";
  char arg2[] = "INDIV2.DAT";
  char* argv[] = {name, arg1, arg2, nullptr};
  int argc = flags & 0x04 ? 3 : 1;
  if (argc == 1) argv[1] = nullptr;
  kinfuzz::remove_undo_files();
  kinfuzz::start_run();
  int status = kin::kinclear_main(argc, argv);
  fflush(stderr);

  if (argc > 1 && status != 1) {
    kinfuzz::fail("kinclear",
                  "arguments, but exit status " + std::to_string(status));
  }
  uint16_t count = kinclear_count(indiv);
  kinfuzz::check_indiv("kinclear", status, with_indiv, indiv, count);
  kinfuzz::check_marr("kinclear", true, MARR_BYTES);
  if (with_indiv) kinfuzz::check_undo("kinclear", status, indiv);
  bool whole = indiv.size() >= (count + 1u) * INDIV_RECORD_SIZE;
  if (status == 0 && with_indiv && whole) {
    // A run that succeeds on a file that holds all its records has emptied
    // every ID field it counts. (What a shorter file gets is the tool's own
    // choice.)
    std::string after;
    kinfuzz::read_file("INDIV2.DAT", &after);
    for (size_t rin = 1; rin <= count; ++rin) {
      if (after.compare(kin::id_field_position(rin), ID_LENGTH,
                        std::string(ID_LENGTH, '\0')) != 0) {
        kinfuzz::fail("kinclear", "exit status 0, but the ID of RIN " +
                                      std::to_string(rin) + " is not empty");
      }
    }
  }
  return 0;
}
