// The one writer of kinlist's tables. A view describes its columns once and
// hands over its rows one at a time; the table comes out either aligned, for
// reading on a console, or as CSV (RFC 4180) for a spreadsheet. The two forms
// may order the columns differently: a CSV column keeps its place once
// published, so new columns go last there, while the aligned form puts each
// where it reads best.

#ifndef KINLIST_TABLE_H_
#define KINLIST_TABLE_H_

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kinlist/options.h"
#include "platform/system_result.h"

namespace kin {

struct Column {
  const char* csv_name;  // its name in the CSV header line
  const char* title;     // its text in the aligned header line, if any
  // Aligned: a cell is padded with blanks to `width` unless it ends its
  // line, so that no line ends in blanks; a longer cell pushes the rest of
  // its own line on, not the column. With `fit` the width is that of the
  // column's widest cell (or title) where that is wider.
  size_t width = 0;
  bool fit = false;
  bool right = false;  // aligned: padded on the left instead
  // Aligned: an empty cell adds nothing to its line, not even the blanks
  // before it.
  bool omit_empty = false;
};

// The columns that a view may show, and which of them each form shows, in
// its order, by their places in `columns`.
struct TableLayout {
  std::vector<Column> columns;
  std::vector<size_t> csv;
  std::vector<size_t> aligned;
  bool titles = false;  // the aligned form starts with a header line
  // CSV begins with UTF-8's byte-order mark, by which spreadsheet programs
  // on Windows know that its names are UTF-8 and not their code page.
  bool byte_order_mark = false;
};

// One row: a cell per column of the layout, by its place in `columns`.
// `mark` follows the last cell of the aligned line, after its own blanks.
struct TableRow {
  std::vector<std::string> cells;
  const char* mark = "";
  // Only the cells of fit columns are read: a cell that is dear to make
  // and in no fit column may be left empty.
  bool measuring = false;
};

enum TableForm { TABLE_ALIGNED, TABLE_CSV };

// Fills in row `index`. Called once per row, and once more before that for
// every row where a column's width depends on its cells, so that no row is
// kept in memory meanwhile.
using RowSource = std::function<void(size_t index, TableRow* row)>;

// Writes the header line and rows 0 to count - 1 on `out`, each line as
// text that may hold names (write_text); returns the failure of the first
// line that was not written, after the rest. CSV ends every line in CR LF, on
// every platform: `out` must pass bytes unchanged (set_binary_output); the
// aligned form ends them in a line break. Cells are aligned by the
// characters of their UTF-8, not its bytes.
SystemResult write_table(const TableLayout& layout, TableForm form,
                         size_t count, const RowSource& source, FILE* out);

// The columns that `text`, UTF-8, takes on a console: one per character,
// none for a combining mark, which stands over the character before it.
size_t display_width(const std::string& text);

// The CSV form row by row, for a view whose rows are written as they are
// found and never kept: the header line, then each row's line, as
// write_table writes them, a field quoted as RFC 4180 has it (with its
// quotes doubled) where it holds a comma, a quote or a line break; each
// returns the failure of its line.
SystemResult write_csv_header(const TableLayout& layout, FILE* out);
SystemResult write_csv_row(const TableLayout& layout, const TableRow& row,
                           FILE* out);

// The columns that kinlist's options add to a listing of IDs, in the places
// every such view gives them, so that the views agree: in the aligned form
// the name after the RIN, the relationship after the view's own columns
// and the explanation last; in CSV the relationship and then the name after
// all the others, so that every column keeps its place (CSV has the
// explanation among its own). With the names, the byte-order mark.
// REQUIRES: `layout->aligned` holds the RIN first, then the view's own.
struct OptionColumns {
  size_t relationship, name, explanation;  // places in layout->columns
};
void add_option_columns(const ListOptions& options, OptionColumns columns,
                        TableLayout* layout);

}  // namespace kin

#endif  // KINLIST_TABLE_H_
