#include "kinlist/explain.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "numbering/id_symbols.h"

namespace kin {
namespace {

// What one character after the ancestor number stands for; number 0 means
// that the numbering never puts it there.
struct SymbolMeaning {
  DescentKind kind = DESCENT_CHILD;
  unsigned number = 0;
};

// The meanings of all 256 codes, read back from the numbering's own symbols.
// From "a" on a code is both a child's symbol (the 10th child on) and a
// marriage letter (the 33rd marriage on); the child is far the likelier, so
// the child's meaning is taken.
const std::array<SymbolMeaning, 256>& symbol_meanings() {
  static const std::array<SymbolMeaning, 256> meanings = [] {
    std::array<SymbolMeaning, 256> table{};
    for (uint64_t k = 1; k <= LAST_MARRIAGE_LETTER; ++k) {
      table[marriage_letter(k)] = {DESCENT_SPOUSE, static_cast<unsigned>(k)};
    }
    for (uint64_t v = 1; v <= LAST_CHILD_POSITION; ++v) {
      table[child_symbol(v)] = {DESCENT_CHILD, static_cast<unsigned>(v)};
    }
    return table;
  }();
  return meanings;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

// Reads the characters of `id` from `start` on as steps down.
bool parse_steps(const std::string& id, size_t start, IdPath* path) {
  for (size_t i = start; i < id.size(); ++i) {
    SymbolMeaning m = symbol_meanings()[static_cast<unsigned char>(id[i])];
    if (m.number == 0) return false;
    path->steps.push_back({m.kind, m.number});
  }
  return true;
}

// The ancestor part of a path: "base", or one step per generation from the
// binary digits of the number after its leading 1 (0 father, 1 mother). From
// a base couple the first digit chooses the husband or the wife.
std::string ancestor_words(const IdScheme& scheme, uint64_t number) {
  int top = 63;
  while (top > 0 && (number >> top) == 0) --top;
  std::string words;
  for (int bit = top - 1; bit >= 0; --bit) {
    bool mother = ((number >> bit) & 1) != 0;
    if (!words.empty()) words += " > ";
    if (scheme.base_is_couple && bit == top - 1) {
      words += mother ? "wife" : "husband";
    } else {
      words += mother ? "mother" : "father";
    }
  }
  return words.empty() ? "base" : words;
}

}  // namespace

std::string field_text(const unsigned char* field) {
  return std::string(reinterpret_cast<const char*>(field), id_length(field));
}

bool parse_id(const IdScheme& scheme, const std::string& id, IdPath* path) {
  *path = IdPath();
  if (id.empty() || id.size() > ID_LENGTH) return false;
  const uint64_t lowest = scheme.base_is_couple ? 2 : 1;
  if (!scheme.ancestors_numbered) {
    // Every ID extends the base's 1, or a partner's 2 or 3, and holds no
    // separator.
    unsigned char first = static_cast<unsigned char>(id[0]);
    uint64_t highest = scheme.base_is_couple ? 3 : 1;
    if (first < '0' + lowest || first > '0' + highest) return false;
    path->ancestor_number = first - '0';
    return parse_steps(id, 1, path);
  }
  // An ancestor number, without leading zeros, and then the separator and
  // the steps; ten digits fill the field and leave no room for either.
  size_t digits = 0;
  uint64_t number = 0;
  while (digits < id.size() &&
         is_digit(static_cast<unsigned char>(id[digits]))) {
    number = number * 10 + static_cast<unsigned>(id[digits] - '0');
    ++digits;
  }
  if (digits == 0 || id[0] == '0' || number < lowest) return false;
  path->ancestor_number = number;
  if (digits == id.size()) return true;
  if (id[digits] != ID_SEPARATOR) return false;
  if (digits + 1 == id.size()) {
    // Only a cut can end an ID at its separator.
    path->ends_cut = id.size() == ID_LENGTH;
    return path->ends_cut;
  }
  return parse_steps(id, digits + 1, path);
}

std::string explain_id(const IdScheme& scheme, const std::string& id,
                       bool shared) {
  IdPath path;
  if (!parse_id(scheme, id, &path)) return "-";
  std::string words = ancestor_words(scheme, path.ancestor_number);
  for (const DescentStep& step : path.steps) {
    words += " > ";
    if (step.kind == DESCENT_SPOUSE) {
      words += "spouse (marriage ";
      words += static_cast<char>(marriage_letter(step.number));
      words += ")";
    } else {
      words += "child " + std::to_string(step.number);
    }
  }
  if (id.size() == ID_LENGTH && (shared || path.ends_cut)) {
    words += " (cut at 10 characters)";
  }
  return words;
}

bool id_order_before(const IdScheme& scheme, const std::string& a,
                     const std::string& b) {
  return key_before(id_order_key(scheme, a), id_order_key(scheme, b));
}

IdOrderKey id_order_key(const IdScheme& scheme, const std::string& id) {
  IdOrderKey key;
  IdPath path;
  key.explained = parse_id(scheme, id, &path);
  if (key.explained) {
    key.ancestor_high = static_cast<uint32_t>(path.ancestor_number >> 32);
    key.ancestor_low = static_cast<uint32_t>(path.ancestor_number);
    // parse_id takes at most 10 characters, so at most 9 steps, and every
    // step number has a symbol of one byte.
    unsigned char* at = key.steps;
    for (const DescentStep& step : path.steps) {
      *at++ = static_cast<unsigned char>(step.kind);
      *at++ = static_cast<unsigned char>(step.number);
    }
    key.step_count = static_cast<unsigned char>(path.steps.size());
  }
  key.length =
      static_cast<unsigned char>(std::min<size_t>(id.size(), ID_LENGTH));
  std::memcpy(key.bytes, id.data(), key.length);
  return key;
}

namespace {

// Byte strings in the order of std::string, which compares unsigned values
// and puts a text before those that it begins.
int compare_bytes(const unsigned char* a, size_t a_length,
                  const unsigned char* b, size_t b_length) {
  int order = std::memcmp(a, b, std::min(a_length, b_length));
  if (order != 0) return order;
  return a_length < b_length ? -1 : a_length > b_length ? 1 : 0;
}

}  // namespace

bool key_before(const IdOrderKey& a, const IdOrderKey& b) {
  if (a.explained != b.explained) return a.explained;
  if (a.explained) {
    if (a.ancestor_high != b.ancestor_high) {
      return a.ancestor_high < b.ancestor_high;
    }
    if (a.ancestor_low != b.ancestor_low) {
      return a.ancestor_low < b.ancestor_low;
    }
    int steps = compare_bytes(a.steps, size_t{2} * a.step_count, b.steps,
                              size_t{2} * b.step_count);
    if (steps != 0) return steps < 0;
  }
  // Equal paths (an ID and the same ID cut at its separator), and IDs typed
  // by hand, by their bytes.
  return compare_bytes(a.bytes, a.length, b.bytes, b.length) < 0;
}

}  // namespace kin
