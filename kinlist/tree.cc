#include "kinlist/tree.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "kinlist/explain.h"

namespace kin {
namespace {

const char MSG_TREE_STORED[] = "  (INDIV2.DAT holds %s)";

struct Frame {
  uint16_t rin;
  std::string indent;  // drawn before the connector of this line
  bool last;           // the last under its predecessor
  bool root;
};

}  // namespace

void print_tree(const Kinship& kinship, const Reach* reached,
                const std::vector<std::string>& stored, FILE* out) {
  const std::vector<std::string>& ids = kinship.computed_ids;
  if (ids.empty()) return;  // nothing was computed
  const unsigned count = static_cast<unsigned>(ids.size()) - 1;
  std::vector<uint16_t> roots;
  std::vector<std::vector<uint16_t>> below(count + 1u);
  for (unsigned r = 1; r <= count; ++r) {
    if (ids[r].empty() || !kinship.states[r].known) continue;
    uint16_t rin = static_cast<uint16_t>(r);
    if (reached[r].step == REACHED_AS_SPOUSE ||
        reached[r].step == REACHED_AS_CHILD) {
      below[reached[r].from].push_back(rin);
    } else {
      roots.push_back(rin);
    }
  }
  std::stable_sort(roots.begin(), roots.end(), [&](uint16_t a, uint16_t b) {
    return kinship.states[a].ancestor_number <
           kinship.states[b].ancestor_number;
  });
  auto genealogical = [&](uint16_t a, uint16_t b) {
    return id_order_before(kinship.scheme, ids[a], ids[b]);
  };
  // Depth-first with a stack of its own: a line of descent may be as long
  // as the table.
  std::vector<Frame> stack;
  for (size_t i = roots.size(); i-- > 0;) {
    stack.push_back({roots[i], "", false, true});
  }
  while (!stack.empty()) {
    Frame f = stack.back();
    stack.pop_back();
    std::string line = f.root ? "" : f.indent + (f.last ? "`-- " : "|-- ");
    fprintf(out, "%s%s  %u  %s", line.c_str(), printable_id(ids[f.rin]).c_str(),
            unsigned{f.rin}, term_of(kinship, kinship.states[f.rin]).c_str());
    if (f.rin < stored.size() && stored[f.rin] != ids[f.rin]) {
      fprintf(out, MSG_TREE_STORED,
              stored[f.rin].empty() ? "no ID"
                                    : printable_id(stored[f.rin]).c_str());
    }
    fputc('\n', out);
    std::vector<uint16_t>& next = below[f.rin];
    std::stable_sort(next.begin(), next.end(), genealogical);
    std::string indent = f.root ? "" : f.indent + (f.last ? "    " : "|   ");
    for (size_t i = next.size(); i-- > 0;) {
      stack.push_back({next[i], indent, i + 1 == next.size(), false});
    }
  }
}

}  // namespace kin
