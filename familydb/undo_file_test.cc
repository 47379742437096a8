#include "familydb/undo_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/undo_file_for_testing.h"
#include "tests/test_files.h"
#include "tests/test_streams.h"

namespace kin {
namespace {

UndoEntry entry(uint16_t rin, const char* old_id, const char* new_id,
                uint32_t checksum) {
  UndoEntry e;
  e.rin = rin;
  set_id(e.old_id, old_id);
  set_id(e.new_id, new_id);
  e.rest_checksum = checksum;
  return e;
}

UndoFile sample_undo() {
  UndoFile undo;
  undo.writer = TOOL_KINMARK;
  undo.run_tool = TOOL_KINMARK;
  undo.run_arguments = {"-m2", "-a", ""};
  undo.indiv_length = 0x123456789aull;
  undo.entries = {entry(1, "ABCDEFGHIJ", "1", 0x01020304),
                  entry(7, "", "2.1A", 0xfffffffe), entry(65535, "x", "", 0)};
  return undo;
}

bool same(const UndoFile& a, const UndoFile& b) {
  if (a.writer != b.writer || a.run_tool != b.run_tool ||
      a.run_arguments != b.run_arguments || a.indiv_length != b.indiv_length ||
      a.entries.size() != b.entries.size())
    return false;
  for (size_t i = 0; i < a.entries.size(); ++i) {
    const UndoEntry& x = a.entries[i];
    const UndoEntry& y = b.entries[i];
    if (x.rin != y.rin || memcmp(x.old_id, y.old_id, ID_LENGTH) != 0 ||
        memcmp(x.new_id, y.new_id, ID_LENGTH) != 0 ||
        x.rest_checksum != y.rest_checksum)
      return false;
  }
  return true;
}

const char* decode(const std::string& bytes, UndoFile* undo) {
  return decode_undo_file(reinterpret_cast<const unsigned char*>(bytes.data()),
                          bytes.size(), undo);
}

// The checksum at the end made right again after a deliberate change, so
// that the checks behind it are reached.
std::string resealed(std::string bytes) {
  size_t body = bytes.size() - UNDO_TRAILER_SIZE;
  uint32_t crc =
      crc32(reinterpret_cast<const unsigned char*>(bytes.data()), body);
  for (int i = 0; i < 4; ++i)
    bytes[body + i] = static_cast<char>(crc >> (8 * i));
  return bytes;
}

TEST(UndoFileTest, Crc32OfTheCheckString) {
  const unsigned char text[] = "123456789";
  EXPECT_EQ(crc32(text, 9), 0xcbf43926u);
  // In pieces, as record_rest_checksum takes a record.
  EXPECT_EQ(crc32(text + 4, 5, crc32(text, 4)), 0xcbf43926u);
}

// The recorded arguments go to a terminal: nothing in them may reach it as
// a sequence of its own, and a command line fills at most one screen line.
TEST(UndoFileTest, RunCommandLineIsEscapedAndFitsALine) {
  auto run = [](UndoTool tool, std::vector<std::string> args) {
    UndoFile undo;
    undo.run_tool = tool;
    undo.run_arguments = std::move(args);
    return run_command_line(undo);
  };
  // 38 switches of "-a" make "kinmark" and 114 more characters.
  const std::vector<std::string> many(38, "-a");
  // Fits to the last column.
  std::string full = "kinmark";
  for (int i = 0; i < 23; ++i) full += " -a";
  full += " -ab";  // 80 characters
  std::string fits = "kinmark";
  for (int i = 0; i < 24; ++i) fits += " -a";  // 79 characters
  const struct {
    const char* what;
    std::string text;
    std::string expected;
  } cases[] = {
      {"a kinclear run", run(TOOL_KINCLEAR, {}), "kinclear"},
      {"plain switches", run(TOOL_KINMARK, {"-r25", "-a", "+d"}),
       "kinmark -r25 -a +d"},
      {"a terminal sequence", run(TOOL_KINMARK, {"-r1\x1b[7mX"}),
       "kinmark -r1\\x1b[7mX"},
      {"a backslash and a byte above 127", run(TOOL_KINMARK, {"a\\b\xe9"}),
       "kinmark a\\\\b\\xe9"},
      {"an empty argument", run(TOOL_KINMARK, {"", "-a"}), "kinmark  -a"},
      {"exactly a line less one",
       run(TOOL_KINMARK, std::vector<std::string>(24, "-a")), fits},
      {"exactly a line",
       [&run] {
         std::vector<std::string> a(23, "-a");
         a.push_back("-ab");
         return run(TOOL_KINMARK, a);
       }(),
       full},
      {"longer than a line", run(TOOL_KINMARK, many),
       "kinmark -a -a -a -a -a -a -a -a -a -a -a -a -a -a -a -a ... (22 more "
       "switches)"},
      {"one argument longer than a line",
       run(TOOL_KINMARK, {std::string(100, 'x')}),
       "kinmark ... (1 more switches)"},
      {"65,536 of them",
       run(TOOL_KINMARK, std::vector<std::string>(65536, "+d")),
       "kinmark +d +d +d +d +d +d +d +d +d +d +d +d +d +d +d ... (65521 more "
       "switches)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.text, c.expected);
    EXPECT_LE(c.text.size(), 80u);
  }
}

TEST(UndoFileTest, RestChecksumIgnoresTheIdFieldOnly) {
  unsigned char record[INDIV_RECORD_SIZE];
  for (size_t i = 0; i < sizeof record; ++i)
    record[i] = static_cast<unsigned char>(i * 7);
  uint32_t base = record_rest_checksum(record);
  for (size_t i = 0; i < sizeof record; ++i) {
    record[i] ^= 1;
    bool in_id = i >= ID_OFFSET && i < ID_OFFSET + ID_LENGTH;
    EXPECT_EQ(record_rest_checksum(record) == base, in_id) << "byte " << i;
    record[i] ^= 1;
  }
}

TEST(UndoFileTest, EncodesTheLayoutLittleEndian) {
  std::string bytes = encode_undo_file(sample_undo());
  // "-m2", "-a" and "" with their zero bytes.
  const size_t arguments = 4 + 3 + 1;
  ASSERT_EQ(bytes.size(), UNDO_HEADER_SIZE + arguments + 3 * UNDO_ENTRY_SIZE +
                              UNDO_TRAILER_SIZE);
  EXPECT_EQ(bytes.substr(0, 8), std::string("KINUNDO\x1a", 8));
  EXPECT_EQ(bytes.substr(8, 24),
            std::string("\x02\x01\x01\x00"  // version, tools, direction
                        "\x9a\x78\x56\x34\x12\x00\x00\x00"  // INDIV2.DAT length
                        "\x03\x00\x00\x00"                  // entries
                        "\x03\x00\x00\x00"                  // arguments
                        "\x08\x00\x00\x00",                 // their bytes
                        24));
  EXPECT_EQ(bytes.substr(UNDO_HEADER_SIZE, arguments),
            std::string("-m2\0-a\0\0", arguments));
  std::string last = bytes.substr(
      UNDO_HEADER_SIZE + arguments + 2 * UNDO_ENTRY_SIZE, UNDO_ENTRY_SIZE);
  EXPECT_EQ(last, std::string("\xff\xff"
                              "x\0\0\0\0\0\0\0\0\0"
                              "\0\0\0\0\0\0\0\0\0\0"
                              "\0\0\0\0",
                              UNDO_ENTRY_SIZE));
  // The same file, byte for byte, from the same run.
  EXPECT_EQ(encode_undo_file(sample_undo()), bytes);
}

TEST(UndoFileTest, RoundTrip) {
  const UndoFile cases[] = {
      sample_undo(),
      [] {
        UndoFile u;  // a kinclear run, no arguments
        u.writer = TOOL_KINCLEAR;
        u.run_tool = TOOL_KINCLEAR;
        u.indiv_length = 184;
        u.entries = {entry(1, "1.2A", "", 42)};
        return u;
      }(),
      [] {
        UndoFile u;  // more arguments than 16 bits count
        u.run_arguments.assign(70000, "+d");
        return u;
      }(),
      UndoFile(),  // no entries at all
  };
  for (const UndoFile& c : cases) {
    UndoFile back;
    back.entries = {entry(3, "stale", "stale", 3)};
    EXPECT_EQ(decode(encode_undo_file(c), &back), nullptr);
    EXPECT_TRUE(same(back, c));
  }
}

// The files of kinundo 1.0.0 and the tools beside it: version 1, with 16
// bits for the argument count, and the reverse that kinundo left, whose
// direction byte says that old and new stand the other way round.
TEST(UndoFileTest, ReadsVersion1AndItsReversedFiles) {
  UndoFile kinundo_wrote = sample_undo();
  kinundo_wrote.writer = TOOL_KINUNDO;
  for (const UndoFile& c : {sample_undo(), kinundo_wrote}) {
    for (bool reversed : {false, true}) {
      SCOPED_TRACE(reversed ? "reversed" : "as the run wrote it");
      const std::string bytes = encode_undo_file_version1(c, reversed);
      ASSERT_EQ(bytes.size(), encode_undo_file(c).size() - 2);
      EXPECT_EQ(bytes[UNDO_VERSION_OFFSET], 1);
      EXPECT_EQ(bytes[UNDO_DIRECTION_OFFSET], reversed ? 1 : 0);
      EXPECT_EQ(bytes.substr(UNDO_ARGUMENT_COUNT_OFFSET, 6),
                std::string("\x03\x00\x08\x00\x00\x00", 6));
      UndoFile back;
      EXPECT_EQ(decode(bytes, &back), nullptr);
      EXPECT_TRUE(same(back, c));
    }
  }
}

TEST(UndoFileTest, EveryChangedByteAndEveryCutIsFound) {
  const std::string good = encode_undo_file(sample_undo());
  UndoFile undo;
  for (size_t i = 0; i < good.size(); ++i) {
    for (unsigned flip : {0x01u, 0x80u, 0xffu}) {
      std::string bad = good;
      bad[i] = static_cast<char>(bad[i] ^ flip);
      EXPECT_NE(decode(bad, &undo), nullptr) << "byte " << i;
    }
    EXPECT_NE(decode(good.substr(0, i), &undo), nullptr) << "cut at " << i;
  }
  EXPECT_NE(decode(good + '\0', &undo), nullptr);
}

TEST(UndoFileTest, NamesTheDamagedPart) {
  const std::string good = encode_undo_file(sample_undo());
  struct Case {
    const char* what;
    std::string bytes;
    const char* damage;
  };
  std::string version = good, tool = good, direction = good, count = good,
              arguments = good, order = good;
  std::string reversed = good;
  version[UNDO_VERSION_OFFSET] = 3;
  // Only kinundo 1.0.0 wrote reversed files, of version 1.
  reversed[UNDO_DIRECTION_OFFSET] = 1;
  tool[UNDO_RUN_TOOL_OFFSET] =
      TOOL_KINUNDO;  // kinundo records no run of its own
  direction[UNDO_DIRECTION_OFFSET] = 2;
  count[UNDO_ENTRY_COUNT_OFFSET] = 4;
  arguments[UNDO_ARGUMENT_COUNT_OFFSET] = 2;
  // RIN 7 of the second entry becomes 1, the RIN of the first.
  order[UNDO_HEADER_SIZE + 8 + UNDO_ENTRY_SIZE] = 1;
  const Case cases[] = {
      {"empty", "", "it is not an undo file of these tools"},
      {"another file", std::string(100, 'x'),
       "it is not an undo file of these tools"},
      {"a changed byte",
       [&] {
         std::string b = good;
         b[40] ^= 4;
         return b;
       }(),
       "its checksum does not match its contents"},
      {"another version", resealed(version),
       "it is of a version these tools do not know"},
      {"a reversed file of this version", resealed(reversed),
       "its header names no tool of these"},
      {"no such tool", resealed(tool), "its header names no tool of these"},
      {"no such direction", resealed(direction),
       "its header names no tool of these"},
      {"more entries than it holds", resealed(count),
       "its length does not match its header"},
      {"fewer arguments than it holds", resealed(arguments),
       "its arguments do not match its header"},
      {"RINs out of order", resealed(order),
       "its RINs are not in ascending order"},
  };
  for (const Case& c : cases) {
    UndoFile undo;
    const char* damage = decode(c.bytes, &undo);
    ASSERT_NE(damage, nullptr) << c.what;
    EXPECT_STREQ(damage, c.damage) << c.what;
  }
}

TEST(UndoFileTest, SavedFileReadsBackAndReplacesTheOldOne) {
  InScratchDir dir;
  UndoFile undo;
  EXPECT_EQ(read_undo_file(&undo), UNDO_MISSING);

  write_bytes(UNDO_FILE_NAME, "an older file");
  ASSERT_TRUE(save_undo_file(sample_undo()));
  EXPECT_EQ(read_bytes(UNDO_FILE_NAME), encode_undo_file(sample_undo()));
  EXPECT_EQ(read_bytes(UNDO_TEMP_NAME), "<missing>");
  ASSERT_EQ(read_undo_file(&undo), UNDO_READ);
  EXPECT_TRUE(same(undo, sample_undo()));

  std::string damaged = encode_undo_file(sample_undo());
  damaged[UNDO_HEADER_SIZE] ^= 1;
  write_bytes(UNDO_FILE_NAME, damaged);
  kintest::OutputCapture err;
  EXPECT_EQ(read_undo_file(&undo, err.stream()), UNDO_UNREADABLE);
  EXPECT_EQ(err.text(),
            "\"KINUNDO.DAT\" is damaged: its checksum does not match its "
            "contents!");

  // A later layout is no damage: the message names its version.
  std::string later = encode_undo_file(sample_undo());
  later[UNDO_VERSION_OFFSET] = 3;
  write_bytes(UNDO_FILE_NAME, resealed(later));
  kintest::OutputCapture later_err;
  EXPECT_EQ(read_undo_file(&undo, later_err.stream()), UNDO_UNREADABLE);
  EXPECT_EQ(later_err.text(),
            "\"KINUNDO.DAT\" is of version 3, which these tools cannot "
            "read!");
}

// A temporary file that cannot be made leaves the earlier undo file whole.
TEST(UndoFileTest, FailedSaveKeepsTheOldFile) {
  InScratchDir dir;
  write_bytes(UNDO_FILE_NAME, "the older file");
  ASSERT_TRUE(std::filesystem::create_directory(UNDO_TEMP_NAME));
  kintest::OutputCapture err;
  EXPECT_FALSE(save_undo_file(sample_undo(), err.stream()));
  // The temporary file is made only afresh, and the directory stands in the
  // way.
  EXPECT_EQ(err.text(), "Error #" + std::to_string(EEXIST) +
                            " trying to write \"KINUNDO.DAT\"!");
  EXPECT_EQ(read_bytes(UNDO_FILE_NAME), "the older file");
}

// What the tools echo of an ID or a switch shows on one line and cannot
// steer a terminal.
TEST(PrintableText, EscapesAllButPrintableAscii) {
  const struct {
    std::string id;
    const char* printed;
  } cases[] = {
      {"1.2A", "1.2A"},
      {"", ""},
      {"a\\b", "a\\\\b"},  // the escape's own backslash doubled
      // Control bytes, DEL and bytes above ASCII, in lower-case hex.
      {std::string("\0\x01\x1b[", 4), "\\x00\\x01\\x1b["},
      {"\x7f\x80\xff ~", "\\x7f\\x80\\xff ~"},
  };
  for (const auto& c : cases) EXPECT_EQ(printable_text(c.id), c.printed);
}

// A field is shown by its text, as the application shows it, unless that
// text reads as one it must be told from: then to its last non-zero byte.
TEST(FieldTextApart, ShowsTheBytesAfterTheZeroOnlyWhereTheTextsReadAlike) {
  auto field = [](const char* bytes, size_t n) {
    std::string f(ID_LENGTH, '\0');
    f.replace(0, n, bytes, n);
    return f;
  };
  auto bytes = [](const std::string& f) {
    return reinterpret_cast<const unsigned char*>(f.data());
  };
  const std::string one = field("1", 1);
  const std::string one_tail = field("1\0x", 3);
  const std::string two = field("2", 1);
  const struct {
    const char* what;
    std::string field;
    const std::string* a;
    const std::string* b;
    std::string shown;
  } cases[] = {
      {"another text", one_tail, &two, nullptr, "1"},
      {"the same text as a", one_tail, &one, nullptr, std::string("1\0x", 3)},
      {"the same text as b", one_tail, &two, &one, std::string("1\0x", 3)},
      {"the same bytes", one, &one, nullptr, "1"},
      {"an empty field", field("", 0), &one, &two, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(field_text_apart(bytes(c.field), bytes(*c.a),
                               c.b ? bytes(*c.b) : nullptr),
              c.shown);
  }
}

}  // namespace
}  // namespace kin
