#include "kinlist/check.h"

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "familydb/check.h"
#include "kinlist/listing_run.h"
#include "kinlist/names.h"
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
  CHECK_NAME,
};

TableLayout check_layout(const ListOptions& options) {
  TableLayout layout;
  layout.columns = {
      {"file", ""}, {"record", ""}, {"field", ""},        {"value", ""},
      {"kind", ""}, {"fault", ""},  {"other_record", ""}, {"name", ""},
  };
  layout.csv = {CHECK_FILE, CHECK_RECORD, CHECK_FIELD,       CHECK_VALUE,
                CHECK_KIND, CHECK_FAULT,  CHECK_OTHER_RECORD};
  if (options.names) layout.csv.push_back(CHECK_NAME);
  layout.byte_order_mark = options.names;
  return layout;
}

// The names beside the findings, with --names: the name of the individual
// whose record a finding is about, and the count of those named, each once
// however many findings their record has.
struct FindingNames {
  const NameTable* names = nullptr;  // null without --names
  std::vector<bool> counted;         // by RIN
  NameCounts counts;
};

// The name column of `finding`: empty for a marriage, a header or an undo
// file, which are no individual's.
std::string finding_name(const Finding& finding, FindingNames* named) {
  if (named->names == nullptr || finding.file != FILE_INDIV ||
      finding.record == 0) {
    return std::string();
  }
  const unsigned rin = finding.record;
  if (rin < named->counted.size() && !named->counted[rin]) {
    named->counted[rin] = true;
    count_name(*named->names, rin, &named->counts);
  }
  return name_column(*named->names, rin);
}

// A CSV row per finding, in the table writer's form.
SystemResult write_finding_row(const TableLayout& layout,
                               const Finding& finding,
                               const FindingContext& context,
                               FindingNames* named, TableRow* row, FILE* out) {
  FindingFields f = finding_fields(finding, context);
  row->cells[CHECK_FILE] = std::move(f.file);
  row->cells[CHECK_RECORD] = std::move(f.record);
  row->cells[CHECK_FIELD] = std::move(f.field);
  row->cells[CHECK_VALUE] = std::move(f.value);
  row->cells[CHECK_KIND] = std::move(f.kind);
  row->cells[CHECK_FAULT] = std::move(f.fault);
  row->cells[CHECK_OTHER_RECORD] = std::move(f.other_record);
  row->cells[CHECK_NAME] = finding_name(finding, named);
  return write_csv_row(layout, *row, out);
}

}  // namespace

bool print_check(const ListOptions& options, FILE* out, CheckSummary* summary,
                 SystemResult* written) {
  *written = system_ok();
  CheckedDatabase database;
  if (!load_checked_files(&database)) return false;
  // Matched to the tables as the check read them, however damaged; a file
  // that is refused is refused before any finding is listed.
  NameTable names;
  FindingNames named;
  if (options.names) {
    if (!load_names(options.names_file, options.charset, database.tables,
                    &names)) {
      return false;
    }
    named.names = &names;
    named.counted.assign(database.tables.individual_count + 1u, false);
    print_names_source(names, names_stream(options, out));
  }
  if (options.csv) {
    const TableLayout layout = check_layout(options);
    TableRow row;
    row.cells.resize(layout.columns.size());
    *written = write_csv_header(layout, out);
    if (!check_database(
            database,
            [&](const Finding& finding, const FindingContext& context) {
              const SystemResult line = write_finding_row(
                  layout, finding, context, &named, &row, out);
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
            [&lines, &named](const Finding& finding,
                             const FindingContext& context) {
              print_finding(&lines, finding, context,
                            finding_name(finding, &named));
            },
            summary)) {
      return false;
    }
    print_check_summary(&lines, *summary);
    *written = lines.written;
  }
  if (named.names != nullptr) {
    print_names_summary(names, named.counts, names_stream(options, out));
  }
  return true;
}

}  // namespace kin
