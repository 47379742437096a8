#include "kinlist/table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_streams.h"

namespace kin {
namespace {

// A name takes one column per character on a console, whatever its bytes,
// and a combining mark none: ANSEL's marks stay combining where Unicode has
// no letter that holds them.
TEST(DisplayWidth, CountsCharactersNotBytes) {
  const struct {
    std::string text;
    size_t width;
  } cases[] = {
      {"", 0},
      {"Weber", 5},
      {"Gro\xC3\x9F", 4},                 // sharp s, two bytes
      {"Dvo\xC5\x99\xC3\xA1k", 6},        // r and a with marks, composed
      {"Z\xCC\x86", 1},                   // Z and a combining breve
      {"t\xEF\xB8\xA0s\xEF\xB8\xA1", 2},  // the two halves of a ligature
      {"\xF0\x9D\x84\x9E", 1},            // four bytes
      {"\xEF\xBF\xBD?", 2},               // the replacement character
  };
  for (const auto& c : cases) {
    EXPECT_EQ(display_width(c.text), c.width) << c.text;
  }
}

// The aligned form pads a cell by its characters, so that the columns after
// an accented name stay in line; CSV starts with the byte-order mark only
// where the layout asks for it.
TEST(WriteTable, AlignsByCharactersAndMarksCsvOnRequest) {
  TableLayout layout;
  layout.columns = {{"name", "", 0, true, false, false},
                    {"id", "", 0, false, false, false}};
  layout.csv = {0, 1};
  layout.aligned = {0, 1};
  const std::vector<std::vector<std::string>> rows = {
      {"Gro\xC3\x9F", "1"}, {"Z\xCC\x86uk", "2"}, {"Weber", "3"}};
  const RowSource source = [&rows](size_t i, TableRow* row) {
    row->cells = rows[i];
  };
  kintest::OutputCapture aligned;
  EXPECT_FALSE(
      write_table(layout, TABLE_ALIGNED, rows.size(), source, aligned.stream())
          .failed());
  EXPECT_EQ(aligned.text(),
            "Gro\xC3\x9F   1\n"
            "Z\xCC\x86uk    2\n"
            "Weber  3\n");
  for (bool mark : {false, true}) {
    layout.byte_order_mark = mark;
    kintest::OutputCapture csv;
    EXPECT_FALSE(
        write_table(layout, TABLE_CSV, rows.size(), source, csv.stream())
            .failed());
    EXPECT_EQ(csv.text(), std::string(mark ? "\xEF\xBB\xBF" : "") +
                              "name,id\r\nGro\xC3\x9F,1\r\nZ\xCC\x86uk,2\r\n"
                              "Weber,3\r\n");
  }
}

// A field is quoted exactly where RFC 4180 needs it, wherever in the field
// the byte that needs it stands, a zero byte before it included.
TEST(CsvRow, QuotesWhereAFieldNeedsIt) {
  const struct {
    std::string cell;
    std::string field;
  } cases[] = {
      {"", ""},
      {"plain text", "plain text"},
      {"a,b", "\"a,b\""},
      {"say \"hi\"", "\"say \"\"hi\"\"\""},
      {"\"", "\"\"\"\""},
      {"line\rbreak", "\"line\rbreak\""},
      {"line\nbreak", "\"line\nbreak\""},
      {std::string("\0a", 2), std::string("\0a", 2)},
      {std::string("a\0,b", 4), std::string("\"a\0,b\"", 6)},
  };
  TableLayout layout;
  layout.columns = {{"first", ""}, {"second", ""}};
  layout.csv = {1, 0};
  for (const auto& c : cases) {
    kintest::OutputCapture out;
    TableRow row;
    row.cells = {"x", c.cell};
    write_csv_row(layout, row, out.stream());
    EXPECT_EQ(out.text(), c.field + ",x\r\n") << c.field;
  }
  kintest::OutputCapture out;
  write_csv_header(layout, out.stream());
  EXPECT_EQ(out.text(), "second,first\r\n");
}

}  // namespace
}  // namespace kin
