#include "kinlist/tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "familydb/undo_file.h"
#include "kinlist/explain.h"
#include "kinlist/names.h"
#include "numbering/id_symbols.h"
#include "platform/output_mode.h"

namespace kin {
namespace {

const char TREE_NO_IDS[] =
    "No individual holds an ID of the run that the tree would draw; kinlist "
    "--tree --preview draws what kinmark would number (kinlist's own "
    "options go before --preview).\n";
const char TREE_OTHER_IDS[] =
    "individuals who hold an ID that the run did not give them: %u\n";

// A line still to be drawn: a pending frame holds its depth, not its
// indent, since a deep tree holds as many frames as levels.
struct Frame {
  uint16_t rin;
  uint32_t depth;  // 0 for a root
  bool last;       // the last under the line above it
};

// The lines drawn under each line, by RIN: those under RIN r are
// under[start[r]] to under[start[r + 1] - 1], in the order they are drawn.
struct Below {
  std::vector<uint32_t> start;
  std::vector<uint16_t> under;
};

// Where a line goes and what it says, from one computation of a run.
struct TreeFamily {
  const FamilyTables& tables;
  const ChainTables& chains;
  const Kinship& kinship;
  const Reach* reached;
  unsigned count;

  bool drawn(unsigned r) const {
    return kinship.computed_ids[r][0] != 0 && kinship.states[r].known;
  }

  // Whether `spouse` took their ID as the spouse of `from` in `marriage`:
  // the line of that marriage under `from`.
  bool spouse_line(uint16_t spouse, uint16_t from, uint16_t marriage) const {
    const Reach& how = reached[spouse];
    return how.step == REACHED_AS_SPOUSE && how.from == from &&
           how.marriage == marriage && drawn(spouse);
  }

  // The line that `r` is drawn under; 0 for a root. A child goes under the
  // spouse line of the marriage it was reached through, where its parent
  // has one, else under that parent; every other individual under the one
  // it was reached from, an ancestor under the child it was reached
  // through.
  uint16_t line_above(unsigned r) const {
    const Reach& how = reached[r];
    if (how.step == REACHED_NOT) return 0;
    if (how.step == REACHED_AS_CHILD && how.marriage != 0) {
      const MarriageEntry& m = tables.marriages[how.marriage];
      const uint16_t other = m.husband == how.from ? m.wife
                             : m.wife == how.from  ? m.husband
                                                   : 0;
      if (other != 0 && spouse_line(other, how.from, how.marriage)) {
        return other;
      }
    }
    return how.from;
  }
};

// The order of the lines under one line: its spouses and children first,
// by the place of their marriage in its chain of marriages, a spouse before
// the children of the marriage and those in the order of its chain of
// children; then its parents, the father first.
struct Order {
  uint64_t major;  // the parents after every descendant: by ancestor number
  uint32_t place;  // of the marriage in the chain
  uint32_t minor;  // 0 for the spouse; a child by its place in its chain
  uint16_t rin;
};

bool order_before(const Order& a, const Order& b) {
  if (a.major != b.major) return a.major < b.major;
  if (a.place != b.place) return a.place < b.place;
  if (a.minor != b.minor) return a.minor < b.minor;
  return a.rin < b.rin;
}

// Sorts the lines under `person`. room->place holds 0 for every MRIN, and
// does again on return: the places of the marriages of `person`'s chain are put
// into it for the sort. The chain is walked only as far as a marriage can
// have a letter, as far as the numbering gives spouses; a marriage further
// on, whose children the numbering may still have reached, goes after
// those, by MRIN.
struct SortRoom {
  std::vector<uint32_t> place;  // by MRIN
  std::vector<uint16_t> marked;
  std::vector<Order> order;
};

void sort_under(const TreeFamily& family, uint16_t person, SortRoom* room,
                uint16_t* first, uint16_t* end) {
  if (end - first < 2) return;
  const FamilyTables& tables = family.tables;
  std::vector<uint32_t>& place = room->place;
  std::vector<uint16_t>& marked = room->marked;
  std::vector<Order>& order = room->order;
  marked.clear();
  if (tables.individuals[person].first_marriage != 0) {
    const MarriageSide side = marriage_side(tables, person);
    uint32_t k = 1;
    for (uint16_t m = tables.individuals[person].first_marriage;
         m != 0 && k <= LAST_MARRIAGE_LETTER;
         m = next_marriage(tables.marriages[m], side), ++k) {
      if (place[m] != 0) continue;
      place[m] = k;
      marked.push_back(m);
    }
  }
  order.clear();
  for (uint16_t* at = first; at != end; ++at) {
    const Reach& how = family.reached[*at];
    Order o{0, 0, 0, *at};
    if (how.step == REACHED_AS_PARENT) {
      o.major = 1 + family.kinship.states[*at].ancestor_number;
    } else {
      const uint32_t k =
          how.marriage <= tables.marriage_count ? place[how.marriage] : 0;
      o.place = k != 0 ? k
                       : static_cast<uint32_t>(LAST_MARRIAGE_LETTER) + 1u +
                             how.marriage;
      // The first child of a chain has the most children from it on.
      if (how.step == REACHED_AS_CHILD) {
        o.minor = 0x10000u - family.chains.chain_length[*at];
      }
    }
    order.push_back(o);
  }
  std::sort(order.begin(), order.end(), order_before);
  for (size_t i = 0; i < order.size(); ++i) first[i] = order[i].rin;
  for (uint16_t m : marked) place[m] = 0;
}

Below below_each(const TreeFamily& family, std::vector<uint16_t>* roots) {
  const unsigned count = family.count;
  std::vector<uint16_t> above(count + 1u, 0);
  Below below;
  below.start.assign(count + 2u, 0);
  for (unsigned r = 1; r <= count; ++r) {
    if (!family.drawn(r)) continue;
    above[r] = family.line_above(r);
    if (above[r] == 0) {
      roots->push_back(static_cast<uint16_t>(r));
    } else {
      ++below.start[above[r] + 1u];
    }
  }
  for (unsigned r = 1; r <= count + 1u; ++r) {
    below.start[r] += below.start[r - 1];
  }
  below.under.resize(below.start[count + 1u]);
  std::vector<uint32_t> next(below.start.begin(), below.start.end() - 1);
  for (unsigned r = 1; r <= count; ++r) {
    if (family.drawn(r) && above[r] != 0) {
      below.under[next[above[r]]++] = static_cast<uint16_t>(r);
    }
  }
  SortRoom room;
  room.place.assign(family.tables.marriage_count + 1u, 0);
  for (unsigned r = 1; r <= count; ++r) {
    uint16_t* first = below.under.data() + below.start[r];
    uint16_t* end = below.under.data() + below.start[r + 1u];
    sort_under(family, static_cast<uint16_t>(r), &room, first, end);
  }
  std::stable_sort(roots->begin(), roots->end(), [&](uint16_t a, uint16_t b) {
    return family.kinship.states[a].ancestor_number <
           family.kinship.states[b].ancestor_number;
  });
  return below;
}

// The partners that each line names as "married to", by RIN: those of RIN
// r are partners[start[r]] to partners[start[r + 1] - 1], by MRIN. A
// marriage is named where both partners are in the tree and neither is
// drawn as the other's spouse in it, nor are both drawn as the parents
// through it, nor is it the base couple's: every other marriage between
// two lines, a cousin marriage or a pedigree that meets itself, would
// otherwise not show.
struct MarriedTo {
  std::vector<uint32_t> start;
  std::vector<uint16_t> partners;
};

MarriedTo married_to(const TreeFamily& family) {
  const FamilyTables& tables = family.tables;
  const RunOptions& run = family.kinship.options;
  auto named = [&](unsigned m) {
    const MarriageEntry& e = tables.marriages[m];
    const uint16_t h = e.husband, w = e.wife;
    if (h == 0 || w == 0 || h == w || h > family.count || w > family.count ||
        !family.drawn(h) || !family.drawn(w)) {
      return false;
    }
    if (run.base_is_couple && m == run.base_number) return false;
    const uint16_t mrin = static_cast<uint16_t>(m);
    if (family.spouse_line(w, h, mrin) || family.spouse_line(h, w, mrin)) {
      return false;
    }
    const Reach& hr = family.reached[h];
    const Reach& wr = family.reached[w];
    return !(hr.step == REACHED_AS_PARENT && hr.marriage == mrin &&
             wr.step == REACHED_AS_PARENT && wr.marriage == mrin);
  };
  MarriedTo married;
  married.start.assign(family.count + 2u, 0);
  for (unsigned m = 1; m <= tables.marriage_count; ++m) {
    if (!named(m)) continue;
    ++married.start[tables.marriages[m].husband + 1u];
    ++married.start[tables.marriages[m].wife + 1u];
  }
  for (unsigned r = 1; r <= family.count + 1u; ++r) {
    married.start[r] += married.start[r - 1];
  }
  married.partners.resize(married.start[family.count + 1u]);
  std::vector<uint32_t> next(married.start.begin(), married.start.end() - 1);
  for (unsigned m = 1; m <= tables.marriage_count; ++m) {
    if (!named(m)) continue;
    const MarriageEntry& e = tables.marriages[m];
    married.partners[next[e.husband]++] = e.wife;
    married.partners[next[e.wife]++] = e.husband;
  }
  return married;
}

// The text of a line before its ID: the indent of each level above it,
// whose `last` of the line at that level on the way down says whether its
// branch goes on, and the line's own connector; a line below
// TREE_INDENT_DEPTH keeps the indent of that depth and says its own.
void line_start(const Frame& f, const std::vector<bool>& last_at,
                std::string* line) {
  line->clear();
  if (f.depth == 0) return;
  const uint32_t shown = std::min<uint32_t>(f.depth, TREE_INDENT_DEPTH);
  for (uint32_t level = 1; level < shown; ++level) {
    *line += last_at[level] ? "    " : "|   ";
  }
  *line += f.last ? "`-- " : "|-- ";
  if (f.depth > TREE_INDENT_DEPTH) {
    *line += "[depth " + std::to_string(f.depth) + "] ";
  }
}

// How many individuals hold the ID that the run gives them, and how many
// hold another one or one it does not give.
struct Holders {
  unsigned of_the_run = 0;
  unsigned other = 0;
};

Holders count_holders(const TreeFamily& family,
                      const std::vector<IdField>& stored) {
  Holders holders;
  for (unsigned r = 1; r <= family.count && r < stored.size(); ++r) {
    const std::string held = field_text(stored[r].data());
    if (held.empty()) continue;
    if (family.drawn(r) && held == computed_id(family.kinship, r)) {
      ++holders.of_the_run;
    } else {
      ++holders.other;
    }
  }
  return holders;
}

// The text of `f`'s line after its indent: "ID  RIN  [name  ]term", the
// marriages that no spouse line shows, and the ID that INDIV2.DAT holds
// where it holds another.
void line_text(const ListingRun& listing, const MarriedTo& married,
               const Frame& f, std::string* line) {
  const Kinship& kinship = listing.kinship;
  const std::string id = computed_id(kinship, f.rin);
  *line += printable_text(id) + "  " + std::to_string(f.rin);
  if (listing.with_names) *line += "  " + name_column(listing.names, f.rin);
  *line += "  " + computed_term(kinship, f.rin);
  const uint32_t first = married.start[f.rin];
  for (uint32_t k = first; k < married.start[f.rin + 1u]; ++k) {
    *line += k == first ? "  married to " : ", ";
    *line += printable_text(computed_id(kinship, married.partners[k]));
  }
  if (f.rin < listing.fields.size()) {
    const std::string held = field_text(listing.fields[f.rin].data());
    if (held != id) {
      *line += "  (INDIV2.DAT holds " +
               (held.empty() ? std::string("no ID") : printable_text(held)) +
               ")";
    }
  }
  *line += '\n';
}

// Draws every line of the tree, counting the names in *counts. A line that
// fails does not stop the rest, as a table goes on; the first failure is
// returned.
SystemResult draw_tree(const TreeFamily& family, const ListingRun& listing,
                       FILE* out, NameCounts* counts) {
  std::vector<uint16_t> roots;
  const Below below = below_each(family, &roots);
  const MarriedTo married = married_to(family);
  // Depth-first with a stack of its own: a line of descent may be as long
  // as the table. last_at[d] is the `last` of the line drawn at depth d on
  // the way down to the line being drawn.
  std::vector<Frame> stack;
  for (size_t i = roots.size(); i-- > 0;) stack.push_back({roots[i], 0, false});
  std::vector<bool> last_at;
  std::string line;
  SystemResult written = system_ok();
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    last_at.resize(f.depth + 1u);
    last_at[f.depth] = f.last;
    line_start(f, last_at, &line);
    line_text(listing, married, f, &line);
    if (listing.with_names) count_name(listing.names, f.rin, counts);
    const SystemResult line_written = write_text(out, line.data(), line.size());
    if (!written.failed()) written = line_written;
    const uint32_t first = below.start[f.rin];
    const uint32_t end = below.start[f.rin + 1u];
    for (uint32_t i = end; i-- > first;) {
      stack.push_back({below.under[i], f.depth + 1, i + 1 == end});
    }
  }
  return written;
}

}  // namespace

SystemResult print_tree(const ListOptions& options, const ListingRun& listing,
                        FILE* out) {
  print_names_head(options, listing, out);
  const Kinship& kinship = listing.kinship;
  const bool computed = kinship.computed && !kinship.computed_ids.empty();
  const TreeFamily family{
      listing.tables, listing.chains, kinship, listing.reached.data(),
      computed ? static_cast<unsigned>(kinship.computed_ids.size()) - 1 : 0};
  // A preview draws what is not there yet; the tree of the IDs as they are
  // says where they are not the run's.
  Holders holders;
  if (!options.preview) holders = count_holders(family, listing.fields);
  NameCounts counts;
  SystemResult written = system_ok();
  if (computed && (options.preview || holders.of_the_run > 0)) {
    written = draw_tree(family, listing, out, &counts);
  } else {
    fputs(TREE_NO_IDS, out);
  }
  if (listing.with_names) {
    print_names_summary(listing.names, counts, names_stream(options, out));
  }
  // The count stays the last line, after which the tree is explained.
  if (holders.other > 0) fprintf(out, TREE_OTHER_IDS, holders.other);
  return written;
}

}  // namespace kin
