/*
 * Builds databases of linked person and marriage records, either grown at random from a shape and
 * a seed or laid out in a fixed pattern, and can also break their links. The random route grows a
 * family in vectors indexed by creation, one generation at a time, then draws the record numbers
 * and turns the links into 1-based numbers with 0 for none. A single generator state runs through
 * all its draws, so adding, removing or moving one changes what a seed gives from there on.
 */
#include "tests/family_gen.h"

#include <cstdio>
#include <string>
#include <vector>

namespace kintest {

uint64_t SplitMix64::next() {
  uint64_t z = (state += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

// Scales the upper 32 bits of a draw to 0 to n - 1 by multiplying instead of dividing: 0x80000000
// with n = 10 gives 5. The product fits in 64 bits. With n = 0 the result is 0, and a draw is
// still used up.
uint32_t SplitMix64::below(uint32_t n) {
  return static_cast<uint32_t>(((next() >> 32) * n) >> 32);
}

// 0 percent never holds and 100 percent always does, yet both use up a draw.
bool SplitMix64::chance(unsigned percent) { return below(100) < percent; }

namespace {

// Kept in two places: grow limits how many marriages a person seeks, and find_cousin passes over a
// partner who has reached the limit.
const unsigned MAX_MARRIAGES_PER_PERSON = 4;
const unsigned FIND_COUSIN_TRIES = 8;

// The family as it grows, indexed in order of creation; RINs and MRINs are
// handed out only at the end. -1 means none.
struct GenPerson {
  bool male = false;
  int parents = -1;
  std::vector<int> marriages;  // in the order they were made
};

struct GenMarriage {
  int husband = -1;
  int wife = -1;
  std::vector<int> children;  // in chain order
};

struct Family {
  // A reference, so the shape must outlive the family; generate_family passes its own capped copy.
  const FamilyShape& shape;
  SplitMix64 rng;
  std::vector<GenPerson> people;
  std::vector<GenMarriage> marriages;

  // add_person and marry check no limit themselves; their callers ask here first.
  bool room_for_people(size_t n) const {
    return people.size() + n <= shape.max_individuals;
  }
  bool room_for_marriage() const {
    return marriages.size() < shape.max_marriages;
  }

  int add_person(bool male, int parents) {
    GenPerson p;
    p.male = male;
    p.parents = parents;
    // This can move the whole vector, so people are held by index across calls, not by reference.
    people.push_back(p);
    return static_cast<int>(people.size()) - 1;
  }

  // Either partner may be -1, not both.
  int marry(int husband, int wife) {
    GenMarriage m;
    m.husband = husband;
    m.wife = wife;
    marriages.push_back(m);
    int index = static_cast<int>(marriages.size()) - 1;
    // The marriage goes on both partners' lists, and the order of these lists later becomes the
    // order of the record chains.
    if (husband >= 0) people[husband].marriages.push_back(index);
    if (wife >= 0) people[wife].marriages.push_back(index);
    return index;
  }

  bool married_to(int a, int b) const {
    for (int m : people[a].marriages) {
      if (marriages[m].husband == b || marriages[m].wife == b) return true;
    }
    return false;
  }

  // Someone of `generation` whom `p` may marry: of the other sex, not a
  // sibling, not already p's partner, with room for one more marriage.
  int find_cousin(int p, const std::vector<int>& generation) {
    if (generation.empty()) return -1;
    for (unsigned t = 0; t < FIND_COUSIN_TRIES; ++t) {
      // Tries may hit the same person twice, so -1 does not prove that nobody suitable exists; the
      // caller then makes a new partner.
      int q = generation[rng.below(static_cast<uint32_t>(generation.size()))];
      const GenPerson& a = people[p];
      const GenPerson& b = people[q];
      if (q == p || a.male == b.male) continue;
      // Without the test for -1, two people with no recorded parents would pass for siblings.
      // Half-siblings come from different marriages and are accepted.
      if (a.parents >= 0 && a.parents == b.parents) continue;
      if (b.marriages.size() >= MAX_MARRIAGES_PER_PERSON) continue;
      if (married_to(p, q)) continue;
      return q;
    }
    return -1;
  }

  // One more marriage for `p`; false when the database is full.
  bool marry_someone(int p, const std::vector<int>& generation,
                     std::vector<int>* made) {
    if (!room_for_marriage()) return false;
    bool male = people[p].male;
    int partner = -1;
    if (rng.chance(shape.single_parent_percent)) {
      // A partner of 0: the record names one parent only.
    } else {
      // When no cousin is wanted or found, a new person of the other sex without parents joins the
      // family, provided there is room.
      if (rng.chance(shape.cousin_marriage_percent)) {
        partner = find_cousin(p, generation);
      }
      if (partner < 0) {
        if (!room_for_people(1)) return false;
        partner = add_person(!male, -1);
      }
    }
    made->push_back(male ? marry(p, partner) : marry(partner, p));
    return true;
  }

  // With max_children 12, a large family has 8 to 12 children and another 0 to 4; with 3, the
  // range is 0 to 3. Below 8 the percentage is not drawn at all.
  unsigned draw_children() {
    unsigned most = shape.max_children;
    if (most >= 8 && rng.chance(shape.large_family_percent)) {
      return 8 + rng.below(most - 7);
    }
    return rng.below((most < 4 ? most : 4) + 1);
  }

  void shuffle(std::vector<int>* v) {
    // Fisher-Yates from the end: place i - 1 is swapped with one of the places 0 to i - 1, then
    // left alone.
    for (size_t i = v->size(); i > 1; --i) {
      size_t j = rng.below(static_cast<uint32_t>(i));
      int t = (*v)[i - 1];
      (*v)[i - 1] = (*v)[j];
      (*v)[j] = t;
    }
  }

  void grow() {
    std::vector<int> generation;
    std::vector<int> made;  // the marriages of the current generation
    for (unsigned i = 0; i < shape.founder_couples; ++i) {
      if (!room_for_people(2) || !room_for_marriage()) break;
      int husband = add_person(true, -1);
      int wife = add_person(false, -1);
      // Founders start out married, and their marriages wait in `made` to be given children in the
      // first round.
      made.push_back(marry(husband, wife));
      generation.push_back(husband);
      generation.push_back(wife);
    }
    for (unsigned g = 0; g < shape.generations && !generation.empty(); ++g) {
      std::vector<int> order = generation;
      shuffle(&order);
      // The width limits only who goes looking for a partner. `generation` stays whole, so those
      // cut off here can still be chosen by find_cousin.
      if (shape.generation_width > 0 && order.size() > shape.generation_width) {
        order.resize(shape.generation_width);
      }
      for (int p : order) {
        // Not necessarily 0: founders are married already, and a cousin earlier in `order` may
        // have chosen this person. Such a person skips the draw for staying single and gets
        // further marriages only through remarriage.
        size_t have = people[p].marriages.size();
        if (have == 0 && rng.chance(shape.single_percent)) continue;
        size_t want = have > 0 ? have : 1;
        while (want < MAX_MARRIAGES_PER_PERSON &&
               rng.chance(shape.remarriage_percent)) {
          ++want;
        }
        while (people[p].marriages.size() < want) {
          // A failure means that a table is full, so trying again for this person could loop
          // forever.
          if (!marry_someone(p, generation, &made)) break;
        }
      }
      std::vector<int> born;
      // The last generation marries but has no children; `born` stays empty.
      if (g + 1 < shape.generations) {
        for (int m : made) {
          unsigned n = draw_children();
          for (unsigned c = 0; c < n && room_for_people(1); ++c) {
            int child = add_person(rng.chance(50), m);
            marriages[m].children.push_back(child);
            born.push_back(child);
          }
        }
      }
      // Emptied so that no marriage gets children a second time in the next round.
      made.clear();
      generation.swap(born);
    }
  }

  std::string draw_old_id() {
    std::string id;
    switch (rng.below(4)) {
      case 0: {  // a short text of the user's own
        char text[16];
        snprintf(text, sizeof text, "K%u", rng.below(100000));
        id = text;
        break;
      }
      case 1:  // all 10 bytes, no terminator
        // Codes 33 to 126: printable ASCII without the space.
        for (int i = 0; i < 10; ++i) {
          id += static_cast<char>(33 + rng.below(94));
        }
        break;
      case 2:  // empty, with leftovers after the zero byte
        // Built with a length, since assigning the literal "\0" would give an empty string. Nine
        // nonzero bytes follow, 10 in all.
        id = std::string(1, '\0');
        for (int i = 1; i < 10; ++i) {
          id += static_cast<char>(1 + rng.below(255));
        }
        break;
      default: {  // an ID of a previous numbering run
        // Drawn one statement each: the order in which a call's arguments
        // are evaluated differs between compilers. This is the order of the
        // databases made so far (the seed corpus among them).
        unsigned child = 1 + rng.below(9);
        unsigned number = 1 + rng.below(64);
        char text[16];
        snprintf(text, sizeof text, "%u.%u", number, child);
        id = text;
        break;
      }
    }
    return id;
  }
};

// RIN (MRIN) of each creation index: 1, 2, ... in creation order, or a
// random permutation of them.
std::vector<uint16_t> numbering(size_t n, bool shuffled, SplitMix64* rng) {
  // `n` must not exceed 65535, or the numbers would wrap; generate_family caps both tables.
  // Without shuffling nothing is drawn.
  std::vector<uint16_t> number(n);
  for (size_t i = 0; i < n; ++i) number[i] = static_cast<uint16_t>(i + 1);
  if (shuffled) {
    for (size_t i = n; i > 1; --i) {
      size_t j = rng->below(static_cast<uint32_t>(i));
      uint16_t t = number[i - 1];
      number[i - 1] = number[j];
      number[j] = t;
    }
  }
  return number;
}

}  // namespace

Database generate_family(const FamilyShape& shape_in, uint64_t seed) {
  FamilyShape shape = shape_in;
  // Record numbers have 16 bits and 0 means none, which leaves 65535 of them.
  if (shape.max_individuals > 65535) shape.max_individuals = 65535;
  if (shape.max_marriages > 65535) shape.max_marriages = 65535;
  Family f{shape, SplitMix64{seed}, {}, {}};
  f.grow();

  std::vector<uint16_t> rin =
      numbering(f.people.size(), shape.shuffle_records, &f.rng);
  std::vector<uint16_t> mrin =
      numbering(f.marriages.size(), shape.shuffle_records, &f.rng);
  auto rin_of = [&rin](int p) -> uint16_t { return p < 0 ? 0 : rin[p]; };
  auto mrin_of = [&mrin](int m) -> uint16_t { return m < 0 ? 0 : mrin[m]; };

  Database db;
  db.people.resize(f.people.size());
  db.marriages.resize(f.marriages.size());
  for (size_t p = 0; p < f.people.size(); ++p) {
    const GenPerson& gp = f.people[p];
    // The loop goes by creation order while the record's place follows its number, so marks and
    // IDs are drawn in the same order however the numbers fall.
    Person& person = db.people[rin[p] - 1];
    // Only the head of the chain is set here; the links between marriages follow in the last loop.
    if (!gp.marriages.empty()) person.first_marriage = mrin_of(gp.marriages[0]);
    person.parents_marriage = mrin_of(gp.parents);
    if (f.rng.chance(shape.skip_mark_percent)) person.mark = 'D';
    if (f.rng.chance(shape.old_id_percent)) person.id = f.draw_old_id();
  }
  for (size_t m = 0; m < f.marriages.size(); ++m) {
    const GenMarriage& gm = f.marriages[m];
    Marriage& marriage = db.marriages[mrin[m] - 1];
    marriage.husband = rin_of(gm.husband);
    marriage.wife = rin_of(gm.wife);
    if (!gm.children.empty()) marriage.first_child = rin_of(gm.children[0]);
    // Written as c + 1 < size because size - 1 would wrap for a marriage without children.
    for (size_t c = 0; c + 1 < gm.children.size(); ++c) {
      db.people[rin_of(gm.children[c]) - 1].next_sibling =
          rin_of(gm.children[c + 1]);
    }
  }
  // Each partner's chain, in the order the marriages were made.
  for (size_t p = 0; p < f.people.size(); ++p) {
    // A man married in records 4, 7 and 9 gets husband_next 7 in record 4 and 9 in record 7. The
    // wives' chains through the same records use wife_next and stay independent.
    const std::vector<int>& own = f.people[p].marriages;
    for (size_t k = 0; k + 1 < own.size(); ++k) {
      Marriage& m = db.marriages[mrin[own[k]] - 1];
      uint16_t next = mrin_of(own[k + 1]);
      if (f.people[p].male) {
        m.husband_next = next;
      } else {
        m.wife_next = next;
      }
    }
  }
  return db;
}

// Everybody starts at marriage 1, both partner chains run through all marriages, and each marriage
// names the same chain of children from person 2 on. With 3 people and 2 marriages, the couples
// are 1 and 2, then 2 and 3, and both have the children 2 and 3. A walk over marriages and their
// children thus multiplies the two counts, and people turn up among their own descendants.
Database shared_chain(unsigned people, unsigned marriages) {
  Database db;
  db.people.resize(people);
  db.marriages.resize(marriages);
  for (unsigned k = 1; k <= people; ++k) {
    Person& p = db.people[k - 1];
    p.first_marriage = 1;
    if (k >= 2) {
      p.parents_marriage = 1;
      if (k < people) p.next_sibling = static_cast<uint16_t>(k + 1);
    }
  }
  for (unsigned m = 1; m <= marriages; ++m) {
    Marriage& marriage = db.marriages[m - 1];
    // Marriages numbered beyond the people keep their partners unset.
    if (m <= people) marriage.husband = static_cast<uint16_t>(m);
    if (m + 1 <= people) marriage.wife = static_cast<uint16_t>(m + 1);
    marriage.first_child = 2;
    if (m < marriages) {
      marriage.husband_next = static_cast<uint16_t>(m + 1);
      marriage.wife_next = static_cast<uint16_t>(m + 1);
    }
  }
  return db;
}

// One child per marriage and no wives: of 3 people, 1 is the father of 2 and 2 the father of 3,
// who is unmarried. REQUIRES: `people` is at least 1, since people - 1 sizes the marriages.
Database line_of_descent(unsigned people) {
  Database db;
  db.people.resize(people);
  db.marriages.resize(people - 1);
  for (unsigned k = 1; k < people; ++k) {
    db.people[k - 1].first_marriage = static_cast<uint16_t>(k);
    db.people[k].parents_marriage = static_cast<uint16_t>(k);
    db.marriages[k - 1].husband = static_cast<uint16_t>(k);
    db.marriages[k - 1].first_child = static_cast<uint16_t>(k + 1);
  }
  return db;
}

// Each couple's son and daughter form the next couple: 1 and 2 have 3 and 4, who marry and have 5
// and 6. The lines of ascent double with each rung, so person 5 reaches the first couple's rung by
// 4 of them, though few records are involved.
Database pedigree_ladder(unsigned people) {
  Database db;
  db.people.resize(people);
  // An odd count leaves a last husband unmarried.
  const unsigned rungs = people / 2;
  db.marriages.resize(rungs);
  for (unsigned k = 1; k <= rungs; ++k) {
    const uint16_t husband = static_cast<uint16_t>(2 * k - 1);
    const uint16_t wife = static_cast<uint16_t>(2 * k);
    Marriage& m = db.marriages[k - 1];
    m.husband = husband;
    m.wife = wife;
    db.people[husband - 1].first_marriage = static_cast<uint16_t>(k);
    db.people[wife - 1].first_marriage = static_cast<uint16_t>(k);
    const unsigned son = 2 * k + 1, daughter = 2 * k + 2;
    // The last couple of an even count has no children.
    if (son > people) continue;
    db.people[son - 1].parents_marriage = static_cast<uint16_t>(k);
    if (daughter > people) {
      m.first_child = static_cast<uint16_t>(son);
      continue;
    }
    db.people[daughter - 1].parents_marriage = static_cast<uint16_t>(k);
    // The daughter heads the chain and the son follows, so the chain runs against the record
    // numbers.
    m.first_child = static_cast<uint16_t>(daughter);
    db.people[daughter - 1].next_sibling = static_cast<uint16_t>(son);
  }
  return db;
}

// The seed is fixed, so each call gives the same family; with 100 percent, draw_old_id is called
// for each person.
Database long_listing_family() {
  FamilyShape shape;
  shape.generations = 12;
  shape.generation_width = 200;
  shape.max_individuals = 3000;
  shape.max_marriages = 2000;
  shape.old_id_percent = 100;
  return generate_family(shape, 3);
}

// REQUIRES: both tables hold a record, because one of each is picked even where the case uses only
// one. A round may draw the value already there or undo an earlier round, so a change is not
// certain.
void break_links(SplitMix64* rng, Database* db) {
  const unsigned people = static_cast<unsigned>(db->people.size());
  const unsigned marriages = static_cast<unsigned>(db->marriages.size());
  auto any = [rng](unsigned count) -> uint16_t {
    // One in four beyond the table.
    return static_cast<uint16_t>(rng->chance(25) ? count + 1 + rng->below(3)
                                                 : rng->below(count + 1));
  };
  for (unsigned n = 1 + rng->below(4); n > 0; --n) {
    Person& p = db->people[rng->below(people)];
    Marriage& m = db->marriages[rng->below(marriages)];
    switch (rng->below(9)) {
      case 0:
        p.next_sibling = any(people);
        break;
      case 1:
        p.first_marriage = any(marriages);
        break;
      case 2:
        p.parents_marriage = any(marriages);
        break;
      case 3:
        m.husband = any(people);
        break;
      case 4:
        m.wife = any(people);
        break;
      case 5:
        m.first_child = any(people);
        break;
      case 6:
        (rng->chance(50) ? m.husband_next : m.wife_next) = any(marriages);
        break;
      case 7: {
        // The last marriage of an individual's chain leads back to their
        // first, as far as the chain is whole.
        unsigned first = p.first_marriage, last = first;
        if (first == 0 || first > marriages) break;
        // Which partner this person is in the first marriage decides which chain is followed all
        // the way.
        bool husband = db->marriages[first - 1].husband ==
                       static_cast<uint16_t>(&p - db->people.data() + 1);
        // Returns a reference, so that it serves both to read a link and, at the end, to set it.
        auto next = [&](unsigned k) -> uint16_t& {
          Marriage& at = db->marriages[k - 1];
          return husband ? at.husband_next : at.wife_next;
        };
        // The count bounds the walk, as an earlier round may have closed this chain into a loop
        // already.
        for (unsigned k = 0; k < marriages; ++k) {
          unsigned following = next(last);
          if (following == 0 || following > marriages) break;
          last = following;
        }
        // With a single marriage, first and last are the same and the record points to itself.
        next(last) = static_cast<uint16_t>(first);
        break;
      }
      default: {
        // The last child of a marriage leads back to its first, as far
        // as its chain is whole.
        unsigned first = m.first_child, last = first;
        if (first == 0 || first > people) break;
        for (unsigned k = 0; k < people; ++k) {
          unsigned next = db->people[last - 1].next_sibling;
          if (next == 0 || next > people) break;
          last = next;
        }
        // Children 4 and 3 become 4, 3, 4 and so on; an only child becomes its own next sibling.
        db->people[last - 1].next_sibling = static_cast<uint16_t>(first);
        break;
      }
    }
  }
}

}  // namespace kintest
