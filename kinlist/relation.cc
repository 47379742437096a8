#include "kinlist/relation.h"

#include <cstdint>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "numbering/id_symbols.h"

namespace kin {
namespace {

constexpr uint32_t NO_INDEX = UINT32_MAX;

int top_bit(uint64_t number) {
  int top = 63;
  while (top > 0 && (number >> top) == 0) --top;
  return top;
}

// "2nd", "3rd", "11th", "21st".
std::string ordinal(unsigned n) {
  const char* suffix = "th";
  if (n % 100 < 11 || n % 100 > 13) {
    if (n % 10 == 1) suffix = "st";
    if (n % 10 == 2) suffix = "nd";
    if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

const char* by_sex(Sex sex, const char* male, const char* female,
                   const char* neutral) {
  return sex == SEX_MALE ? male : sex == SEX_FEMALE ? female : neutral;
}

// The generations beyond the first two of a direct line: "" for 1, "grand"
// for 2, "great-grand" for 3, "2nd great-grand" for 4.
std::string line_prefix(unsigned generations) {
  if (generations <= 1) return "";
  if (generations == 2) return "grand";
  if (generations == 3) return "great-grand";
  return ordinal(generations - 2) + " great-grand";
}

std::string ancestor_term(unsigned up, Sex sex) {
  return line_prefix(up) + by_sex(sex, "father", "mother", "parent");
}

std::string descendant_term(unsigned down, Sex sex) {
  return line_prefix(down) + by_sex(sex, "son", "daughter", "child");
}

// A word of either sex; where the sex is not known, both, as "aunt or
// uncle" and "nephew or niece" have it.
std::string either(Sex sex, const std::string& male, const std::string& female,
                   bool female_first) {
  if (sex == SEX_MALE) return male;
  if (sex == SEX_FEMALE) return female;
  return female_first ? female + " or " + male : male + " or " + female;
}

std::string cousin_words(unsigned degree) {
  static const char* const kWords[] = {"",       "first", "second", "third",
                                       "fourth", "fifth", "sixth",  "seventh",
                                       "eighth", "ninth", "tenth"};
  return degree <= 10 ? kWords[degree] : ordinal(degree);
}

std::string removed_words(unsigned times) {
  if (times == 0) return "";
  if (times == 1) return " once removed";
  if (times == 2) return " twice removed";
  return " " + std::to_string(times) + " times removed";
}

// A blood relation by its generations: `up` from the base to the common
// ancestor and `down` from there.
std::string blood_term(unsigned up, unsigned down, bool half, Sex sex) {
  if (down == 0) return ancestor_term(up, sex);
  if (up == 0) return descendant_term(down, sex);
  const std::string h = half ? "half-" : "";
  if (up == 1 && down == 1) {
    return h + by_sex(sex, "brother", "sister", "sibling");
  }
  if (down == 1) {
    std::string p = h + (up == 2   ? ""
                         : up == 3 ? "great-"
                                   : ordinal(up - 2) + " great-");
    return either(sex, p + "uncle", p + "aunt", true);
  }
  if (up == 1) {
    std::string p = h + (down == 2   ? ""
                         : down == 3 ? "grand"
                                     : line_prefix(down - 1));
    return either(sex, p + "nephew", p + "niece", false);
  }
  unsigned nearer = up < down ? up : down;
  unsigned further = up < down ? down : up;
  return (half ? "half " : "") + cousin_words(nearer - 1) + " cousin" +
         removed_words(further - nearer);
}

// The sex that a marriage of the database shows, else the one that the
// family's GEDCOM file gives where its record agrees with the database.
Sex known_sex(const Kinship& kinship, const FamilyTables& tables,
              uint16_t rin) {
  if (tables.individuals[rin].first_marriage == 0) {
    return rin < kinship.file_sexes.size() ? kinship.file_sexes[rin]
                                           : SEX_UNKNOWN;
  }
  return marriage_side(tables, rin) == HUSBAND_SIDE ? SEX_MALE : SEX_FEMALE;
}

bool is_partner(const MarriageEntry& marriage, uint16_t rin) {
  return rin != 0 && (marriage.husband == rin || marriage.wife == rin);
}

// The state of the ancestor (or the base, or a partner) with `number`.
KinState start_state(const Kinship& kinship, const FamilyTables& tables,
                     uint16_t rin, uint64_t number, uint16_t line_marriage) {
  KinState s;
  s.known = true;
  s.rin = rin;
  s.ancestor_number = number;
  s.line_marriage = line_marriage;
  int top = top_bit(number);
  if (kinship.options.base_is_couple) {
    s.partner = static_cast<int8_t>(top >= 1 ? (number >> (top - 1)) & 1 : 0);
    s.up = top >= 1 ? static_cast<unsigned>(top - 1) : 0;
  } else {
    s.up = static_cast<unsigned>(top);
  }
  if (s.up > 0 || s.partner >= 0) {
    s.sex = (number & 1) != 0 ? SEX_FEMALE : SEX_MALE;
  } else {
    s.sex = known_sex(kinship, tables, rin);
  }
  return s;
}

KinState derived(const KinState& prev, uint16_t rin, Sex sex, AnchorWord word,
                 unsigned anchor_down) {
  KinState s;
  s.known = true;
  s.partner = prev.partner;
  s.ancestor_number = prev.ancestor_number;
  s.up = prev.up;
  s.line_marriage = prev.line_marriage;
  s.of_couple = prev.of_couple;
  s.blood = false;
  s.anchor_word = word;
  s.anchor_sex = sex;
  s.anchor_down = anchor_down;
  s.rin = rin;
  s.sex = sex;
  return s;
}

// The words of each named anchor, by AnchorWord: male, female, neutral.
const char* const kAnchorWords[][3] = {
    {"husband", "wife", "spouse"},
    {"stepfather", "stepmother", "stepparent"},
    {"son-in-law", "daughter-in-law", "child-in-law"},
    {"brother-in-law", "sister-in-law", "sibling-in-law"},
    {"stepson", "stepdaughter", "stepchild"},
    {"half-brother", "half-sister", "half-sibling"},
    {"stepbrother", "stepsister", "stepsibling"},
};
static_assert(sizeof kAnchorWords / sizeof kAnchorWords[0] == WORD_SPOUSE_OF,
              "a word for every named anchor");

// REQUIRES: word is a named anchor, not WORD_SPOUSE_OF.
const char* anchor_words(AnchorWord word, Sex sex) {
  const char* const* words = kAnchorWords[word];
  return by_sex(sex, words[0], words[1], words[2]);
}

// `state` without its partner prefix or couple suffix, as the next step's
// anchor reads it: each "spouse of the" leads on to the state whose spouse
// it is, with a descendant's word and "of the" for the child steps after
// each anchor, until a blood relation or a named anchor ends the term.
std::string bare_term(const KinState& state,
                      const std::vector<KinState>& pool) {
  std::string term;
  for (const KinState* at = &state;;) {
    if (at->blood) {
      if (at->up == 0 && at->down == 0) return term + "base";
      return term + blood_term(at->up, at->down, at->half, at->sex);
    }
    if (at->below > 0) {
      term += descendant_term(at->below, at->sex) + " of the ";
    }
    if (at->anchor_word != WORD_SPOUSE_OF) {
      return term + anchor_words(at->anchor_word, at->anchor_sex);
    }
    term += "spouse of the ";
    at = &pool[at->anchor_of];
  }
}

// The step to `rin`, the spouse of prev's individual in `marriage`.
// `prev_index` finds prev again in its pool.
KinState spouse_step(const Kinship& kinship, const FamilyTables& tables,
                     const KinState& prev, uint32_t prev_index, uint16_t rin,
                     uint16_t marriage) {
  Sex sex = known_sex(kinship, tables, rin);
  KinState s;
  if (prev.blood && prev.down == 0) {
    if (prev.up == 0 && kinship.options.base_is_couple &&
        marriage == kinship.options.base_number) {
      // The other partner of the base couple.
      return start_state(kinship, tables, rin, prev.partner == 0 ? 3 : 2, 0);
    }
    if (prev.up > 0 && marriage == prev.line_marriage) {
      // The base's other ancestor of that generation.
      return start_state(kinship, tables, rin, prev.ancestor_number ^ 1,
                         marriage);
    }
    if (prev.up == 0) {
      s = derived(prev, rin, sex, WORD_SPOUSE, 0);
    } else if (prev.up == 1) {
      s = derived(prev, rin, sex, WORD_STEPPARENT, 0);
    }
  } else if (prev.blood && prev.down == 1 && prev.up == 0) {
    s = derived(prev, rin, sex, WORD_CHILD_IN_LAW, 1);
  } else if (prev.blood && prev.down == 1 && prev.up == 1 && !prev.half) {
    s = derived(prev, rin, sex, WORD_SIBLING_IN_LAW, 1);
  }
  if (!s.known) {
    s = derived(prev, rin, sex, WORD_SPOUSE_OF, generations_down(prev));
    s.anchor_of = prev_index;
  }
  s.spouse_of = prev.rin;
  s.spouse_of_index = prev_index;
  return s;
}

// The step to `rin`, a child of prev's individual in the chain of
// `marriage`. `pool` holds the state that a marriage step left.
KinState child_step(const Kinship& kinship, const FamilyTables& tables,
                    const KinState& prev, const std::vector<KinState>& pool,
                    uint16_t rin, uint16_t marriage) {
  const MarriageEntry& m = tables.marriages[marriage];
  if (!prev.blood && prev.below == 0 && prev.spouse_of != 0 &&
      prev.spouse_of_index != NO_INDEX && is_partner(m, prev.spouse_of)) {
    // A child of both partners is the child of the one the path came
    // through.
    return child_step(kinship, tables, pool[prev.spouse_of_index], pool, rin,
                      marriage);
  }
  Sex sex = known_sex(kinship, tables, rin);
  if (prev.blood) {
    KinState s = prev;
    s.rin = rin;
    s.sex = sex;
    s.spouse_of = 0;
    s.spouse_of_index = NO_INDEX;
    if (prev.down == 0 && prev.up > 0) {
      s.half = marriage != prev.line_marriage;
    }
    if (prev.down == 0 && prev.up == 0 && kinship.options.base_is_couple &&
        marriage == kinship.options.base_number) {
      s.of_couple = true;
    }
    ++s.down;
    return s;
  }
  if (prev.below == 0 && prev.anchor_word == WORD_SPOUSE) {
    return derived(prev, rin, sex, WORD_STEPCHILD, 1);
  }
  if (prev.below == 0 && prev.anchor_word == WORD_STEPPARENT) {
    const MarriageEntry& line = tables.marriages[prev.line_marriage];
    bool half = is_partner(m, line.husband) || is_partner(m, line.wife);
    return derived(prev, rin, sex, half ? WORD_HALF_SIBLING : WORD_STEPSIBLING,
                   1);
  }
  KinState s = prev;
  s.rin = rin;
  s.sex = sex;
  s.spouse_of = 0;
  s.spouse_of_index = NO_INDEX;
  ++s.below;
  return s;
}

// The digits of an ancestor's ID: its number.
uint64_t ancestor_number_of(const std::string& id) {
  uint64_t number = 0;
  for (char c : id) {
    if (c < '0' || c > '9') break;
    number = number * 10 + static_cast<unsigned>(c - '0');
  }
  return number;
}

// The individual at child position `position` of `person`, and the
// marriage whose chain holds them; 0 when there is none.
uint16_t child_at(const FamilyTables& tables, uint16_t person,
                  unsigned position, uint16_t* marriage) {
  uint16_t m = tables.individuals[person].first_marriage;
  if (m == 0) return 0;
  MarriageSide side = marriage_side(tables, person);
  unsigned before = 0;
  for (; m != 0; m = next_marriage(tables.marriages[m], side)) {
    unsigned count = 0;
    for (uint16_t c = tables.marriages[m].first_child; c != 0;
         c = tables.individuals[c].next_sibling) {
      ++count;
    }
    if (position > before && position <= before + count) {
      // The first child of the chain has the highest position.
      unsigned skip = before + count - position;
      uint16_t c = tables.marriages[m].first_child;
      while (skip-- > 0) c = tables.individuals[c].next_sibling;
      *marriage = m;
      return c;
    }
    before += count;
  }
  return 0;
}

// The spouse in marriage `index` (1 is A) of `person`'s chain.
uint16_t spouse_at(const FamilyTables& tables, uint16_t person, unsigned index,
                   uint16_t* marriage) {
  uint16_t m = tables.individuals[person].first_marriage;
  if (m == 0) return 0;
  MarriageSide side = marriage_side(tables, person);
  for (unsigned k = 1; m != 0;
       ++k, m = next_marriage(tables.marriages[m], side)) {
    if (k == index) {
      *marriage = m;
      return spouse_in(tables.marriages[m], side);
    }
  }
  return 0;
}

}  // namespace

unsigned generations_down(const KinState& state) {
  return state.blood ? state.down : state.anchor_down + state.below;
}

std::string term_of(const Kinship& kinship, const KinState& state,
                    const std::vector<KinState>& pool) {
  if (!state.known) return "-";
  bool couple = kinship.options.base_is_couple;
  if (state.blood && state.up == 0 && state.down == 0) {
    if (!couple) return "base";
    return state.partner == 0 ? "husband of the base couple"
                              : "wife of the base couple";
  }
  std::string term = bare_term(state, pool);
  if (!couple) return term;
  if (state.of_couple) return term + " of the couple";
  return (state.partner == 0 ? "husband's " : "wife's ") + term;
}

void compute_kinship(const FamilyTables& tables, const RunOptions& options,
                     const Reach* reached, Kinship* kinship) {
  kinship->options = options;
  kinship->scheme.ancestors_numbered = options.number_ancestors;
  kinship->scheme.base_is_couple = options.base_is_couple;
  kinship->computed = true;
  const unsigned count = tables.individual_count;
  kinship->states.assign(count + 1u, KinState());
  kinship->computed_ids.assign(count + 1u, IdField{});
  std::vector<KinState>& states = kinship->states;

  BasePeople base = base_people(tables, options);
  std::vector<bool> is_base(count + 1u, false);
  for (int i = 0; i < base.count; ++i) {
    uint16_t rin = base.people[i].rin;
    is_base[rin] = true;
    states[rin] = start_state(*kinship, tables, rin, base.people[i].number, 0);
  }
  for (unsigned r = 1; r <= count; ++r) {
    if (is_base[r] || reached[r].step != REACHED_NOT) {
      id_field_image(tables.individuals[r].id, kinship->computed_ids[r].data());
    }
  }
  // Each state follows from the state of the one its individual was
  // reached from; those are found first, with a stack rather than
  // recursion, since a line of descent may be as long as the table.
  std::vector<uint16_t> pending;
  for (unsigned r = 1; r <= count; ++r) {
    uint16_t at = static_cast<uint16_t>(r);
    while (!states[at].known && reached[at].step != REACHED_NOT &&
           pending.size() <= count) {
      pending.push_back(at);
      if (reached[at].step == REACHED_AS_PARENT) break;
      at = reached[at].from;
    }
    while (!pending.empty()) {
      uint16_t p = pending.back();
      pending.pop_back();
      const Reach& how = reached[p];
      if (how.step == REACHED_AS_PARENT) {
        states[p] = start_state(*kinship, tables, p,
                                ancestor_number_of(computed_id(*kinship, p)),
                                how.marriage);
        continue;
      }
      const KinState& prev = states[how.from];
      if (!prev.known) continue;
      states[p] =
          how.step == REACHED_AS_SPOUSE
              ? spouse_step(*kinship, tables, prev, how.from, p, how.marriage)
              : child_step(*kinship, tables, prev, states, p, how.marriage);
    }
  }
}

std::string computed_term(const Kinship& kinship, unsigned rin) {
  return term_of(kinship, kinship.states[rin], kinship.states);
}

KinState walk_id(const Kinship& kinship, const FamilyTables& tables,
                 const std::string& id, std::vector<KinState>* pool) {
  pool->clear();
  IdPath path;
  if (!parse_id(kinship.scheme, id, &path)) return KinState();
  const RunOptions& options = kinship.options;
  const uint64_t number = path.ancestor_number;
  int top = top_bit(number);
  // Climb from the base (or the partner that the number's first digit
  // after its leading 1 names), one bit per generation.
  uint16_t at = 0;
  int bit = top - 1;
  if (options.base_is_couple) {
    if (options.base_number == 0 ||
        options.base_number > tables.marriage_count || top < 1) {
      return KinState();
    }
    const MarriageEntry& couple = tables.marriages[options.base_number];
    at = ((number >> (top - 1)) & 1) != 0 ? couple.wife : couple.husband;
    --bit;
  } else if (options.base_number >= 1 &&
             options.base_number <= tables.individual_count) {
    at = options.base_number;
  }
  uint16_t line_marriage = 0;
  for (; at != 0 && bit >= 0; --bit) {
    line_marriage = tables.individuals[at].parents_marriage;
    if (line_marriage == 0) return KinState();
    const MarriageEntry& parents = tables.marriages[line_marriage];
    at = ((number >> bit) & 1) != 0 ? parents.wife : parents.husband;
  }
  if (at == 0) return KinState();
  pool->push_back(start_state(kinship, tables, at, number, line_marriage));
  for (const DescentStep& step : path.steps) {
    const KinState& prev = pool->back();
    uint16_t marriage = 0;
    uint16_t next = step.kind == DESCENT_SPOUSE
                        ? spouse_at(tables, prev.rin, step.number, &marriage)
                        : child_at(tables, prev.rin, step.number, &marriage);
    if (next == 0) return KinState();
    KinState s = step.kind == DESCENT_SPOUSE
                     ? spouse_step(kinship, tables, prev,
                                   static_cast<uint32_t>(pool->size() - 1),
                                   next, marriage)
                     : child_step(kinship, tables, prev, *pool, next, marriage);
    pool->push_back(s);
  }
  return pool->back();
}

std::string computed_id(const Kinship& kinship, unsigned rin) {
  if (rin >= kinship.computed_ids.size()) return std::string();
  return field_text(kinship.computed_ids[rin].data());
}

IdReading read_id(const Kinship& kinship, const FamilyTables& tables,
                  unsigned rin, const std::string& id) {
  IdReading reading;
  if (kinship.computed && rin < kinship.states.size() &&
      kinship.states[rin].known && computed_id(kinship, rin) == id) {
    reading.term = computed_term(kinship, rin);
    return reading;
  }
  reading.term = "-";
  IdPath path;
  if (!parse_id(kinship.scheme, id, &path)) return reading;
  std::vector<KinState> pool;
  const KinState walked = walk_id(kinship, tables, id, &pool);
  if (walked.known && walked.rin == rin) {
    reading.term = term_of(kinship, walked, pool);
    return reading;
  }
  // Another individual's term would be a statement about the wrong person.
  reading.elsewhere = true;
  reading.leads_to = walked.known ? walked.rin : 0;
  return reading;
}

std::string kinship_term(const Kinship& kinship, const FamilyTables& tables,
                         unsigned rin, const std::string& id) {
  return read_id(kinship, tables, rin, id).term;
}

std::string leads_elsewhere_note(const IdReading& reading) {
  if (!reading.elsewhere) return std::string();
  if (reading.leads_to == 0) return " (the path leads to no one)";
  return " (the path leads to RIN " + std::to_string(reading.leads_to) + ")";
}

}  // namespace kin
