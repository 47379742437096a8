// kinclear: empties the ID field of every individual of INDIV2.DAT in place.
// It reads the record count from the header and writes ten zero bytes over
// the ID field of records 1 to count; it reads no record and never opens
// MARR2.DAT.

#ifndef KINCLEAR_KINCLEAR_H_
#define KINCLEAR_KINCLEAR_H_

#include <cstdint>
#include <cstdio>

namespace kin {

// The count in the count field `text`: header bytes 0 to 10 followed by a
// zero byte. White space, then at most one sign, then decimal digits; the
// value modulo 65,536, a negative one taken into 0 to 65,535. No number gives
// 0. Looks at no byte beyond the 11th and cannot fail.
uint16_t count_field_value(const char* text);

// Writes the empty ID over the ID fields of RINs 1 to `count`, stepping
// forward from the byte after one ID field to the next one.
// REQUIRES: `file` is open for update and positioned at byte 90, just after
// where an ID field would stand in the header.
// At the first failed seek or write, prints that RIN's message and returns
// false; the records from that RIN on are left alone. Bytes written last may
// still sit in the stream's buffer when this returns.
bool clear_ids(FILE* file, uint16_t count);

// Closes `file` after clear_ids has cleared RINs 1 to `count`. The ID of the
// last RIN may reach the file only now, so a failed close is that RIN's
// failed clearing: its message is printed and the result is false. With a
// count of 0 nothing was written and nothing can be lost; the close then
// always succeeds.
bool close_cleared_file(FILE* file, uint16_t count);

// The whole run of the tool; returns its exit status, 0 or 1. Arguments are
// ignored. Leaves no stream open and nothing behind for a later call.
int kinclear_main(int argc, char** argv);

}  // namespace kin

#endif  // KINCLEAR_KINCLEAR_H_
