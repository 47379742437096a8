// Every check here works on whole tables at once and in time linear in
// them, never per chain: chains may share their tails, and a database where
// every marriage's first child starts one chain of 65,534 children would
// otherwise cost billions of steps. So each fault is worked out for every
// record first, into tables indexed like the family tables, and the
// findings are handed out afterwards in one pass in record order.

#include "familydb/check.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "familydb/count_field.h"
#include "familydb/messages.h"
#include "familydb/undo_file.h"
#include "platform/output_mode.h"

namespace kin {
namespace {

template <typename T>
bool allocate(std::unique_ptr<T[]>* table, size_t entries) {
  table->reset(new (std::nothrow) T[entries]());
  return *table != nullptr;
}

bool in_table(unsigned link, unsigned count) {
  return link != 0 && link <= count;
}

// Which records lie on the chain from a given record, for every record of
// one table: the chains, read backwards, form trees that hang from the
// records where a chain ends and from the records of loops. A record's
// chain passes through `r` exactly when the record lies in the tree below
// `r`, and the trees are numbered so that each one's records take the
// positions from first[r] on, size[r] of them.
struct ChainReach {
  ChainLoops loops;
  std::unique_ptr<uint16_t[]> first;
  std::unique_ptr<uint16_t[]> size;
  // For a record on a loop: the lowest record of that loop.
  std::unique_ptr<uint16_t[]> loop;
  // The records not on a loop, each after every record whose chain leads
  // to it; `ordered` of them.
  std::unique_ptr<uint16_t[]> order;
  unsigned ordered = 0;
};

// Leaves first: puts every record not on a loop into `order` once every
// record whose link leads to it is there, and returns how many went in.
// Records of loops never do. `cursor` must hold zeros; it is left with the
// records' remaining links in, which is 0 for all but those of loops.
template <typename Next>
unsigned order_from_leaves(unsigned records, Next next, uint16_t* cursor,
                           uint16_t* order) {
  for (unsigned r = 1; r <= records; ++r) {
    unsigned n = next(r);
    if (n != 0) ++cursor[n];
  }
  unsigned taken = 0;
  for (unsigned r = 1; r <= records; ++r) {
    if (cursor[r] == 0) order[taken++] = static_cast<uint16_t>(r);
  }
  for (unsigned i = 0; i < taken; ++i) {
    unsigned n = next(order[i]);
    if (n != 0 && --cursor[n] == 0) order[taken++] = static_cast<uint16_t>(n);
  }
  return taken;
}

// Positions: each tree in turn, each record before the records below it.
// The roots are the records of loops and the records whose chain ends
// there; `cursor` is the next free position below each record.
template <typename Next>
void place_trees(unsigned records, Next next, ChainReach* reach,
                 uint16_t* cursor) {
  uint16_t* first = reach->first.get();
  uint16_t* size = reach->size.get();
  uint16_t* loop = reach->loop.get();
  const uint16_t* order = reach->order.get();
  const unsigned char* state = reach->loops.state.get();
  unsigned position = 0;
  auto place_root = [&](unsigned r) {
    first[r] = static_cast<uint16_t>(position);
    cursor[r] = static_cast<uint16_t>(position + 1);
    position += size[r];
  };
  for (unsigned r = 1; r <= records; ++r) {
    if (state[r] != CHAIN_IN_LOOP) continue;
    place_root(r);
    if (loop[r] != 0) continue;
    unsigned on_loop = r;
    do {
      loop[on_loop] = static_cast<uint16_t>(r);
      on_loop = next(on_loop);
    } while (on_loop != r);
  }
  for (unsigned i = reach->ordered; i-- > 0;) {
    unsigned r = order[i];
    unsigned n = next(r);
    if (n == 0) {
      place_root(r);
      continue;
    }
    first[r] = cursor[n];
    cursor[n] = static_cast<uint16_t>(cursor[n] + size[r]);
    cursor[r] = static_cast<uint16_t>(first[r] + 1);
  }
}

template <typename Next>
bool find_reach(unsigned records, Next next, ChainReach* reach) {
  const unsigned entries = records + 1u;
  std::unique_ptr<uint16_t[]> cursor;  // links into a record, then the next
                                       // free position below it
  if (!allocate(&reach->first, entries) || !allocate(&reach->size, entries) ||
      !allocate(&reach->loop, entries) || !allocate(&reach->order, entries) ||
      !allocate(&cursor, entries)) {
    return false;
  }
  reach->ordered =
      order_from_leaves(records, next, cursor.get(), reach->order.get());
  uint16_t* size = reach->size.get();
  const uint16_t* order = reach->order.get();
  for (unsigned r = 1; r <= records; ++r) size[r] = 1;
  for (unsigned i = 0; i < reach->ordered; ++i) {
    unsigned n = next(order[i]);
    if (n != 0) size[n] = static_cast<uint16_t>(size[n] + size[order[i]]);
  }
  place_trees(records, next, reach, cursor.get());
  return true;
}

// True when record `r` lies on the chain from `start`, `start` included.
bool on_chain(const ChainReach& reach, unsigned start, unsigned r) {
  if (start == 0 || r == 0) return false;
  if (reach.loops.state[r] == CHAIN_IN_LOOP) {
    unsigned entry = loop_entry(reach.loops, start);
    return entry != 0 && reach.loop[entry] == reach.loop[r];
  }
  return reach.first[r] <= reach.first[start] &&
         reach.first[start] < reach.first[r] + reach.size[r];
}

// The two lowest MRINs of a set of marriages; 0 for none. Enough to tell
// whether an individual is in no chain of children, in one, or in several,
// and to name another than the one their parents_marriage names.
struct Holders {
  uint16_t low = 0;
  uint16_t next = 0;
};

void add_holder(Holders* h, unsigned mrin) {
  if (mrin == 0 || mrin == h->low || mrin == h->next) return;
  if (h->low == 0 || mrin < h->low) {
    h->next = h->low;
    h->low = static_cast<uint16_t>(mrin);
  } else if (h->next == 0 || mrin < h->next) {
    h->next = static_cast<uint16_t>(mrin);
  }
}

void add_holders(Holders* into, const Holders& from) {
  add_holder(into, from.low);
  add_holder(into, from.next);
}

// A chain of marriages walked for each individual, as far as it holds
// marriages of theirs.
struct OwnChains {
  // By RIN: the first marriage of the chain where the individual takes the
  // other side than in their first marriage; 0 for none.
  std::unique_ptr<uint16_t[]> other_side;
  // By RIN: the marriage whose next link leads the chain to a marriage of
  // which the individual is neither husband nor wife; 0 for none.
  std::unique_ptr<uint16_t[]> astray_from;
};

bool is_partner(const MarriageEntry& m, unsigned rin) {
  return m.husband == rin || m.wife == rin;
}

// The side of `rin` in their chain, as the numbering takes it; for an
// individual whose first marriage lies within the table.
MarriageSide side_of(const FamilyTables& t, unsigned rin) {
  return marriage_side(t, static_cast<uint16_t>(rin));
}

// The chain of `rin`, whose first marriage is theirs, walked as far as it
// holds marriages of theirs, of which they have `partner_of`.
void walk_own_chain(const FamilyTables& t, unsigned rin, unsigned partner_of,
                    OwnChains* own) {
  const MarriageSide side = side_of(t, rin);
  unsigned m = t.individuals[rin].first_marriage;
  for (unsigned visited = 1;; ++visited) {
    unsigned next = next_in_marriages(t, side, m);
    if (next == 0) return;
    const MarriageEntry& e = t.marriages[next];
    if (!is_partner(e, rin)) {
      own->astray_from[rin] = static_cast<uint16_t>(m);
      return;
    }
    // All of their marriages were seen: the chain comes round again.
    if (visited >= partner_of) return;
    bool other = side == HUSBAND_SIDE ? e.husband != rin : e.wife != rin;
    if (other && own->other_side[rin] == 0) {
      own->other_side[rin] = static_cast<uint16_t>(next);
    }
    m = next;
  }
}

// Each walk stops at the first marriage that is not the individual's, and
// visits no more marriages than the individual is a partner of (a chain
// that holds more comes round again): so the walks of all individuals
// together visit each marriage at most as often as it has partners.
bool walk_own_chains(const FamilyTables& t, OwnChains* own) {
  const unsigned people = t.individual_count;
  std::unique_ptr<uint16_t[]> partner_of;
  if (!allocate(&own->other_side, people + 1u) ||
      !allocate(&own->astray_from, people + 1u) ||
      !allocate(&partner_of, people + 1u)) {
    return false;
  }
  for (unsigned m = 1; m <= t.marriage_count; ++m) {
    const MarriageEntry& e = t.marriages[m];
    if (in_table(e.husband, people)) ++partner_of[e.husband];
    if (in_table(e.wife, people) && e.wife != e.husband) ++partner_of[e.wife];
  }
  for (unsigned p = 1; p <= people; ++p) {
    unsigned m = t.individuals[p].first_marriage;
    if (in_table(m, t.marriage_count) && is_partner(t.marriages[m], p)) {
      walk_own_chain(t, p, partner_of[p], own);
    }
  }
  return true;
}

unsigned parent_on(const FamilyTables& t, unsigned rin, unsigned which) {
  unsigned pm = t.individuals[rin].parents_marriage;
  if (!in_table(pm, t.marriage_count)) return 0;
  unsigned parent = which == 0 ? t.marriages[pm].husband : t.marriages[pm].wife;
  return parent <= t.individual_count ? parent : 0;
}

// The search for individuals who are their own ancestors: the groups of
// individuals each of whom is an ancestor of every other (Tarjan's strongly
// connected components, without recursion, as a line of ancestors may be
// 65,535 deep), and for each group one loop through its lowest RIN, as
// short as the group allows. Every table is by RIN.
struct AncestorSearch {
  const FamilyTables* t = nullptr;
  uint16_t* loop = nullptr;         // the parent that carries a loop on
  unsigned char* starts = nullptr;  // the lowest RIN of each loop
  std::unique_ptr<uint16_t[]> index, low, stack, frame, group, queue, came_from;
  std::unique_ptr<unsigned char[]> on_stack, frame_parent;
  unsigned counter = 0, stacked = 0, frames = 0;
};

// The loop through `lowest` within the group whose members' group is `id`:
// the parents are searched breadth first, and the search stops at the first
// parent who is `lowest`.
void trace_loop(AncestorSearch* s, unsigned lowest, unsigned id) {
  unsigned head = 0, tail = 0, last = 0;
  s->queue[tail++] = static_cast<uint16_t>(lowest);
  s->group[lowest] = 0;
  while (head < tail && last == 0) {
    unsigned r = s->queue[head++];
    for (unsigned which = 0; which < 2; ++which) {
      unsigned parent = parent_on(*s->t, r, which);
      if (parent == lowest) {
        last = r;
        break;
      }
      if (parent != 0 && s->group[parent] == id) {
        s->group[parent] = 0;
        s->came_from[parent] = static_cast<uint16_t>(r);
        s->queue[tail++] = static_cast<uint16_t>(parent);
      }
    }
  }
  if (last == 0) return;  // a group is a loop: never so
  s->loop[last] = static_cast<uint16_t>(lowest);
  for (unsigned r = last; r != lowest; r = s->came_from[r]) {
    s->loop[s->came_from[r]] = static_cast<uint16_t>(r);
  }
  s->starts[lowest] = 1;
}

void visit_ancestor(AncestorSearch* s, unsigned r) {
  ++s->counter;
  s->index[r] = s->low[r] = static_cast<uint16_t>(s->counter);
  s->stack[s->stacked++] = static_cast<uint16_t>(r);
  s->on_stack[r] = 1;
  s->frame[s->frames] = static_cast<uint16_t>(r);
  s->frame_parent[s->frames] = 0;
  ++s->frames;
}

// The group whose first member met is `r`, taken off the stack; a loop is
// traced through it where it is one (more than one member, or one who is
// their own parent).
void close_group(AncestorSearch* s, unsigned r) {
  unsigned lowest = r, members = 0, member = 0;
  do {
    member = s->stack[--s->stacked];
    s->on_stack[member] = 0;
    s->group[member] = static_cast<uint16_t>(r);
    lowest = std::min(lowest, member);
    ++members;
  } while (member != r);
  const FamilyTables& t = *s->t;
  if (members > 1 || parent_on(t, r, 0) == r || parent_on(t, r, 1) == r) {
    trace_loop(s, lowest, r);
  }
}

// Every ancestor of `start` not met before, each group closed once all of
// the ancestors of its members are.
void search_ancestors(AncestorSearch* s, unsigned start) {
  visit_ancestor(s, start);
  while (s->frames > 0) {
    const unsigned r = s->frame[s->frames - 1];
    unsigned char& which = s->frame_parent[s->frames - 1];
    if (which < 2) {
      unsigned parent = parent_on(*s->t, r, which++);
      if (parent == 0) continue;
      if (s->index[parent] == 0) {
        visit_ancestor(s, parent);
      } else if (s->on_stack[parent]) {
        s->low[r] = std::min(s->low[r], s->index[parent]);
      }
      continue;
    }
    --s->frames;
    if (s->frames > 0) {
      uint16_t& above = s->low[s->frame[s->frames - 1]];
      above = std::min(above, s->low[r]);
    }
    if (s->low[r] == s->index[r]) close_group(s, r);
  }
}

// *loop_out gets the parent that carries each loop of ancestors on, and
// *starts_out the lowest RIN of each.
bool find_ancestor_loops(const FamilyTables& t,
                         std::unique_ptr<uint16_t[]>* loop_out,
                         std::unique_ptr<unsigned char[]>* starts_out) {
  const unsigned entries = t.individual_count + 1u;
  AncestorSearch s;
  if (!allocate(loop_out, entries) || !allocate(starts_out, entries) ||
      !allocate(&s.index, entries) || !allocate(&s.low, entries) ||
      !allocate(&s.stack, entries) || !allocate(&s.frame, entries) ||
      !allocate(&s.group, entries) || !allocate(&s.queue, entries) ||
      !allocate(&s.came_from, entries) || !allocate(&s.on_stack, entries) ||
      !allocate(&s.frame_parent, entries)) {
    return false;
  }
  s.t = &t;
  s.loop = loop_out->get();
  s.starts = starts_out->get();
  for (unsigned start = 1; start <= t.individual_count; ++start) {
    if (s.index[start] == 0) search_ancestors(&s, start);
  }
  return true;
}

// By MRIN: the first marriage of the same husband and wife before it; 0
// for none. Marriages are taken husband by husband, each husband's in MRIN
// order, so that a wife met twice under one husband is found in one step.
bool find_same_couples(const FamilyTables& t,
                       std::unique_ptr<uint16_t[]>* same_out) {
  const unsigned people = t.individual_count;
  const unsigned marriages = t.marriage_count;
  std::unique_ptr<uint32_t[]> start;
  std::unique_ptr<uint16_t[]> by_husband, seen_under, first_with;
  if (!allocate(same_out, marriages + 1u) || !allocate(&start, people + 2u) ||
      !allocate(&by_husband, marriages + 1u) ||
      !allocate(&seen_under, people + 1u) ||
      !allocate(&first_with, people + 1u)) {
    return false;
  }
  auto couple = [&t, people](unsigned m) {
    const MarriageEntry& e = t.marriages[m];
    return in_table(e.husband, people) && in_table(e.wife, people);
  };
  for (unsigned m = 1; m <= marriages; ++m) {
    if (couple(m)) ++start[t.marriages[m].husband + 1u];
  }
  for (unsigned h = 1; h <= people + 1u; ++h) start[h] += start[h - 1];
  for (unsigned m = 1; m <= marriages; ++m) {
    if (couple(m)) {
      by_husband[start[t.marriages[m].husband]++] = static_cast<uint16_t>(m);
    }
  }
  // The fill moved each start on to the next husband's.
  for (unsigned h = people + 1u; h > 0; --h) start[h] = start[h - 1];
  start[0] = 0;
  uint16_t* same = same_out->get();
  for (unsigned h = 1; h <= people; ++h) {
    for (uint32_t i = start[h]; i < start[h + 1u]; ++i) {
      unsigned m = by_husband[i];
      unsigned w = t.marriages[m].wife;
      if (seen_under[w] == h) {
        same[m] = first_with[w];
      } else {
        seen_under[w] = static_cast<uint16_t>(h);
        first_with[w] = static_cast<uint16_t>(m);
      }
    }
  }
  return true;
}

// By RIN: another individual with the same ID (the lowest other one); 0
// for none or an empty ID. The RINs are sorted by their IDs byte by byte
// from the last (a radix sort, linear in the table), so that equal IDs
// stand together in RIN order.
bool find_shared_ids(const FamilyTables& t,
                     std::unique_ptr<uint16_t[]>* shared_out) {
  const unsigned people = t.individual_count;
  std::unique_ptr<uint16_t[]> sorted, spare;
  std::unique_ptr<unsigned char[]> length;
  if (!allocate(shared_out, people + 1u) || !allocate(&sorted, people + 1u) ||
      !allocate(&spare, people + 1u) || !allocate(&length, people + 1u)) {
    return false;
  }
  unsigned ids = 0;
  for (unsigned r = 1; r <= people; ++r) {
    length[r] = static_cast<unsigned char>(id_length(t.individuals[r].id));
    if (length[r] != 0) sorted[ids++] = static_cast<uint16_t>(r);
  }
  auto byte_of = [&t, &length](unsigned r, unsigned i) -> unsigned {
    return i < length[r] ? t.individuals[r].id[i] : 0u;
  };
  for (unsigned i = ID_LENGTH; i-- > 0;) {
    unsigned counts[257] = {};
    for (unsigned k = 0; k < ids; ++k) ++counts[byte_of(sorted[k], i) + 1];
    for (unsigned b = 1; b < 257; ++b) counts[b] += counts[b - 1];
    for (unsigned k = 0; k < ids; ++k) {
      spare[counts[byte_of(sorted[k], i)]++] = sorted[k];
    }
    sorted.swap(spare);
  }
  auto same_id = [&t, &length](unsigned a, unsigned b) {
    return length[a] == length[b] &&
           memcmp(t.individuals[a].id, t.individuals[b].id, length[a]) == 0;
  };
  uint16_t* shared = shared_out->get();
  for (unsigned k = 0; k < ids;) {
    unsigned end = k + 1;
    while (end < ids && same_id(sorted[k], sorted[end])) ++end;
    if (end - k > 1) {
      shared[sorted[k]] = sorted[k + 1];
      for (unsigned j = k + 1; j < end; ++j) shared[sorted[j]] = sorted[k];
    }
    k = end;
  }
  return true;
}

// Findings that belong to records other than the one where the fault was
// found, sorted by their record: counts, then positions, for each record
// the range from start[record] to start[record + 1].
struct ByRecord {
  std::unique_ptr<uint32_t[]> start;
  std::unique_ptr<uint16_t[]> owner;
  std::unique_ptr<unsigned char[]> code;
};

// What a finding of ByRecord for a marriage record is: the field (husband
// or wife side) and whether the chain is endless or goes astray.
enum MarriageLinkCode : unsigned char {
  HUSBAND_ENDLESS,
  HUSBAND_ASTRAY,
  WIFE_ENDLESS,
  WIFE_ASTRAY,
};

struct Work {
  ChainReach children;
  ChainReach sides[2];
  std::unique_ptr<Holders[]> holders;  // by RIN: the chains that hold them
  OwnChains own;
  std::unique_ptr<uint16_t[]> ancestor_loop;
  std::unique_ptr<unsigned char[]> loop_starts;
  std::unique_ptr<uint16_t[]> same_couple;
  std::unique_ptr<uint16_t[]> shared_id;
  ByRecord endless_children;  // by RIN: the MRINs whose chains never end
  ByRecord marriage_links;    // by MRIN: the owners of endless or astray
                              // chains, with a MarriageLinkCode
};

bool find_holders(const FamilyTables& t, Work* w) {
  const unsigned people = t.individual_count;
  if (!allocate(&w->holders, people + 1u)) return false;
  Holders* holders = w->holders.get();
  for (unsigned m = 1; m <= t.marriage_count; ++m) {
    unsigned c = t.marriages[m].first_child;
    if (in_table(c, people)) add_holder(&holders[c], m);
  }
  // Every chain that holds a record holds the records after it. The chains
  // that lead into different records before one record are different
  // chains, so the two lowest of the ones before are enough.
  const ChainReach& reach = w->children;
  for (unsigned i = 0; i < reach.ordered; ++i) {
    unsigned r = reach.order[i];
    unsigned n = next_in_children(t, r);
    if (n != 0) add_holders(&holders[n], holders[r]);
  }
  // A loop is held round all of its records by every chain that meets it.
  for (unsigned r = 1; r <= people; ++r) {
    if (reach.loops.state[r] != CHAIN_IN_LOOP || reach.loop[r] != r) continue;
    Holders all = holders[r];
    for (unsigned n = next_in_children(t, r); n != r;
         n = next_in_children(t, n)) {
      add_holders(&all, holders[n]);
    }
    holders[r] = all;
    for (unsigned n = next_in_children(t, r); n != r;
         n = next_in_children(t, n)) {
      holders[n] = all;
    }
  }
  return true;
}

// Sorts the (record, owner, code) triples that `each` hands to its callback
// by record, keeping their order within a record. `each` is called twice:
// once to count, once to fill.
template <typename Each>
bool sort_by_record(unsigned records, Each each, ByRecord* out) {
  if (!allocate(&out->start, records + 2u)) return false;
  uint32_t* start = out->start.get();
  uint32_t total = 0;
  each([&](unsigned record, unsigned, unsigned char) {
    ++start[record + 1u];
    ++total;
  });
  for (unsigned r = 1; r <= records + 1u; ++r) start[r] += start[r - 1];
  if (!allocate(&out->owner, total + 1u) || !allocate(&out->code, total + 1u)) {
    return false;
  }
  std::unique_ptr<uint32_t[]> fill;
  if (!allocate(&fill, records + 1u)) return false;
  std::copy(start, start + records + 1u, fill.get());
  each([&](unsigned record, unsigned owner, unsigned char code) {
    uint32_t at = fill[record]++;
    out->owner[at] = static_cast<uint16_t>(owner);
    out->code[at] = code;
  });
  return true;
}

bool sort_endless_children(const FamilyTables& t, Work* w) {
  const ChainLoops& loops = w->children.loops;
  return sort_by_record(
      t.individual_count,
      [&](auto add) {
        for (unsigned m = 1; m <= t.marriage_count; ++m) {
          unsigned c = t.marriages[m].first_child;
          unsigned entry = c <= t.individual_count ? loop_entry(loops, c) : 0;
          if (entry != 0) add(loop_back(loops, entry), m, 0);
        }
      },
      &w->endless_children);
}

// Hands `add` the endless and the astray chains of marriages on `side`:
// first each individual whose chain never ends, then each whose chain goes
// astray, in RIN order.
template <typename Add>
void add_marriage_links(const FamilyTables& t, const Work& w, MarriageSide side,
                        Add add) {
  const ChainLoops& loops = w.sides[side].loops;
  const unsigned char endless =
      side == HUSBAND_SIDE ? HUSBAND_ENDLESS : WIFE_ENDLESS;
  const unsigned char astray =
      side == HUSBAND_SIDE ? HUSBAND_ASTRAY : WIFE_ASTRAY;
  auto on_side = [&t, side](unsigned p) {
    unsigned m = t.individuals[p].first_marriage;
    return in_table(m, t.marriage_count) && side_of(t, p) == side;
  };
  for (unsigned p = 1; p <= t.individual_count; ++p) {
    if (!on_side(p)) continue;
    unsigned entry = loop_entry(loops, t.individuals[p].first_marriage);
    if (entry != 0) add(loop_back(loops, entry), p, endless);
  }
  for (unsigned p = 1; p <= t.individual_count; ++p) {
    unsigned from = w.own.astray_from[p];
    if (from != 0 && on_side(p)) add(from, p, astray);
  }
}

bool sort_marriage_links(const FamilyTables& t, Work* w) {
  return sort_by_record(
      t.marriage_count,
      [&](auto add) {
        for (MarriageSide side : {HUSBAND_SIDE, WIFE_SIDE}) {
          add_marriage_links(t, *w, side, add);
        }
      },
      &w->marriage_links);
}

bool prepare(const FamilyTables& t, Work* w, const char** file) {
  *file = INDIV_NAME;
  if (!find_children_loops(t, &w->children.loops) ||
      !find_reach(
          t.individual_count,
          [&t](unsigned r) { return next_in_children(t, r); }, &w->children) ||
      !find_holders(t, w) || !walk_own_chains(t, &w->own) ||
      !find_ancestor_loops(t, &w->ancestor_loop, &w->loop_starts) ||
      !find_shared_ids(t, &w->shared_id) || !sort_endless_children(t, w)) {
    return false;
  }
  *file = MARR_NAME;
  for (MarriageSide side : {HUSBAND_SIDE, WIFE_SIDE}) {
    if (!find_marriage_loops(t, side, &w->sides[side].loops) ||
        !find_reach(
            t.marriage_count,
            [&t, side](unsigned m) { return next_in_marriages(t, side, m); },
            &w->sides[side])) {
      return false;
    }
  }
  return find_same_couples(t, &w->same_couple) && sort_marriage_links(t, w);
}

// Hands findings out and counts them.
struct Emitter {
  const FindingSink& sink;
  FindingContext context;
  CheckSummary* summary;

  void operator()(DatabaseFile file, unsigned record, RecordField field,
                  Fault fault, unsigned value, unsigned other = 0,
                  uint64_t number = 0) {
    Finding f;
    f.file = file;
    f.field = field;
    f.fault = fault;
    f.record = static_cast<uint16_t>(record);
    f.other = static_cast<uint16_t>(other);
    f.value = value;
    f.number = number;
    switch (fault_kind(fault)) {
      case STOPS_KINMARK:
        ++summary->stopping;
        ++summary->faults;
        break;
      case SURPRISING_IDS:
        ++summary->faults;
        break;
      case WORTH_KNOWING:
        ++summary->notes;
        break;
    }
    sink(f, context);
  }
};

void emit_header(DatabaseFile file, const CheckedFile& checked,
                 size_t record_size, Emitter& emit) {
  const TableReading& r = checked.reading;
  if (r.header_bytes < record_size) {
    emit(file, 0, FIELD_COUNT, FAULT_HEADER_NOT_WHOLE, 0, 0, r.header_bytes);
    return;
  }
  if (r.records < r.count) {
    emit(file, 0, FIELD_COUNT, FAULT_RECORDS_MISSING, r.count, 0, r.records);
  } else {
    long long end = (r.count + 1ll) * static_cast<long long>(record_size);
    if (checked.length > end) {
      emit(file, 0, FIELD_COUNT, FAULT_BYTES_AFTER_RECORDS, r.count, 0,
           static_cast<uint64_t>(checked.length - end));
    }
  }
  if (file == FILE_INDIV) {
    char text[COUNT_FIELD_LENGTH + 1] = {};
    memcpy(text, r.count_field, COUNT_FIELD_LENGTH);
    unsigned kinclear = count_field_value(text);
    if (kinclear != r.count) {
      emit(file, 0, FIELD_COUNT, FAULT_KINCLEAR_COUNT, r.count, 0, kinclear);
    }
  }
}

// What a stopped run left of the undo files, as the recovery judged it.
void emit_undo_files(const CheckedDatabase& database, Emitter& emit) {
  if (database.undo.earlier != EARLIER_NONE) {
    emit(FILE_UNDO_EARLIER, 0, FIELD_COUNT, FAULT_RUN_STOPPED,
         database.undo_judgement.recovery);
  }
  if (database.undo.temporary) {
    emit(FILE_UNDO_TEMP, 0, FIELD_COUNT, FAULT_UNDO_FILE_UNFINISHED, 0);
  }
}

// A link beyond its table; true when there was one, since nothing more can
// be said of where it leads.
bool emit_beyond(const FamilyTables& t, DatabaseFile file, unsigned record,
                 RecordField field, unsigned value, Emitter& emit) {
  if (!link_beyond(t, field, value)) return false;
  emit(file, record, field, FAULT_LINK_BEYOND, value, 0, link_limit(t, field));
  return true;
}

// Whether `m` lies on the chain of marriages of `rin`, as the numbering
// walks it.
bool in_own_chain(const FamilyTables& t, const Work& w, unsigned rin,
                  unsigned m) {
  unsigned first = t.individuals[rin].first_marriage;
  if (!in_table(first, t.marriage_count)) return false;
  return on_chain(w.sides[side_of(t, rin)], first, m);
}

void emit_individual(const FamilyTables& t, const Work& w, unsigned r,
                     Emitter& emit) {
  const IndividualEntry& e = t.individuals[r];
  const Holders& held = w.holders[r];

  emit_beyond(t, FILE_INDIV, r, FIELD_NEXT_SIBLING, e.next_sibling, emit);
  const ByRecord& endless = w.endless_children;
  for (uint32_t i = endless.start[r]; i < endless.start[r + 1u]; ++i) {
    emit(FILE_INDIV, r, FIELD_NEXT_SIBLING, FAULT_CHILDREN_ENDLESS,
         e.next_sibling, endless.owner[i]);
  }
  if (held.low == 0 && e.next_sibling != 0) {
    emit(FILE_INDIV, r, FIELD_NEXT_SIBLING, FAULT_SIBLING_OUTSIDE_CHILDREN,
         e.next_sibling);
  }

  const unsigned fm = e.first_marriage;
  if (!emit_beyond(t, FILE_INDIV, r, FIELD_FIRST_MARRIAGE, fm, emit) &&
      fm != 0) {
    if (!is_partner(t.marriages[fm], r)) {
      emit(FILE_INDIV, r, FIELD_FIRST_MARRIAGE, FAULT_NOT_SPOUSE_OF_FIRST, fm);
    }
    if (w.own.other_side[r] != 0) {
      emit(FILE_INDIV, r, FIELD_FIRST_MARRIAGE, FAULT_BOTH_SIDES, fm,
           w.own.other_side[r]);
    }
  }

  const unsigned pm = e.parents_marriage;
  if (!emit_beyond(t, FILE_INDIV, r, FIELD_PARENTS_MARRIAGE, pm, emit) &&
      pm != 0) {
    unsigned first_child = t.marriages[pm].first_child;
    if (first_child > t.individual_count ||
        !on_chain(w.children, first_child, r)) {
      emit(FILE_INDIV, r, FIELD_PARENTS_MARRIAGE, FAULT_NOT_AMONG_CHILDREN, pm,
           pm);
    }
  }
  if (held.low != 0 && held.next == 0 && held.low != pm) {
    emit(FILE_INDIV, r, FIELD_PARENTS_MARRIAGE, FAULT_CHILD_OF_OTHER, pm,
         held.low);
  }
  if (held.next != 0) {
    emit(FILE_INDIV, r, FIELD_PARENTS_MARRIAGE, FAULT_CHILD_OF_SEVERAL, pm,
         held.low != pm ? held.low : held.next);
  }
  if (w.loop_starts[r]) {
    emit(FILE_INDIV, r, FIELD_PARENTS_MARRIAGE, FAULT_OWN_ANCESTOR, pm,
         w.ancestor_loop[r]);
  }

  if (w.shared_id[r] != 0) {
    emit(FILE_INDIV, r, FIELD_ID, FAULT_SHARED_ID, 0, w.shared_id[r]);
  }
}

// The partner `rin` of marriage `m` in the field `field`: whether the
// marriage is in their chain, and whether they are among its children.
void emit_partner(const FamilyTables& t, const Work& w, unsigned m,
                  RecordField field, unsigned rin, Emitter& emit) {
  if (!in_own_chain(t, w, rin, m)) {
    emit(FILE_MARR, m, field, FAULT_NOT_IN_SPOUSE_CHAIN, rin, rin);
  }
  unsigned first_child = t.marriages[m].first_child;
  if (first_child <= t.individual_count &&
      on_chain(w.children, first_child, rin)) {
    emit(FILE_MARR, m, field, FAULT_SPOUSE_AMONG_CHILDREN, rin, rin);
  }
}

void emit_marriage(const FamilyTables& t, const Work& w, unsigned m,
                   Emitter& emit) {
  const MarriageEntry& e = t.marriages[m];

  if (!emit_beyond(t, FILE_MARR, m, FIELD_HUSBAND, e.husband, emit) &&
      e.husband != 0) {
    emit_partner(t, w, m, FIELD_HUSBAND, e.husband, emit);
  }
  if (e.husband == 0 && e.wife == 0 && e.first_child == 0) {
    emit(FILE_MARR, m, FIELD_HUSBAND, FAULT_EMPTY_MARRIAGE, 0);
  }

  if (!emit_beyond(t, FILE_MARR, m, FIELD_WIFE, e.wife, emit) && e.wife != 0) {
    // A husband who is the wife too was judged as the husband.
    if (e.wife != e.husband) {
      emit_partner(t, w, m, FIELD_WIFE, e.wife, emit);
    } else {
      emit(FILE_MARR, m, FIELD_WIFE, FAULT_HUSBAND_IS_WIFE, e.wife, e.husband);
    }
    if (w.same_couple[m] != 0) {
      emit(FILE_MARR, m, FIELD_WIFE, FAULT_SAME_COUPLE, e.wife,
           w.same_couple[m]);
    }
  }

  emit_beyond(t, FILE_MARR, m, FIELD_FIRST_CHILD, e.first_child, emit);

  const ByRecord& links = w.marriage_links;
  for (MarriageSide side : {HUSBAND_SIDE, WIFE_SIDE}) {
    const RecordField field = next_marriage_field(side);
    const unsigned value = next_marriage(e, side);
    emit_beyond(t, FILE_MARR, m, field, value, emit);
    for (uint32_t i = links.start[m]; i < links.start[m + 1u]; ++i) {
      const unsigned char code = links.code[i];
      const bool husband_side =
          code == HUSBAND_ENDLESS || code == HUSBAND_ASTRAY;
      if (husband_side != (side == HUSBAND_SIDE)) continue;
      const bool endless = code == HUSBAND_ENDLESS || code == WIFE_ENDLESS;
      emit(FILE_MARR, m, field,
           endless ? FAULT_MARRIAGES_ENDLESS : FAULT_CHAIN_LEADS_ASTRAY, value,
           links.owner[i]);
    }
  }
}

// The words of a finding go either into a string, a column's text, or
// straight into the buffer of the lines that print_finding writes: a
// database with a fault in every link has hundreds of thousands of lines
// to print, and their cost is then the copying of their words. The words
// are written once, for both, through put().
void put(std::string* s, const char* text, size_t length) {
  s->append(text, length);
}

void write_lines(FindingLines* lines, const char* text, size_t length) {
  const SystemResult written = write_text(lines->out, text, length);
  if (!lines->written.failed()) lines->written = written;
}

void write_pending(FindingLines* lines) {
  if (lines->used > 0) write_lines(lines, lines->buffer, lines->used);
  lines->used = 0;
}

// A piece that does not fit goes out after what is there, never split, so
// that no character of a name is cut in two between writes.
void put(FindingLines* lines, const char* text, size_t length) {
  if (length > sizeof lines->buffer - lines->used) {
    write_pending(lines);
    if (length > sizeof lines->buffer) {
      write_lines(lines, text, length);
      return;
    }
  }
  memcpy(lines->buffer + lines->used, text, length);
  lines->used += length;
}

// Words whose length is known where they are written.
template <typename Out, size_t N>
void put(Out* out, const char (&text)[N]) {
  put(out, text, N - 1);
}

template <typename Out>
void put_text(Out* out, const char* text) {
  put(out, text, strlen(text));
}

template <typename Out>
void append_number(Out* s, uint64_t n) {
  char digits[20];
  char* start = digits + sizeof digits;
  do {
    *--start = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n != 0);
  put(s, start, static_cast<size_t>(digits + sizeof digits - start));
}

bool other_is_marriage(Fault fault) {
  switch (fault) {
    case FAULT_CHILDREN_ENDLESS:
    case FAULT_BOTH_SIDES:
    case FAULT_NOT_AMONG_CHILDREN:
    case FAULT_CHILD_OF_OTHER:
    case FAULT_CHILD_OF_SEVERAL:
    case FAULT_SAME_COUPLE:
      return true;
    default:
      return false;
  }
}

const char* kind_words(FindingKind kind) {
  switch (kind) {
    case STOPS_KINMARK:
      return "stops kinmark";
    case SURPRISING_IDS:
      return "surprising IDs";
    case WORTH_KNOWING:
      return "worth knowing";
  }
  return "";
}

const char* file_name(DatabaseFile file) {
  switch (file) {
    case FILE_INDIV:
      return INDIV_NAME;
    case FILE_MARR:
      return MARR_NAME;
    case FILE_UNDO_EARLIER:
      return UNDO_EARLIER_NAME;
    case FILE_UNDO_TEMP:
      return UNDO_TEMP_NAME;
  }
  return "";
}

bool is_undo_file(DatabaseFile file) {
  return file == FILE_UNDO_EARLIER || file == FILE_UNDO_TEMP;
}

template <typename Out>
void append_record(Out* s, const Finding& f) {
  if (f.record == 0) {
    put(s, "header");
    return;
  }
  if (f.file == FILE_INDIV) {
    put(s, "RIN ");
  } else {
    put(s, "MRIN ");
  }
  append_number(s, f.record);
}

// Nothing for a count that cannot be read.
template <typename Out>
void append_value(Out* s, const Finding& f, const FindingContext& c) {
  if (f.field == FIELD_ID) {
    const unsigned char* id = c.database->tables.individuals[f.record].id;
    const std::string text =
        printable_text(std::string(id, id + id_length(id)));
    put(s, text.data(), text.size());
  } else if (f.fault != FAULT_HEADER_NOT_WHOLE) {
    append_number(s, f.value);
  }
}

template <typename Out>
void append_other(Out* s, const Finding& f) {
  if (f.other == 0) return;
  if (other_is_marriage(f.fault)) {
    put(s, "MRIN ");
  } else {
    put(s, "RIN ");
  }
  append_number(s, f.other);
}

// The loop of an individual who is their own ancestor, from their RIN up
// through each parent and back.
template <typename Out>
void append_ancestor_loop(Out* s, const Finding& f, const FindingContext& c) {
  put(s, "RIN ");
  append_number(s, f.record);
  const unsigned limit = c.database->tables.individual_count + 1u;
  unsigned r = f.record;
  for (unsigned steps = 0; steps < limit; ++steps) {
    r = c.ancestor_loop[r];
    put(s, ", a child of RIN ");
    append_number(s, r);
    if (r == f.record || r == 0) break;
  }
}

// What KINUNDO.OLD says of the run that was under way, and what the next
// run of a tool that completes a stopped run does with it: the judgement
// of the recovery, in f.value.
template <typename Out>
void append_run_stopped(Out* s, const Finding& f, const FindingContext& c) {
  const UndoOnDisk& disk = c.database->undo;
  // KINUNDO.DAT records the run only where it is not the earlier file too.
  const bool recorded =
      disk.current == UNDO_READ && disk.earlier != EARLIER_SAME;
  if (recorded) {
    put(s, "the run that KINUNDO.DAT records, ");
    const std::string run = run_command_line(disk.undo);
    put(s, run.data(), run.size());
    put(s, ",");
  } else {
    put(s, "a run");
  }
  const char* const next = " the next run of kinmark, kinclear or kinundo ";
  switch (static_cast<Recovery>(f.value)) {
    case RECOVERY_NONE:
      return;
    case RECOVERY_FORGET:
      put_text(s, recorded ? " wrote all of its IDs but was stopped before "
                             "it ended;"
                           : " was stopped before its undo file took its "
                             "place, and wrote no ID;");
      put_text(s, next);
      put(s, "removes KINUNDO.OLD");
      return;
    case RECOVERY_PUT_BACK:
      put(s, " was stopped before it wrote an ID;");
      put_text(s, next);
      if (disk.earlier == EARLIER_FILE) {
        put(s,
            "puts KINUNDO.OLD back as KINUNDO.DAT, the undo file of the "
            "run before");
      } else if (disk.current == UNDO_READ) {
        put(s,
            "removes KINUNDO.DAT and KINUNDO.OLD, as there was no undo "
            "file before that run");
      } else {
        put(s,
            "removes KINUNDO.OLD, as there was no undo file before that "
            "run");
      }
      return;
    case RECOVERY_INTERRUPTED:
      put(s,
          " was stopped part of the way through its IDs; kinmark and "
          "kinclear stop until kinundo takes the run back or kinundo --redo "
          "finishes it");
      return;
  }
}

template <typename Out>
void append_fault(Out* s, const Finding& f, const FindingContext& c) {
  const bool husband = f.field == FIELD_HUSBAND;
  switch (f.fault) {
    case FAULT_HEADER_NOT_WHOLE:
      put(s, "the header is not whole: the file holds only ");
      append_number(s, f.number);
      put(s, " bytes");
      return;
    case FAULT_RECORDS_MISSING:
      put(s, "the file ends after ");
      append_number(s, f.number);
      put(s, " whole records");
      return;
    case FAULT_LINK_BEYOND: {
      const bool individuals = links_to_individual(f.field);
      put(s, "beyond the ");
      append_number(s, f.number);
      if (individuals) {
        put(s, " individuals of ");
        put(s, INDIV_NAME);
      } else {
        put(s, " marriages of ");
        put(s, MARR_NAME);
      }
      return;
    }
    case FAULT_CHILDREN_ENDLESS:
      put(s, "leads back into a chain of children that never ends");
      return;
    case FAULT_MARRIAGES_ENDLESS:
      put(s, "leads back into a chain of marriages that never ends");
      return;
    case FAULT_SIBLING_OUTSIDE_CHILDREN:
      put(s, "this individual is in no marriage's children");
      return;
    case FAULT_NOT_SPOUSE_OF_FIRST:
      put(s, "this individual is neither husband nor wife of that marriage");
      return;
    case FAULT_BOTH_SIDES:
      put(s, "husband in one marriage of this chain and wife in another");
      return;
    case FAULT_NOT_AMONG_CHILDREN:
      put(s, "the children of that marriage do not include this individual");
      return;
    case FAULT_CHILD_OF_OTHER:
      put(s,
          "this individual is among the children of a marriage it does not "
          "name");
      return;
    case FAULT_CHILD_OF_SEVERAL:
      put(s, "this individual is among the children of more than one marriage");
      return;
    case FAULT_OWN_ANCESTOR:
      put(s, "this individual is their own ancestor: ");
      append_ancestor_loop(s, f, c);
      return;
    case FAULT_NOT_IN_SPOUSE_CHAIN:
      put_text(s,
               husband
                   ? "this marriage is not in the husband's chain of marriages"
                   : "this marriage is not in the wife's chain of marriages");
      return;
    case FAULT_SPOUSE_AMONG_CHILDREN:
      put_text(s, husband ? "the husband is among the children of this marriage"
                          : "the wife is among the children of this marriage");
      return;
    case FAULT_HUSBAND_IS_WIFE:
      put(s, "the wife is the husband too");
      return;
    case FAULT_EMPTY_MARRIAGE:
      put(s, "the marriage has no husband, no wife and no children");
      return;
    case FAULT_SAME_COUPLE:
      put(s, "the same husband and wife as another marriage");
      return;
    case FAULT_CHAIN_LEADS_ASTRAY:
      put(s,
          "leads an individual's chain of marriages to one of which they are "
          "neither husband nor wife");
      return;
    case FAULT_BYTES_AFTER_RECORDS:
      append_number(s, f.number);
      put(s, " bytes follow the counted records");
      return;
    case FAULT_KINCLEAR_COUNT:
      put(s, "kinclear reads this count as ");
      append_number(s, f.number);
      return;
    case FAULT_SHARED_ID:
      put(s, "another individual holds the same ID");
      return;
    case FAULT_RUN_STOPPED:
      append_run_stopped(s, f, c);
      return;
    case FAULT_UNDO_FILE_UNFINISHED:
      put(s,
          "a run was stopped while it wrote its undo file, before it wrote "
          "an ID; the next run of kinmark or kinclear that changes an ID "
          "writes its own in its place");
      return;
  }
}

}  // namespace

bool load_checked_database(CheckedDatabase* database, FILE* err) {
  FileIdentity& indiv = database->tables.indiv_file;
  if (!read_database_file(INDIV_NAME, false, &database->tables,
                          &database->indiv.reading, &indiv, err)) {
    return false;
  }
  database->indiv.length = indiv.length;
  FileIdentity identity;
  if (!read_database_file(MARR_NAME, false, &database->tables,
                          &database->marr.reading, &identity, err)) {
    return false;
  }
  database->marr.length = identity.length;
  return true;
}

bool load_checked_undo_files(FILE* indiv, CheckedDatabase* database,
                             FILE* err) {
  return judge_undo_files_on_disk(indiv, READER_WORDS, print_no_memory, false,
                                  &database->undo, &database->undo_judgement,
                                  err);
}

FindingKind fault_kind(Fault fault) {
  if (fault <= FAULT_MARRIAGES_ENDLESS) return STOPS_KINMARK;
  if (fault <= FAULT_CHAIN_LEADS_ASTRAY) return SURPRISING_IDS;
  return WORTH_KNOWING;
}

bool check_database(const CheckedDatabase& database, const FindingSink& sink,
                    CheckSummary* summary, FILE* err) {
  *summary = CheckSummary();
  const FamilyTables& t = database.tables;
  Work work;
  const char* file = INDIV_NAME;
  if (!prepare(t, &work, &file)) {
    fprintf(err, MSG_NO_MEMORY, file);
    return false;
  }
  Emitter emit{sink, FindingContext(), summary};
  emit.context.database = &database;
  emit.context.ancestor_loop = work.ancestor_loop.get();

  emit_header(FILE_INDIV, database.indiv, INDIV_RECORD_SIZE, emit);
  for (unsigned r = 1; r <= t.individual_count; ++r) {
    emit_individual(t, work, r, emit);
  }
  emit_header(FILE_MARR, database.marr, MARR_RECORD_SIZE, emit);
  for (unsigned m = 1; m <= t.marriage_count; ++m) {
    emit_marriage(t, work, m, emit);
  }
  emit_undo_files(database, emit);
  return true;
}

FindingFields finding_fields(const Finding& f, const FindingContext& c) {
  FindingFields fields;
  fields.file = file_name(f.file);
  if (!is_undo_file(f.file)) {
    append_record(&fields.record, f);
    fields.field = record_field_name(f.field);
    append_value(&fields.value, f, c);
  }
  fields.kind = kind_words(fault_kind(f.fault));
  append_fault(&fields.fault, f, c);
  append_other(&fields.other_record, f);
  return fields;
}

void print_finding(FindingLines* lines, const Finding& finding,
                   const FindingContext& context, std::string_view name) {
  put_text(lines, file_name(finding.file));
  if (!is_undo_file(finding.file)) {
    put(lines, " ");
    append_record(lines, finding);
    if (!name.empty()) {
      put(lines, "  ");
      put(lines, name.data(), name.size());
      put(lines, "  ");
    } else {
      put(lines, " ");
    }
    put_text(lines, record_field_name(finding.field));
    // No value, and no blank before it, for a count that cannot be read.
    if (finding.fault != FAULT_HEADER_NOT_WHOLE) {
      put(lines, " ");
      append_value(lines, finding, context);
    }
  }
  put(lines, ": ");
  append_fault(lines, finding, context);
  if (finding.other != 0) {
    put(lines, " (");
    append_other(lines, finding);
    put(lines, ")");
  }
  put(lines, " [");
  put_text(lines, kind_words(fault_kind(finding.fault)));
  put(lines, "]\n");
}

void print_check_summary(FindingLines* lines, const CheckSummary& summary) {
  write_pending(lines);
  FILE* out = lines->out;
  if (summary.faults == 0) {
    fputs("database consistent\n", out);
  } else {
    fprintf(out, "faults: %lu, of which %lu stop kinmark\n", summary.faults,
            summary.stopping);
  }
}

}  // namespace kin
