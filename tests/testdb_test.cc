/*
 * Checks the test helpers themselves against values written out by hand, since other tests rely on
 * what they build and report. The difference functions get a good copy and a damaged one and must
 * name the first damage; make_tables must place each link, ID and status at its RIN or MRIN.
 */
#include "tests/testdb.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/sample_family.h"

namespace kintest {
namespace {

TEST(FileDifference, NamesTheFirstDifferingByteItsRecordAndField) {
  // The offsets follow from 92-byte records: RIN 4 starts at 4 * 92 = 368, and its mark, byte 10
  // of the record, is byte 378 of the file.
  const std::string indiv = indiv_file(worked_example());
  const std::string marr = marr_file(worked_example());
  EXPECT_EQ(indiv_difference(indiv, indiv), "");

  std::string changed = indiv;
  changed[kin::id_field_position(3) + 1] = 'X';  // "was3" becomes "wXs3"
  changed[kin::id_field_position(5)] = 'Y';      // a later change
  EXPECT_EQ(indiv_difference(indiv, changed),
            "byte 357 (RIN 3, ID): expected 0x61, found 0x58");

  changed = indiv;
  changed[4 * kin::INDIV_RECORD_SIZE + kin::RECORD_MARK_OFFSET] = 'D';
  EXPECT_EQ(indiv_difference(indiv, changed),
            "byte 378 (RIN 4, record mark): expected 0x20, found 0x44");

  changed = indiv;
  // The header counts as record 0, hence "RIN 0" in the message.
  changed[3] = '7';
  EXPECT_EQ(indiv_difference(indiv, changed),
            "byte 3 (RIN 0, count field): expected 0x20, found 0x37");

  EXPECT_EQ(indiv_difference(indiv, indiv.substr(0, 100)),
            "100 bytes, expected 1288");

  changed = marr;
  // The second byte of a two-byte link must still be reported under that link's name.
  changed[2 * kin::MARR_RECORD_SIZE + kin::HUSBAND_NEXT_OFFSET + 1] = 1;
  EXPECT_EQ(marr_difference(marr, changed),
            "byte 80 (MRIN 2, husband_next): expected 0x00, found 0x01");
}

TEST(FileDifference, BytesDifferenceNamesOnlyTheOffset) {
  // The explicit length keeps the zero byte, which a plain literal would end at; with "abc" that
  // makes 11 bytes.
  const std::string undo = std::string("KINUNDO\0", 8) + "abc";
  EXPECT_EQ(bytes_difference(undo, undo), "");
  EXPECT_EQ(bytes_difference("", ""), "");
  std::string changed = undo;
  changed[7] = 'x';
  changed[9] = 'y';  // a later change
  EXPECT_EQ(bytes_difference(undo, changed),
            "byte 7: expected 0x00, found 0x78");
  EXPECT_EQ(bytes_difference(undo, undo + "d"), "12 bytes, expected 11");
  EXPECT_EQ(bytes_difference(undo, ""), "0 bytes, expected 11");
}

TEST(MakeTables, HoldWhatLoadingTheFilesWouldGive) {
  Database db = worked_example();
  // RIN 2 keeps its default open status, so the closed one expected below can come only from the
  // mark.
  db.people[1].mark = 'D';
  db.people[2].status = kin::STATUS_FRONTIER;
  kin::FamilyTables t = make_tables(db);
  ASSERT_EQ(t.individual_count, 13);
  ASSERT_EQ(t.marriage_count, 5);
  EXPECT_EQ(t.individuals[1].first_marriage, 1);
  EXPECT_EQ(t.individuals[1].parents_marriage, 3);
  EXPECT_EQ(t.individuals[1].next_sibling, 9);
  EXPECT_EQ(id_field(t, 1), std::string("was1\0\0\0\0\0\0", 10));
  EXPECT_EQ(t.individuals[1].status, kin::STATUS_OPEN);
  EXPECT_EQ(t.individuals[2].status, kin::STATUS_CLOSED);  // skip-marked
  EXPECT_EQ(t.individuals[3].status, kin::STATUS_FRONTIER);
  EXPECT_EQ(t.marriages[3].husband, 8);
  EXPECT_EQ(t.marriages[3].wife, 7);
  EXPECT_EQ(t.marriages[3].first_child, 1);
  EXPECT_EQ(t.marriages[3].husband_next, 5);
  EXPECT_EQ(t.marriages[0].husband, 0);  // entry 0 carries no data
}

}  // namespace
}  // namespace kintest
