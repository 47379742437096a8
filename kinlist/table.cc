#include "kinlist/table.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/output_mode.h"

namespace kin {
namespace {

// Writes `line`, and keeps the first failure in *first. A table goes on
// after a line that failed, as a stream goes on after a failed write, so
// that what can still be written is, and the failure is told after it.
void write_line(const std::string& line, FILE* out, SystemResult* first) {
  const SystemResult written = write_text(out, line.data(), line.size());
  if (!first->failed()) *first = written;
}

// Whether `c` is a combining mark of the blocks that the names' character
// sets give: those of Unicode's combining diacritical marks, their
// extension and supplement, those for symbols, and the half marks.
bool combining(uint32_t c) {
  return (c >= 0x300 && c <= 0x36F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
         (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) ||
         (c >= 0xFE20 && c <= 0xFE2F);
}

// Whether a CSV field must be quoted: it holds a comma, a quote or a line
// break. strcspn looks at many bytes at a time, where a search for any of
// a set of characters searches the set for every byte, and --check writes
// hundreds of thousands of rows; it stops at a zero byte, which a cell may
// hold, so the search goes on after one.
bool needs_quotes(const std::string& text) {
  const char* at = text.c_str();
  const char* end = at + text.size();
  while (at < end) {
    at += strcspn(at, ",\"\r\n");
    if (at < end && *at != '\0') return true;
    ++at;
  }
  return false;
}

// A CSV field as RFC 4180 has it, after `line`: quoted, with its quotes
// doubled, where it must be.
void append_csv_field(const std::string& text, std::string* line) {
  if (!needs_quotes(text)) {
    *line += text;
    return;
  }
  *line += '"';
  for (char c : text) {
    if (c == '"') *line += '"';
    *line += c;
  }
  *line += '"';
}

SystemResult write_csv(const TableLayout& layout, size_t count,
                       const RowSource& source, FILE* out) {
  SystemResult written = write_csv_header(layout, out);
  TableRow row;
  for (size_t i = 0; i < count; ++i) {
    row.cells.assign(layout.columns.size(), std::string());
    source(i, &row);
    const SystemResult line = write_csv_row(layout, row, out);
    if (!written.failed()) written = line;
  }
  return written;
}

// The width of each column of the aligned form, by the column's place in
// the layout. A fit column's cells are measured only where one of them can
// stand before another cell, which is where its width shows.
std::vector<size_t> aligned_widths(const TableLayout& layout, size_t count,
                                   const RowSource& source) {
  std::vector<size_t> widths(layout.columns.size(), 0);
  bool measure = false;
  for (size_t place = 0; place < layout.aligned.size(); ++place) {
    const Column& column = layout.columns[layout.aligned[place]];
    size_t& width = widths[layout.aligned[place]];
    width = column.width;
    if (column.fit && layout.titles) {
      width = std::max(width, std::strlen(column.title));
    }
    measure = measure || (column.fit && place + 1 < layout.aligned.size());
  }
  if (!measure) return widths;
  TableRow row;
  row.measuring = true;
  for (size_t i = 0; i < count; ++i) {
    row.cells.assign(layout.columns.size(), std::string());
    source(i, &row);
    for (size_t c : layout.aligned) {
      if (layout.columns[c].fit) {
        widths[c] = std::max(widths[c], display_width(row.cells[c]));
      }
    }
  }
  return widths;
}

// One aligned line of `cells`, by the layout's places: two blanks between
// cells, each padded to its width but the last.
void aligned_line(const TableLayout& layout, const std::vector<size_t>& widths,
                  const std::vector<std::string>& cells, const char* mark,
                  std::string* line) {
  line->clear();
  size_t last = layout.aligned.size();
  while (last > 0) {
    size_t c = layout.aligned[last - 1];
    if (!layout.columns[c].omit_empty || !cells[c].empty()) break;
    --last;
  }
  bool first = true;
  for (size_t place = 0; place < last; ++place) {
    size_t c = layout.aligned[place];
    const Column& column = layout.columns[c];
    const std::string& cell = cells[c];
    if (column.omit_empty && cell.empty()) continue;
    if (!first) *line += "  ";
    first = false;
    const size_t width = display_width(cell);
    size_t pad = width < widths[c] ? widths[c] - width : 0;
    if (column.right) line->append(pad, ' ');
    *line += cell;
    if (!column.right && place + 1 < last) line->append(pad, ' ');
  }
  *line += mark;
  *line += '\n';
}

SystemResult write_aligned(const TableLayout& layout, size_t count,
                           const RowSource& source, FILE* out) {
  const std::vector<size_t> widths = aligned_widths(layout, count, source);
  std::string line;
  SystemResult written = system_ok();
  if (layout.titles) {
    std::vector<std::string> titles;
    for (const Column& column : layout.columns) titles.push_back(column.title);
    aligned_line(layout, widths, titles, "", &line);
    write_line(line, out, &written);
  }
  TableRow row;
  for (size_t i = 0; i < count; ++i) {
    row.cells.assign(layout.columns.size(), std::string());
    row.mark = "";
    source(i, &row);
    aligned_line(layout, widths, row.cells, row.mark, &line);
    write_line(line, out, &written);
  }
  return written;
}

}  // namespace

SystemResult write_table(const TableLayout& layout, TableForm form,
                         size_t count, const RowSource& source, FILE* out) {
  if (form == TABLE_CSV) return write_csv(layout, count, source, out);
  return write_aligned(layout, count, source, out);
}

size_t display_width(const std::string& text) {
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    size_t length = lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + length > text.size()) length = text.size() - i;
    uint32_t c = length == 1 ? lead : lead & (0x7Fu >> length);
    for (size_t k = 1; k < length; ++k) {
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    }
    if (!combining(c)) ++width;
    i += length;
  }
  return width;
}

SystemResult write_csv_header(const TableLayout& layout, FILE* out) {
  std::string line = layout.byte_order_mark ? "\xEF\xBB\xBF" : "";
  for (size_t place = 0; place < layout.csv.size(); ++place) {
    if (place > 0) line += ',';
    line += layout.columns[layout.csv[place]].csv_name;
  }
  line += "\r\n";
  SystemResult written = system_ok();
  write_line(line, out, &written);
  return written;
}

void add_option_columns(const ListOptions& options, OptionColumns columns,
                        TableLayout* layout) {
  if (options.names) {
    layout->aligned.insert(layout->aligned.begin() + 1, columns.name);
  }
  if (options.relation) {
    layout->csv.push_back(columns.relationship);
    layout->aligned.push_back(columns.relationship);
  }
  if (options.names) layout->csv.push_back(columns.name);
  if (options.explain) layout->aligned.push_back(columns.explanation);
  layout->byte_order_mark = options.names;
}

SystemResult write_csv_row(const TableLayout& layout, const TableRow& row,
                           FILE* out) {
  std::string line;
  line.reserve(256);
  for (size_t place = 0; place < layout.csv.size(); ++place) {
    if (place > 0) line += ',';
    append_csv_field(row.cells[layout.csv[place]], &line);
  }
  line += "\r\n";
  SystemResult written = system_ok();
  write_line(line, out, &written);
  return written;
}

}  // namespace kin
