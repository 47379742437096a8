#include "kinlist/check.h"

#include <cstdio>
#include <string>
#include <utility>

#include "familydb/check.h"
#include "kinlist/listing_run.h"
#include "kinlist/table.h"

namespace kin {
namespace {

// The columns, in CSV's order.
enum CheckColumn : size_t {
  CHECK_FILE,
  CHECK_RECORD,
  CHECK_FIELD,
  CHECK_VALUE,
  CHECK_KIND,
  CHECK_FAULT,
  CHECK_OTHER_RECORD,
};

TableLayout check_layout() {
  TableLayout layout;
  layout.columns = {
      {"file", ""}, {"record", ""}, {"field", ""},        {"value", ""},
      {"kind", ""}, {"fault", ""},  {"other_record", ""},
  };
  layout.csv = {CHECK_FILE, CHECK_RECORD, CHECK_FIELD,       CHECK_VALUE,
                CHECK_KIND, CHECK_FAULT,  CHECK_OTHER_RECORD};
  return layout;
}

// A CSV row per finding, in the table writer's form.
SystemResult write_finding_row(const TableLayout& layout,
                               const Finding& finding,
                               const FindingContext& context, TableRow* row,
                               FILE* out) {
  FindingFields f = finding_fields(finding, context);
  row->cells[CHECK_FILE] = std::move(f.file);
  row->cells[CHECK_RECORD] = std::move(f.record);
  row->cells[CHECK_FIELD] = std::move(f.field);
  row->cells[CHECK_VALUE] = std::move(f.value);
  row->cells[CHECK_KIND] = std::move(f.kind);
  row->cells[CHECK_FAULT] = std::move(f.fault);
  row->cells[CHECK_OTHER_RECORD] = std::move(f.other_record);
  return write_csv_row(layout, *row, out);
}

}  // namespace

bool print_check(const ListOptions& options, FILE* out, CheckSummary* summary,
                 SystemResult* written) {
  *written = system_ok();
  CheckedDatabase database;
  if (!load_checked_files(&database)) return false;
  if (options.csv) {
    const TableLayout layout = check_layout();
    TableRow row;
    row.cells.resize(layout.columns.size());
    *written = write_csv_header(layout, out);
    if (!check_database(
            database,
            [&](const Finding& finding, const FindingContext& context) {
              const SystemResult line =
                  write_finding_row(layout, finding, context, &row, out);
              if (!written->failed()) *written = line;
            },
            summary)) {
      return false;
    }
  } else {
    FindingLines lines;
    lines.out = out;
    if (!check_database(
            database,
            [&lines](const Finding& finding, const FindingContext& context) {
              print_finding(&lines, finding, context);
            },
            summary)) {
      return false;
    }
    print_check_summary(&lines, *summary);
  }
  return true;
}

}  // namespace kin
