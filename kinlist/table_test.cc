#include "kinlist/table.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/test_streams.h"

namespace kin {
namespace {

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
