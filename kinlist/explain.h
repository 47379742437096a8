// Reading an ID back: which path from the base it stands for, in words, and
// where it falls in genealogical order. kinmark forms every ID from an
// ancestor number (or the base's 1, or a partner's 2 or 3) and then one
// character per step down: a marriage letter for a spouse, a child symbol
// for a child.

#ifndef KINLIST_EXPLAIN_H_
#define KINLIST_EXPLAIN_H_

#include <cstdint>
#include <string>
#include <vector>

namespace kin {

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

// The ID as printable text: bytes outside printable ASCII, and the
// backslash that introduces an escape, are written as \xNN or \\.
std::string printable_id(const std::string& id);

// Genealogical order: by ancestor number, then step by step, a spouse before
// a child, a lower marriage or position first, and a person before those
// below them. IDs that parse_id refuses come last, in byte order. Returns
// true when `a` sorts before `b`.
bool id_order_before(const IdScheme& scheme, const std::string& a,
                     const std::string& b);

}  // namespace kin

#endif  // KINLIST_EXPLAIN_H_
