#include "kinlist/tree.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "kinlist/explain.h"

namespace kin {
namespace {

// A line still to be drawn: a pending frame holds its depth, not its
// indent, since a deep tree holds as many frames as levels.
struct Frame {
  uint16_t rin;
  uint32_t depth;  // 0 for a root
  bool last;       // the last under its predecessor
};

// The individuals drawn under each one, by RIN: those under RIN r are
// under[start[r]] to under[start[r + 1] - 1], in RIN order.
struct Below {
  std::vector<uint32_t> start;
  std::vector<uint16_t> under;
};

bool drawn(const Kinship& kinship, unsigned r) {
  return kinship.computed_ids[r][0] != 0 && kinship.states[r].known;
}

bool under_another(const Reach& how) {
  return how.step == REACHED_AS_SPOUSE || how.step == REACHED_AS_CHILD;
}

Below below_each(const Kinship& kinship, const Reach* reached, unsigned count) {
  Below below;
  below.start.assign(count + 2u, 0);
  for (unsigned r = 1; r <= count; ++r) {
    if (drawn(kinship, r) && under_another(reached[r])) {
      ++below.start[reached[r].from + 1u];
    }
  }
  for (unsigned r = 1; r <= count + 1u; ++r) {
    below.start[r] += below.start[r - 1];
  }
  below.under.resize(below.start[count + 1u]);
  std::vector<uint32_t> next(below.start.begin(), below.start.end() - 1);
  for (unsigned r = 1; r <= count; ++r) {
    if (drawn(kinship, r) && under_another(reached[r])) {
      below.under[next[reached[r].from]++] = static_cast<uint16_t>(r);
    }
  }
  return below;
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

}  // namespace

void print_tree(const Kinship& kinship, const Reach* reached,
                const std::vector<IdField>& stored, FILE* out) {
  if (kinship.computed_ids.empty() || !kinship.computed) return;
  const unsigned count = static_cast<unsigned>(kinship.computed_ids.size()) - 1;
  std::vector<uint16_t> roots;
  for (unsigned r = 1; r <= count; ++r) {
    if (drawn(kinship, r) && !under_another(reached[r])) {
      roots.push_back(static_cast<uint16_t>(r));
    }
  }
  std::stable_sort(roots.begin(), roots.end(), [&](uint16_t a, uint16_t b) {
    return kinship.states[a].ancestor_number <
           kinship.states[b].ancestor_number;
  });
  Below below = below_each(kinship, reached, count);
  auto computed = [&kinship](uint16_t rin) {
    return computed_id(kinship, rin);
  };
  // Depth-first with a stack of its own: a line of descent may be as long
  // as the table. last_at[d] is the `last` of the line drawn at depth d on
  // the way down to the line being drawn.
  std::vector<Frame> stack;
  for (size_t i = roots.size(); i-- > 0;) stack.push_back({roots[i], 0, false});
  std::vector<bool> last_at;
  std::string line;
  while (!stack.empty()) {
    const Frame f = stack.back();
    stack.pop_back();
    last_at.resize(f.depth + 1u);
    last_at[f.depth] = f.last;
    line_start(f, last_at, &line);
    const std::string id = computed(f.rin);
    line += printable_id(id) + "  " + std::to_string(f.rin) + "  " +
            computed_term(kinship, f.rin);
    if (f.rin < stored.size()) {
      const std::string held = field_text(stored[f.rin].data());
      if (held != id) {
        line += "  (INDIV2.DAT holds " +
                (held.empty() ? std::string("no ID") : printable_id(held)) +
                ")";
      }
    }
    line += '\n';
    fwrite(line.data(), 1, line.size(), out);
    auto first = below.under.begin() + below.start[f.rin];
    auto end = below.under.begin() + below.start[f.rin + 1u];
    std::vector<uint16_t> next(first, end);
    sort_by_id(kinship.scheme, computed, &next);
    for (size_t i = next.size(); i-- > 0;) {
      stack.push_back({next[i], f.depth + 1, i + 1 == next.size()});
    }
  }
}

}  // namespace kin
