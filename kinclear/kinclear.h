// kinclear: empties the ID field of every individual of INDIV2.DAT in place.
// It reads the record count from the header and writes ten zero bytes over
// the ID field of records 1 to count that are not empty, saving their old
// bytes in KINUNDO.DAT first; it never opens MARR2.DAT.

#ifndef KINCLEAR_KINCLEAR_H_
#define KINCLEAR_KINCLEAR_H_

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kin {

// Empties the ID fields of RINs 1 to `count` that are not empty already:
// reads the records, saves what those fields held in KINUNDO.DAT with the
// run's `arguments`, then writes ten zero bytes into each of them and syncs
// the file. On failure prints the message on `err` and returns false:
// INDIV2.DAT and KINUNDO.DAT are as they were, unless the message says to
// run kinundo because cleared fields could not be put back. REQUIRES: `file` is
// INDIV2.DAT open for update and holds records 1 to `count`; it is only closed
// afterwards.
bool clear_ids(FILE* file, uint16_t count,
               const std::vector<std::string>& arguments, FILE* err = stderr);

// What the tool does and how it is run: on standard output for --help, on
// standard error for any other argument.
extern const char KINCLEAR_USAGE_TEXT[];

// The whole run of the tool; returns its exit status, 0 or 1. With --help
// or --version prints that and opens nothing; any other argument gets the
// usage text and exit status 1. Leaves no stream open and nothing behind
// for a later call.
int kinclear_main(int argc, const char* const* argv);

}  // namespace kin

#endif  // KINCLEAR_KINCLEAR_H_
