// What each numbered individual is to the base, in the words genealogists
// use: "first cousin once removed", "half-brother", "stepmother",
// "sister-in-law". The term follows the path the numbering took to the
// individual: the generations up to the ancestor the path starts from, then
// its child and marriage steps. kinlist computes that path by running the
// numbering in memory (number_family with its Reach array), so that an ID
// cut at 10 characters still gets its term; an ID that the computation does
// not give is read back as a path instead, as --explain reads it.

#ifndef KINLIST_RELATION_H_
#define KINLIST_RELATION_H_

#include <cstdint>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "kinlist/explain.h"
#include "numbering/numbering.h"
#include "numbering/switches.h"

namespace kin {

enum Sex : uint8_t { SEX_UNKNOWN, SEX_MALE, SEX_FEMALE };

// Where one individual stands on the path from the base, as far as the
// terms need it: one per individual of a computed numbering, and one per
// step of a walk along an ID. The tree orders its roots by ancestor_number.
struct KinState {
  bool known = false;  // the path reaches this individual
  // Couple mode: 0 when the path starts from the husband's side, 1 from the
  // wife's; -1 in individual mode.
  int partner = -1;
  uint64_t ancestor_number = 0;  // of the ancestor the path starts from
  unsigned up = 0;               // generations from the base (or partner) to it
  // The marriage that the base's line descends from the ancestor through; 0
  // when the ancestor is the base or a partner.
  uint16_t line_marriage = 0;
  // Couple mode: the path goes down through the base couple's marriage.
  bool of_couple = false;

  // The path is the ancestor and child steps only: a blood relation of
  // `down` generations below the ancestor; half when the first step down
  // left the base's line through another marriage.
  bool blood = true;
  unsigned down = 0;
  bool half = false;

  // Otherwise: `anchor` names the individual after the last step that made
  // the path more than a blood relation (a marriage step), and `below`
  // counts the child steps after it.
  std::string anchor;
  unsigned below = 0;
  // What the anchor is, where the next step can still have a name of its
  // own.
  enum AnchorKind : uint8_t {
    ANCHOR_OTHER,
    ANCHOR_SPOUSE,      // the base's (or partner's) spouse
    ANCHOR_STEPPARENT,  // a parent's spouse who is not the other parent
  } anchor_kind = ANCHOR_OTHER;
  // The child steps of the path up to and including the anchor; `below`
  // adds those after it.
  unsigned anchor_down = 0;
  // For a marriage step: whom it left, so that a child of both partners
  // counts as a child of the one the path came through.
  uint16_t spouse_of = 0;
  uint32_t spouse_of_index = 0;

  uint16_t rin = 0;
  Sex sex = SEX_UNKNOWN;
};

// The generations down that a state's term speaks of: the child steps from
// the ancestor, marriage steps left out. The generations up are `up`.
unsigned generations_down(const KinState& state);

// The terms of one computed numbering.
struct Kinship {
  RunOptions options;
  IdScheme scheme;
  bool computed = false;         // false when the base was not in the tables
  std::vector<KinState> states;  // by RIN
  std::vector<std::string> computed_ids;  // by RIN: the ID computed, or ""
};

// Names the path of every individual that the numbering reached. `tables`
// hold the IDs that number_family gave under `options`, `reached` how it
// gave them (indexed by RIN).
// REQUIRES: links are in range (check_family_links passed).
void compute_kinship(const FamilyTables& tables, const RunOptions& options,
                     const Reach* reached, Kinship* kinship);

// The term of RIN `rin` holding `id`: that of the computed path where the
// computation gave `rin` this very ID; else that of the path that `id`
// encodes, walked in the family from the base; "-" where `id` encodes no
// path, and the path words of --explain where it leads to no one.
std::string kinship_term(const Kinship& kinship, const FamilyTables& tables,
                         unsigned rin, const std::string& id);

// The term of a state, as kinship_term gives it.
std::string term_of(const Kinship& kinship, const KinState& state);

// The state of the path that `id` encodes, walked in `tables` from the base
// of `kinship`; known is false where the text encodes no path or the walk
// leads to no one.
KinState walk_id(const Kinship& kinship, const FamilyTables& tables,
                 const std::string& id);

}  // namespace kin

#endif  // KINLIST_RELATION_H_
