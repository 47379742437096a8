// What each numbered individual is to the base, in the words genealogists
// use: "first cousin once removed", "half-brother", "stepmother",
// "sister-in-law". The term follows the path the numbering took to the
// individual: the generations up to the ancestor the path starts from, then
// its child and marriage steps. kinlist computes that path by running the
// numbering in memory (number_family with its Reach array), so that an ID
// cut at 10 characters still gets its term; an ID that the computation does
// not give is read back as a path instead, as --explain reads it, and named
// only where that path leads to the very individual who holds it.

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

// The word for the individual at which a path stopped being a blood
// relation, in the anchor's own sex; or "spouse of the" before the term of
// another state.
enum AnchorWord : uint8_t {
  WORD_SPOUSE,          // husband, wife: the base's (or partner's) spouse
  WORD_STEPPARENT,      // a parent's spouse who is not the other parent
  WORD_CHILD_IN_LAW,    // son-in-law, daughter-in-law
  WORD_SIBLING_IN_LAW,  // brother-in-law, sister-in-law
  WORD_STEPCHILD,       // the spouse's child who is not the base's
  WORD_HALF_SIBLING,    // a step-parent's child by a parent of the base
  WORD_STEPSIBLING,     // a step-parent's child by someone else
  WORD_SPOUSE_OF,       // the spouse of the individual of state `anchor_of`
};

// Where one individual stands on the path from the base, as far as the
// terms need it: one per individual of a computed numbering, and one per
// step of a walk along an ID. The states of one computation or one walk
// form its pool; a state may name another of its pool by index. The tree
// orders its roots by ancestor_number. Kept small: a computation holds one
// per individual of the file.
struct KinState {
  uint64_t ancestor_number = 0;  // of the ancestor the path starts from
  unsigned up = 0;               // generations from the base (or partner) to it

  // The path is the ancestor and child steps only (`blood`): a blood
  // relation of `down` generations below the ancestor; half when the first
  // step down left the base's line through another marriage.
  unsigned down = 0;

  // Otherwise `anchor_word` names the individual after the last step that
  // made the path more than a blood relation (a marriage step), and `below`
  // counts the child steps after it. `anchor_down` counts the child steps
  // of the path up to and including the anchor.
  unsigned below = 0;
  unsigned anchor_down = 0;
  uint32_t anchor_of = 0;  // for WORD_SPOUSE_OF

  // For a marriage step: whom it left, and that one's state, so that a
  // child of both partners counts as a child of the one the path came
  // through.
  uint32_t spouse_of_index = 0;
  uint16_t spouse_of = 0;

  // The marriage that the base's line descends from the ancestor through; 0
  // when the ancestor is the base or a partner.
  uint16_t line_marriage = 0;
  uint16_t rin = 0;

  // Couple mode: 0 when the path starts from the husband's side, 1 from the
  // wife's; -1 in individual mode.
  int8_t partner = -1;
  bool known = false;      // the path reaches this individual
  bool of_couple = false;  // couple mode: down through the couple's marriage
  bool blood = true;
  bool half = false;
  AnchorWord anchor_word = WORD_SPOUSE;
  Sex anchor_sex = SEX_UNKNOWN;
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
  // By RIN: the ID computed, as the store would write it; zero bytes for
  // an individual the numbering did not reach.
  std::vector<IdField> computed_ids;
  // By RIN, where given: the sex that the family's GEDCOM file gives, for
  // the individuals that no marriage of the database shows a sex of.
  std::vector<Sex> file_sexes;
};

// The ID computed for `rin`, "" where none was.
std::string computed_id(const Kinship& kinship, unsigned rin);

// Names the path of every individual that the numbering reached. `tables`
// hold the IDs that number_family gave under `options`, `reached` how it
// gave them (indexed by RIN).
// REQUIRES: links are in range (check_family_links passed).
void compute_kinship(const FamilyTables& tables, const RunOptions& options,
                     const Reach* reached, Kinship* kinship);

// How the ID `id` of RIN `rin` reads in the family.
struct IdReading {
  // That of the computed path where the computation gave `rin` this very
  // ID; else that of the path that `id` encodes, walked in the family from
  // the base, where that path leads to `rin`; else "-".
  std::string term;
  // `id` encodes a path, the computation did not give it to `rin`, and the
  // path leads to someone else (`leads_to`), or to no one (0).
  bool elsewhere = false;
  uint16_t leads_to = 0;
};
IdReading read_id(const Kinship& kinship, const FamilyTables& tables,
                  unsigned rin, const std::string& id);

// The term of read_id.
std::string kinship_term(const Kinship& kinship, const FamilyTables& tables,
                         unsigned rin, const std::string& id);

// What --explain adds to its words for an ID read so: where its path leads
// when that is not to its holder; "" otherwise.
std::string leads_elsewhere_note(const IdReading& reading);

// The term of a state of `pool`, as kinship_term gives it.
std::string term_of(const Kinship& kinship, const KinState& state,
                    const std::vector<KinState>& pool);

// The term of the computed state of `rin`.
std::string computed_term(const Kinship& kinship, unsigned rin);

// The state of the path that `id` encodes, walked in `tables` from the base
// of `kinship`, the last of *pool, which holds one state per step; known is
// false where the text encodes no path or the walk leads to no one.
KinState walk_id(const Kinship& kinship, const FamilyTables& tables,
                 const std::string& id, std::vector<KinState>* pool);

}  // namespace kin

#endif  // KINLIST_RELATION_H_
