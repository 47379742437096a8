// kinclear run as the user runs it, on real files in a scratch directory.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "tests/run_tool.h"
#include "tests/testdb.h"

namespace {

using kintest::Database;
using kintest::Person;
using kintest::read_file;
using kintest::run_tool;
using kintest::RunResult;
using kintest::ScratchDir;
using kintest::write_file;

// Runs the tool with the scratch directory's path, so the files a test places there are the ones
// it works on. A test writes INDIV2.DAT first, or leaves it out to see the tool fail.
RunResult run_kinclear(const ScratchDir& dir,
                       const std::vector<std::string>& args = {}) {
  return run_tool(kintest::kinclear_binary(), args, dir.path());
}

// `bytes` with the ID fields of RINs 1 to `count` set to zero bytes.
std::string with_ids_cleared(std::string bytes, unsigned count) {
  // RINs start at 1. The counter must be wider than 16 bits: with a count of 65,535, a 16-bit one
  // would wrap to 0 and the loop would not end.
  for (unsigned rin = 1; rin <= count; ++rin) {
    // Replaces ten bytes by ten, so later fields keep their positions. This needs `bytes` to reach
    // the end of the last field: a field cut short would make the string grow, and one that starts
    // beyond the end makes replace() throw.
    bytes.replace(kin::id_field_position(rin), kin::ID_LENGTH, kin::ID_LENGTH,
                  '\0');
  }
  return bytes;
}

// Five individuals of every kind of ID, the second one skip-marked; the
// header counts only the first three.
std::string five_people_counting_three() {
  Database db;
  db.people = {
      Person{0, 0, 0, "1.2A", ' '},       Person{0, 0, 0, "3", 'D'},
      Person{0, 0, 0, "ABCDEFGHIJ", ' '},  // fills the field
      Person{0, 0, 0, "4", ' '},          Person{0, 0, 0, "5B", ' '},
  };
  // A blank and ten digits fill the 11 bytes of the count field, so a read that goes one byte too
  // far picks up the byte set below.
  db.indiv_count_field = " 0000000003";
  std::string bytes = kintest::indiv_file(db);
  // Header byte 11 is outside the count field: were it read, the count
  // would be 39, beyond the records.
  bytes[kin::COUNT_FIELD_LENGTH] = '9';
  return bytes;
}

TEST(KinclearTest, ClearsTheIdFieldsOfTheCountedRecordsOnly) {
  ScratchDir dir;
  std::string before = five_people_counting_three();
  write_file(dir.file("INDIV2.DAT"), before);

  RunResult r = run_kinclear(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");

  std::string expected = before;
  // The offsets are spelled out rather than taken from id_field_position(), so that a wrong layout
  // constant cannot hide here. The header takes one slot of 92 bytes and the ID lies 80 bytes into
  // a record: 92 + 80 = 172 for RIN 1, then 92 more for each RIN. RIN 2 is in the list, as a skip
  // mark does not keep an ID.
  for (size_t first : {172, 264, 356}) {
    expected.replace(first, 10, 10, '\0');
  }
  std::string after = dir.indiv();
  EXPECT_EQ(kintest::indiv_difference(expected, after), "");
  EXPECT_EQ(after.size(), before.size());
  EXPECT_EQ(kintest::id_of(after, 4), "4");
  // The run writes its undo file beside the database, and nothing else.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"INDIV2.DAT", "KINUNDO.DAT"}));

  // Clearing again finds nothing more to change.
  r = run_kinclear(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(kintest::indiv_difference(expected, dir.indiv()), "");
}

TEST(KinclearTest, CountOfZeroWritesNothing) {
  struct Case {
    const char* what;
    std::string count_field;
  };
  // The number must follow the optional sign directly, and what cannot be read counts as 0. The
  // value is kept modulo 65,536. The zero-byte case passes its length, since the string would
  // otherwise end at that byte, and its literal is split so that \0 and 12 are not read as one
  // octal escape.
  const Case cases[] = {
      {"zero", " 0"},
      {"eleven blanks", "           "},
      {"a letter first", " x12"},
      {"a sign, then a blank", " + 5"},
      {"minus zero", " -0"},
      {"a zero byte first", std::string("\0"
                                        "12",
                                        3)},
      {"65,536 wraps to zero", " 65536"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Database db;
    // Both records hold an ID, so that a field cleared by mistake shows.
    db.people = {Person{0, 0, 0, "1", ' '}, Person{0, 0, 0, "2", ' '}};
    db.indiv_count_field = c.count_field;
    std::string before = kintest::indiv_file(db);
    write_file(dir.file("INDIV2.DAT"), before);

    RunResult r = run_kinclear(dir);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out + r.err, "");
    EXPECT_EQ(kintest::indiv_difference(before, dir.indiv()), "");
  }
}

TEST(KinclearTest, FileTooShortForAHeader) {
  const std::string header = " 3         ";
  // Tries lengths 0 to 10, all short of the 11-byte field. From length 2 on the digit 3 is there
  // to be read, yet the run must still refuse the file.
  for (size_t size = 0; size < kin::COUNT_FIELD_LENGTH; ++size) {
    SCOPED_TRACE(size);
    ScratchDir dir;
    std::string before = header.substr(0, size);
    write_file(dir.file("INDIV2.DAT"), before);

    RunResult r = run_kinclear(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    // The number is 0 because reaching the end of a file is not a failed system call and gives no
    // error code.
    EXPECT_EQ(r.err, "Error #0 trying to read the header of \"INDIV2.DAT\"!");
    EXPECT_EQ(dir.indiv(), before);
  }
}

TEST(KinclearTest, MissingFileIsNotCreated) {
  ScratchDir dir;
  RunResult r = run_kinclear(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Error #2 trying to open \"INDIV2.DAT\" for writing!");
  // An undo file must not be left behind either.
  EXPECT_TRUE(dir.entries().empty());
}

TEST(KinclearTest, ReadOnlyFileIsLeftAlone) {
  ScratchDir dir;
  std::string before = five_people_counting_three();
  write_file(dir.file("INDIV2.DAT"), before);
  ASSERT_EQ(chmod(dir.file("INDIV2.DAT").c_str(), 0444), 0);
  // Root may write to a file whatever its mode says, so the run has to be without privileges for
  // the open to fail with error 13 (EACCES).
  RunResult r = kintest::run_tool_unprivileged(kintest::kinclear_binary(), {},
                                               dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error #13 trying to open \"INDIV2.DAT\" for writing!");
  EXPECT_EQ(kintest::indiv_difference(before, dir.indiv()), "");
}

TEST(KinclearTest, CountBeyondTheRecordsWritesNothing) {
  struct Case {
    const char* what;
    std::string count_field;
    size_t size;  // the file is cut to this length
    const char* message;
  };
  // The header's slot and three records, 92 bytes each.
  const size_t three_records = 4 * kin::INDIV_RECORD_SIZE;  // 368 bytes
  // The bytes needed run to the end of the last counted ID field, not of its record: 92 * count +
  // 80 + 10. A count of 4 needs 458 and a count of 3 needs 366, which is two less than three whole
  // records. " -5" becomes 65536 - 5 = 65531 and needs 6028942.
  const Case cases[] = {
      {"one record more than the file holds", " 4", three_records,
       "\"INDIV2.DAT\" is damaged: its header counts 4 individuals, but the "
       "file holds only 368 bytes, not the 458 that they need!"},
      {"the last ID field cut short by one byte", " 3", 365,
       "\"INDIV2.DAT\" is damaged: its header counts 3 individuals, but the "
       "file holds only 365 bytes, not the 366 that they need!"},
      {"a count above 32,767 is written without a sign", " 40000",
       three_records,
       "\"INDIV2.DAT\" is damaged: its header counts 40000 individuals, but "
       "the file holds only 368 bytes, not the 3680090 that they need!"},
      {"a minus sign wraps to a large count", " -5", three_records,
       "\"INDIV2.DAT\" is damaged: its header counts 65531 individuals, but "
       "the file holds only 368 bytes, not the 6028942 that they need!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    Database db;
    db.people = {Person{0, 0, 0, "1", ' '}, Person{0, 0, 0, "2", ' '},
                 Person{0, 0, 0, "3", ' '}};
    db.indiv_count_field = c.count_field;
    std::string before = kintest::indiv_file(db).substr(0, c.size);
    write_file(dir.file("INDIV2.DAT"), before);

    RunResult r = run_kinclear(dir);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(kintest::indiv_difference(before, dir.indiv()), "");
  }
}

TEST(KinclearTest, FileEndingRightAfterTheLastIdField) {
  ScratchDir dir;
  // Cuts the file to 276 + 80 + 10 = 366 bytes, the least that a count of 3 accepts; the case of
  // 365 bytes above is refused.
  std::string before = five_people_counting_three().substr(
      0, kin::id_field_position(3) + kin::ID_LENGTH);
  write_file(dir.file("INDIV2.DAT"), before);
  RunResult r = run_kinclear(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(kintest::indiv_difference(with_ids_cleared(before, 3), dir.indiv()),
            "");
}

TEST(KinclearTest, FindsTheFileInLowerCase) {
  ScratchDir dir;
  std::string before = five_people_counting_three();
  write_file(dir.file("indiv2.dat"), before);
  RunResult r = run_kinclear(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  EXPECT_EQ(kintest::indiv_difference(with_ids_cleared(before, 3),
                                      read_file(dir.file("indiv2.dat"))),
            "");
  // The database keeps its lower-case name and no upper-case copy appears beside it. Capitals sort
  // before small letters, which puts the undo file first.
  EXPECT_EQ(dir.entries(),
            (std::vector<std::string>{"KINUNDO.DAT", "indiv2.dat"}));

  // Messages keep the upper-case name.
  write_file(dir.file("indiv2.dat"), " 3");
  r = run_kinclear(dir);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "Error #0 trying to read the header of \"INDIV2.DAT\"!");
}

TEST(KinclearTest, ClearsAllOfTheLargestCount) {
  ScratchDir dir;
  Database db;
  // One record more than the count, which must keep its ID.
  db.people.assign(65536, Person{0, 0, 0, "X12345678Z", ' '});
  // The largest value that 16 bits hold; one more would wrap to 0, as in CountOfZeroWritesNothing.
  db.indiv_count_field = " 65535";
  std::string before = kintest::indiv_file(db);
  write_file(dir.file("INDIV2.DAT"), before);

  RunResult r = run_kinclear(dir);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
  std::string after = dir.indiv();
  EXPECT_EQ(kintest::indiv_difference(with_ids_cleared(before, 65535), after),
            "");
  EXPECT_EQ(kintest::id_of(after, 65536), "X12345678Z");
}

}  // namespace
