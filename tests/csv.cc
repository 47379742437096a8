/*
 * Splits CSV text into records in one pass, carrying the open field and record along.
 */
#include "tests/csv.h"

namespace kintest {

bool parse_csv(const std::string& text,
               std::vector<std::vector<std::string>>* records) {
  records->clear();
  std::vector<std::string> record;
  std::string field;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      for (++i; i < text.size(); ++i) {
        // The doubled quote is tested before the single one, which would otherwise end the field
        // early: "a""b" gives a"b.
        if (text[i] == '"' && i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else if (text[i] == '"') {
          ++i;
          break;
        } else {
          field += text[i];
        }
      }
    } else if (text[i] == ',') {
      record.push_back(field);
      field.clear();
      ++i;
    } else if (text.compare(i, 2, "\r\n") == 0) {
      record.push_back(field);
      records->push_back(record);
      record.clear();
      field.clear();
      i += 2;
    } else {
      field += text[i++];
    }
  }
  // After "a,b" without CR LF, `record` still holds a and `field` b, hence false.
  return record.empty() && field.empty();
}

}  // namespace kintest
