// What differs between two versions of a database file, said so that a
// failed test points at the record and the field. Needs only the layout of
// the files, so that the unit tests of the store and of kinclear and
// kinundo link it without the tables.

#ifndef TESTS_FILE_BYTES_H_
#define TESTS_FILE_BYTES_H_

#include <string>

namespace kintest {

// Empty when `actual` is the same file as `expected`; otherwise where the
// first difference lies, as "byte 1234 (RIN 13, ID): expected 0x41, found
// 0x00", or how the lengths differ. For comparing whole files in tests:
// EXPECT_EQ(indiv_difference(expected, actual), "").
std::string indiv_difference(const std::string& expected,
                             const std::string& actual);
std::string marr_difference(const std::string& expected,
                            const std::string& actual);
// The same for files that are not made of records, such as KINUNDO.DAT:
// "byte 12: expected 0x41, found 0x00", or how the lengths differ.
std::string bytes_difference(const std::string& expected,
                             const std::string& actual);

// The ID text of RIN `rin` in the bytes of an INDIV2.DAT.
std::string id_of(const std::string& indiv_bytes, unsigned rin);

// The ten bytes of RIN `rin`'s ID field in an INDIV2.DAT, zero bytes and
// all.
std::string id_field(const std::string& indiv_bytes, unsigned rin);

// `indiv_bytes` with RIN `rin`'s ID field holding `id`, padded with zero
// bytes: as a user of the genealogy application types an ID.
std::string with_id_field(std::string indiv_bytes, unsigned rin,
                          std::string id);

// How many RINs' ID fields differ between two INDIV2.DATs, counting the
// records of `a`.
unsigned changed_fields(const std::string& a, const std::string& b);

// True when `after` differs from `before` in nothing but the ID fields of
// records 1 to `count`, and has the same length.
bool same_outside_ids(const std::string& before, const std::string& after,
                      unsigned count);

// `before` with its first `fields` ID fields that differ from `after`
// taken from `after`, in RIN order: an INDIV2.DAT as a run that was
// stopped after that many whole writes leaves it.
std::string with_first_changes(std::string before, const std::string& after,
                               unsigned fields);

}  // namespace kintest

#endif  // TESTS_FILE_BYTES_H_
