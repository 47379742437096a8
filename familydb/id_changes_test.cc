#include "familydb/id_changes.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "tests/test_files.h"
#include "tests/testdb.h"

namespace kin {
namespace {

// An INDIV2.DAT of `records` records, RIN r with the ID "OLDr" and every
// other byte a pattern of its position.
std::string indiv(unsigned records) {
  std::string bytes((records + 1) * INDIV_RECORD_SIZE, '\0');
  for (size_t i = 0; i < bytes.size(); ++i)
    bytes[i] = static_cast<char>('A' + i % 23);
  for (unsigned rin = 1; rin <= records; ++rin) {
    std::string id = "OLD" + std::to_string(rin);
    id.resize(ID_LENGTH, '\0');
    bytes.replace(id_field_position(rin), ID_LENGTH, id);
  }
  return bytes;
}

std::string field(const std::string& bytes, unsigned rin) {
  return bytes.substr(id_field_position(rin), ID_LENGTH);
}

UndoEntry change(uint16_t rin, const char* new_id) {
  UndoEntry e;
  e.rin = rin;
  set_id(e.new_id, new_id);
  return e;
}

TEST(IdChangesTest, CollectsOnlyTheFieldsThatChange) {
  InScratchDir dir;
  // More records than one block holds, so that the blocks join up.
  const unsigned count = RECORD_BLOCK + 5;
  const std::string before = indiv(count);
  write_bytes("INDIV2.DAT", before);
  FILE* file = fopen("INDIV2.DAT", "rb");
  ASSERT_NE(file, nullptr);
  // Every third RIN gets a new ID; the others keep theirs, byte for byte.
  auto new_id = [](uint16_t rin, unsigned char* f) {
    std::string id = (rin % 3 == 0 ? "NEW" : "OLD") + std::to_string(rin);
    memset(f, 0, ID_LENGTH);
    memcpy(f, id.data(), id.size());
  };
  std::vector<UndoEntry> changes;
  ASSERT_FALSE(collect_id_changes(file, count, new_id, &changes).failed());
  fclose(file);
  ASSERT_EQ(changes.size(), count / 3);
  for (size_t i = 0; i < changes.size(); ++i) {
    const UndoEntry& e = changes[i];
    ASSERT_EQ(e.rin, 3 * (i + 1));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.old_id), ID_LENGTH),
              field(before, e.rin));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(e.new_id)),
              "NEW" + std::to_string(e.rin));
    const unsigned char* record = reinterpret_cast<const unsigned char*>(
        before.data() + e.rin * INDIV_RECORD_SIZE);
    EXPECT_EQ(e.rest_checksum, record_rest_checksum(record));
  }
}

TEST(IdChangesTest, ReadsAFileThatEndsAfterTheLastIdField) {
  InScratchDir dir;
  struct Case {
    size_t cut;  // bytes missing from the end
    bool whole;
    int error;
  } cases[] = {{0, true, 0}, {2, true, 0}, {3, false, 0}, {200, false, 0}};
  for (const Case& c : cases) {
    std::string bytes = indiv(3);
    bytes.resize(bytes.size() - c.cut);
    write_bytes("INDIV2.DAT", bytes);
    FILE* file = fopen("INDIV2.DAT", "rb");
    ASSERT_NE(file, nullptr);
    unsigned char block[3 * INDIV_RECORD_SIZE];
    SystemResult read = read_record_block(file, 1, 3, block);
    EXPECT_EQ(!read.failed(), c.whole) << c.cut;
    EXPECT_EQ(read.error, c.error);
    if (c.whole) {
      EXPECT_EQ(
          std::string(reinterpret_cast<char*>(block) + 2 * INDIV_RECORD_SIZE,
                      ID_OFFSET + ID_LENGTH),
          bytes.substr(3 * INDIV_RECORD_SIZE, ID_OFFSET + ID_LENGTH));
    }
    fclose(file);
  }
}

// The writes go to a real file on a device that fails from a chosen byte
// on, so that each field's write is its own call and the one that fails is
// the one reported; every field that the writes reached, the failed one as
// far as it got, is put back.
TEST(IdChangesTest, WritesEachChangeOrPutsBackWhatItWrote) {
  const std::vector<UndoEntry> changes = {change(1, "1"), change(3, "2"),
                                          change(4, "3.1A"),
                                          change(6, "ABCDEFGHIJ")};
  struct Case {
    const char* what;
    long long fail_from;  // writes at this byte or beyond fail; -1: none
    bool read_only;
    int error;  // 0: all written and synced
    uint16_t rin;
  } cases[] = {
      {"all written and synced", -1, false, 0, 0},
      {"the third change fails", id_field_position(4), false, EFBIG, 4},
      {"the third change is cut off inside its field", id_field_position(4) + 3,
       false, EFBIG, 4},
      {"the last change is cut off after its first byte",
       id_field_position(6) + 1, false, EFBIG, 6},
      {"a device full from the start", id_field_position(1), false, EFBIG, 1},
      // Nothing whole is written, but the part that is must go back too.
      {"the first change is cut off inside its field", id_field_position(1) + 1,
       false, EFBIG, 1},
      {"a stream that cannot write", -1, true, READ_ONLY_WRITE_ERROR, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    InScratchDir dir;
    std::string before = indiv(7);
    // RIN 4's old ID shares its first byte with the new one, so that a cut
    // after it still shows.
    before.replace(id_field_position(4), 4, "3.XY");
    std::vector<UndoEntry> with_old = changes;
    for (UndoEntry& e : with_old) {
      memcpy(e.old_id, before.data() + id_field_position(e.rin), ID_LENGTH);
    }
    write_bytes("INDIV2.DAT", before);
    FILE* file = fopen("INDIV2.DAT", c.read_only ? "rb" : "r+b");
    ASSERT_NE(file, nullptr);
    IdWriteReport report;
    SystemResult written;
    {
      WriteLimit limit(c.fail_from >= 0 ? c.fail_from : (1ll << 40));
      written = write_id_changes(file, with_old, &report);
    }
    fclose(file);
    EXPECT_EQ(written.failed() ? written.error : 0, c.error);
    EXPECT_EQ(report.rin, c.rin);
    std::string expected = before;
    if (c.error == 0) {
      EXPECT_EQ(written.step, STEP_NONE);
      for (const UndoEntry& e : changes) {
        expected.replace(id_field_position(e.rin), ID_LENGTH,
                         reinterpret_cast<const char*>(e.new_id), ID_LENGTH);
      }
    } else {
      EXPECT_EQ(written.step, STEP_WRITE);
      EXPECT_TRUE(report.put_back);
    }
    EXPECT_EQ(kintest::indiv_difference(expected, read_bytes("INDIV2.DAT")),
              "");
  }
}

TEST(IdChangesTest, NoChangeWritesNothingButSyncs) {
  InScratchDir dir;
  write_bytes("INDIV2.DAT", indiv(2));
  FILE* file = fopen("INDIV2.DAT", "r+b");
  ASSERT_NE(file, nullptr);
  IdWriteReport report;
  EXPECT_FALSE(write_id_changes(file, {}, &report).failed());
  fclose(file);
  EXPECT_EQ(read_bytes("INDIV2.DAT"), indiv(2));
}

// A sync that fails is a failed store, with nothing to write as after the
// writes: an earlier run may have left its writes unsynced. What cannot be
// synced differs: a pipe on POSIX systems, a file opened for reading only
// on Windows.
TEST(IdChangesTest, AFailedSyncIsAFailedStore) {
#ifdef _WIN32
  InScratchDir dir;
  write_bytes("INDIV2.DAT", indiv(2));
  FILE* file = fopen("INDIV2.DAT", "rb");
  const int sync_error = EACCES;
#else
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  close(ends[0]);
  FILE* file = fdopen(ends[1], "wb");
  const int sync_error = EINVAL;
#endif
  ASSERT_NE(file, nullptr);
  IdWriteReport report;
  SystemResult synced = write_id_changes(file, {}, &report);
  fclose(file);
  EXPECT_EQ(synced.step, STEP_SYNC);
  EXPECT_EQ(synced.error, sync_error);
  EXPECT_EQ(report.rin, 0);
}

}  // namespace
}  // namespace kin
