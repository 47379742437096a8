// Reading an ID back: which path from the base it stands for, in words, and
// where it falls in genealogical order. kinmark forms every ID from an
// ancestor number (or the base's 1, or a partner's 2 or 3) and then one
// character per step down: a marriage letter for a spouse, a child symbol
// for a child.

#ifndef KINLIST_EXPLAIN_H_
#define KINLIST_EXPLAIN_H_

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/layout.h"

namespace kin {

// The 10 bytes of an ID field, as INDIV2.DAT holds them.
using IdField = std::array<unsigned char, ID_LENGTH>;

// The text of an ID field: its bytes before the first zero byte, at most 10.
std::string field_text(const unsigned char* field);

// The switches of the kinmark run that decide how its IDs read.
struct IdScheme {
  bool ancestors_numbered = true;  // off after -a: no ".", no ancestor numbers
  bool base_is_couple = false;     // after -m#: the partners are 2 and 3
};

// Spouses sort before children, so that a person's marriages are listed with
// them and their children after.
enum DescentKind : uint8_t { DESCENT_SPOUSE = 0, DESCENT_CHILD = 1 };

struct DescentStep {
  DescentKind kind;
  unsigned number;  // the marriage (1 is A) or the child's position
};

struct IdPath {
  // The ancestor number; after -a the base's 1 or a partner's 2 or 3.
  uint64_t ancestor_number = 0;
  std::vector<DescentStep> steps;
  // The ID ends in the separator: its next step fell beyond 10 characters.
  bool ends_cut = false;
};

// Reads `id` (its bytes, at most 10) as a kinmark run under `scheme` forms
// it. Returns false, leaving `path` unspecified, for an ID that no such run
// gives: typed by hand, or made under another scheme.
bool parse_id(const IdScheme& scheme, const std::string& id, IdPath* path);

// The path of `id` from the base in words, one step per character, such as
// "base > child 2 > spouse (marriage A)" or "father > child 3"; "-" for an ID
// that parse_id refuses. An ID of 10 characters that more than one
// individual holds (`shared`), or that ends in the separator, was probably
// cut short, and says so after its path.
std::string explain_id(const IdScheme& scheme, const std::string& id,
                       bool shared);

// Genealogical order: by ancestor number, then step by step, a spouse before
// a child, a lower marriage or position first, and a person before those
// below them. IDs that parse_id refuses come last, in byte order. Returns
// true when `a` sorts before `b`.
bool id_order_before(const IdScheme& scheme, const std::string& a,
                     const std::string& b);

// An ID's place in genealogical order, read once, so that a sort compares
// keys and does not read both IDs again at every comparison.
struct IdOrderKey {
  // The ancestor number in two halves, so that a key packs without gaps.
  uint32_t ancestor_high = 0;
  uint32_t ancestor_low = 0;
  // Two bytes per step, its kind and then its number, so that comparing
  // the bytes compares the steps in order, and a path before those that
  // go on below it. An ID has room for 9 steps at most.
  unsigned char steps[2 * (ID_LENGTH - 1)] = {};
  unsigned char step_count = 0;
  // Equal paths, and IDs typed by hand, go by their bytes.
  unsigned char length = 0;
  unsigned char bytes[ID_LENGTH] = {};
  bool explained = false;  // parse_id takes it; those that it refuses last
};
IdOrderKey id_order_key(const IdScheme& scheme, const std::string& id);
bool key_before(const IdOrderKey& a, const IdOrderKey& b);

// Sorts `items` into the genealogical order of the IDs that `id_of` gives
// them, each read once; items with equal IDs keep their order.
template <typename Item, typename IdOf>
void sort_by_id(const IdScheme& scheme, IdOf id_of, std::vector<Item>* items) {
  struct Keyed {
    IdOrderKey key;
    uint32_t at;
  };
  std::vector<Keyed> keyed(items->size());
  for (size_t i = 0; i < items->size(); ++i) {
    keyed[i] = {id_order_key(scheme, id_of((*items)[i])),
                static_cast<uint32_t>(i)};
  }
  // The place as the last key makes the sort stable without the buffer
  // that std::stable_sort would take beside the keys.
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (key_before(a.key, b.key)) return true;
    return !key_before(b.key, a.key) && a.at < b.at;
  });
  std::vector<Item> sorted(items->size());
  for (size_t i = 0; i < keyed.size(); ++i) sorted[i] = (*items)[keyed[i].at];
  items->swap(sorted);
}

}  // namespace kin

#endif  // KINLIST_EXPLAIN_H_
