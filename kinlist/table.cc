#include "kinlist/table.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace kin {
namespace {

void write_line(const std::string& line, FILE* out) {
  fwrite(line.data(), 1, line.size(), out);
}

void write_csv(const TableLayout& layout, size_t count, const RowSource& source,
               FILE* out) {
  std::string line;
  for (size_t c : layout.csv) {
    if (!line.empty()) line += ',';
    line += layout.columns[c].csv_name;
  }
  line += "\r\n";
  write_line(line, out);
  TableRow row;
  for (size_t i = 0; i < count; ++i) {
    row.cells.assign(layout.columns.size(), std::string());
    source(i, &row);
    line.clear();
    for (size_t place = 0; place < layout.csv.size(); ++place) {
      if (place > 0) line += ',';
      line += csv_field(row.cells[layout.csv[place]]);
    }
    line += "\r\n";
    write_line(line, out);
  }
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
        widths[c] = std::max(widths[c], row.cells[c].size());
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
    size_t pad = cell.size() < widths[c] ? widths[c] - cell.size() : 0;
    if (column.right) line->append(pad, ' ');
    *line += cell;
    if (!column.right && place + 1 < last) line->append(pad, ' ');
  }
  *line += mark;
  *line += '\n';
}

void write_aligned(const TableLayout& layout, size_t count,
                   const RowSource& source, FILE* out) {
  const std::vector<size_t> widths = aligned_widths(layout, count, source);
  std::string line;
  if (layout.titles) {
    std::vector<std::string> titles;
    for (const Column& column : layout.columns) titles.push_back(column.title);
    aligned_line(layout, widths, titles, "", &line);
    write_line(line, out);
  }
  TableRow row;
  for (size_t i = 0; i < count; ++i) {
    row.cells.assign(layout.columns.size(), std::string());
    row.mark = "";
    source(i, &row);
    aligned_line(layout, widths, row.cells, row.mark, &line);
    write_line(line, out);
  }
}

}  // namespace

void write_table(const TableLayout& layout, TableForm form, size_t count,
                 const RowSource& source, FILE* out) {
  if (form == TABLE_CSV) {
    write_csv(layout, count, source, out);
  } else {
    write_aligned(layout, count, source, out);
  }
}

std::string csv_field(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string field = "\"";
  for (char c : text) {
    if (c == '"') field += '"';
    field += c;
  }
  return field + "\"";
}

}  // namespace kin
