// Properties of whole kinmark runs on generated families, checked on the
// files that the real binaries leave: not a second copy of the numbering,
// but what any correct numbering must satisfy.

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "tests/family_gen.h"
#include "tests/run_tool.h"
#include "tests/testdb.h"

namespace {

using kintest::Database;
using kintest::RunResult;
using kintest::ScratchDir;

// Old IDs that begin with "~", which no numbering ever puts first, so that
// an ID beginning with a digit after a run is one that the run gave. Which
// old IDs are empty, full or hold bytes after a zero byte stays as the
// generator made it: only that decides what loading locks.
Database with_marked_old_ids(Database db) {
  for (kintest::Person& p : db.people) {
    if (!p.id.empty() && p.id[0] != '\0') p.id = ("~" + p.id).substr(0, 10);
  }
  return db;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string leading_digits(const std::string& id) {
  size_t n = 0;
  while (n < id.size() && is_digit(id[n])) ++n;
  return id.substr(0, n);
}

// The ID field bytes of RIN `rin`.
std::string id_field(const std::string& indiv, unsigned rin) {
  return indiv.substr(kin::id_field_position(rin), kin::ID_LENGTH);
}

// Generations above `rin` along the longest line of its ancestry.
unsigned ancestry_depth(const Database& db, unsigned rin,
                        std::vector<int>* memo) {
  if (rin == 0) return 0;
  int& d = (*memo)[rin];
  if (d >= 0) return static_cast<unsigned>(d);
  unsigned pm = db.people[rin - 1].parents_marriage;
  unsigned above = 0;
  if (pm != 0) {
    const kintest::Marriage& m = db.marriages[pm - 1];
    unsigned h = ancestry_depth(db, m.husband, memo);
    unsigned w = ancestry_depth(db, m.wife, memo);
    above = 1 + (h > w ? h : w);
  }
  d = static_cast<int>(above);
  return above;
}

struct Scenario {
  std::string name;
  Database db;
  std::vector<std::string> base_args;  // -r# or -m#, and -a when off
  bool couple = false;
  bool ancestors = true;
};

RunResult kinmark(const ScratchDir& dir, std::vector<std::string> args) {
  return kintest::run_tool(kintest::kinmark_binary(), args, dir.path());
}

std::vector<std::string> plus(std::vector<std::string> args,
                              const std::string& more) {
  args.push_back(more);
  return args;
}

// The family's links as the design defines relatives: spouses are the
// other partners of one's marriages, children the chains of those
// marriages.
struct Relatives {
  std::vector<std::vector<unsigned>> spouses_and_children;  // by RIN
};

Relatives relatives_of(const Database& db) {
  Relatives r;
  r.spouses_and_children.resize(db.people.size() + 1);
  for (const kintest::Marriage& m : db.marriages) {
    std::vector<unsigned> children;
    for (unsigned c = m.first_child; c != 0;
         c = db.people[c - 1].next_sibling) {
      children.push_back(c);
    }
    for (unsigned partner : {m.husband, m.wife}) {
      if (partner == 0) continue;
      std::vector<unsigned>& list = r.spouses_and_children[partner];
      unsigned other = partner == m.husband ? m.wife : m.husband;
      if (other != 0) list.push_back(other);
      list.insert(list.end(), children.begin(), children.end());
    }
  }
  return r;
}

// Checks the IDs that one run gave (those that now begin with a digit).
void check_given_ids(const Scenario& s, const std::string& indiv,
                     bool overwrite_ids) {
  const Database& db = s.db;
  const unsigned count = static_cast<unsigned>(db.people.size());
  std::vector<std::string> id(count + 1);
  std::vector<bool> given(count + 1, false);
  std::set<std::string> numbers;  // IDs of digits only: the ancestor numbers
  for (unsigned k = 1; k <= count; ++k) {
    id[k] = kintest::id_of(indiv, k);
    given[k] = !id[k].empty() && is_digit(id[k][0]);
    if (given[k] && leading_digits(id[k]) == id[k]) numbers.insert(id[k]);
  }

  for (unsigned k = 1; k <= count; ++k) {
    if (!given[k]) continue;
    SCOPED_TRACE("RIN " + std::to_string(k) + " ID " + id[k]);
    if (!s.ancestors) {
      // Every ID extends the base's "1", or a partner's "2" or "3".
      EXPECT_NE(std::string(s.couple ? "23" : "1").find(id[k][0]),
                std::string::npos);
      continue;
    }
    // The leading number is the base's 1, a partner's 2 or 3, or an
    // ancestor number of this run: each of those is an ID of digits only.
    EXPECT_EQ(numbers.count(leading_digits(id[k])), 1u);
    // An ancestor number n above the base's is the father (n even) or the
    // mother (n odd) of the individual numbered n / 2. Ten digits fill the
    // field, so a spouse or child of such an ancestor carries the same
    // text; only shorter numbers are sure to be ancestors.
    if (id[k].size() < kin::ID_LENGTH && leading_digits(id[k]) == id[k]) {
      unsigned long long n = std::stoull(id[k]);
      unsigned long long lowest = s.couple ? 4 : 2;
      if (n < lowest) continue;
      std::string child_number = std::to_string(n / 2);
      bool found = false;
      for (unsigned c = 1; c <= count && !found; ++c) {
        if (id[c] != child_number) continue;
        unsigned pm = db.people[c - 1].parents_marriage;
        if (pm == 0) continue;
        const kintest::Marriage& m = db.marriages[pm - 1];
        found = (n % 2 == 0 ? m.husband : m.wife) == k;
      }
      EXPECT_TRUE(found) << "no child numbered " << child_number;
    }
  }

  // Everyone reached passes an ID on to every spouse and child, except to
  // those that loading closed: the skip-marked, and under -o those with an
  // ID of their own. (No generated family has more children or marriages
  // than the symbols and letters can number.)
  Relatives r = relatives_of(db);
  for (unsigned k = 1; k <= count; ++k) {
    if (!given[k]) continue;
    for (unsigned other : r.spouses_and_children[k]) {
      if (given[other]) continue;
      const kintest::Person& p = db.people[other - 1];
      bool closed_at_loading =
          p.mark == kin::SKIP_MARK ||
          (!overwrite_ids && !p.id.empty() && p.id[0] != '\0');
      EXPECT_TRUE(closed_at_loading)
          << "RIN " << other << " is a spouse or child of RIN " << k << " (ID "
          << id[k] << ") but got no ID";
    }
  }
}

void check_scenario(const Scenario& s) {
  SCOPED_TRACE(s.name);
  const unsigned count = static_cast<unsigned>(s.db.people.size());
  const std::string original = kintest::indiv_file(s.db);
  const std::string marr = kintest::marr_file(s.db);

  std::string overwritten;  // the +o run on the original
  for (const char* o : {"+o", "-o"}) {
    SCOPED_TRACE(o);
    ScratchDir dir;
    dir.write_database(s.db);
    RunResult first = kinmark(dir, plus(s.base_args, o));
    ASSERT_EQ(first.status, 0) << first.err;
    const std::string once = dir.indiv();
    EXPECT_TRUE(kintest::same_outside_ids(original, once, count));
    // A second identical run changes nothing.
    RunResult second = kinmark(dir, plus(s.base_args, o));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_TRUE(dir.indiv() == once) << "the second run changed INDIV2.DAT";
    EXPECT_TRUE(dir.marr() == marr);
    check_given_ids(s, once, o[0] == '+');
    if (o[0] == '+') overwritten = once;
  }

  // kinclear, then kinmark -o, numbers everyone as kinmark +o does.
  ScratchDir dir;
  dir.write_database(s.db);
  RunResult cleared =
      kintest::run_tool(kintest::kinclear_binary(), {}, dir.path());
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  RunResult marked = kinmark(dir, plus(s.base_args, "-o"));
  ASSERT_EQ(marked.status, 0) << marked.err;
  const std::string after = dir.indiv();
  EXPECT_TRUE(kintest::same_outside_ids(original, after, count));
  unsigned numbered = 0;
  for (unsigned k = 1; k <= count; ++k) {
    if (kintest::id_of(after, k).empty()) continue;
    ++numbered;
    EXPECT_EQ(id_field(after, k), id_field(overwritten, k)) << "RIN " << k;
  }
  EXPECT_GT(numbered, 0u);
}

// The families: small and bushy, and narrow but 40 generations deep, so
// that ancestor numbers run past 16 bits and IDs reach the 10-character
// limit below the base.
std::vector<Scenario> scenarios() {
  kintest::FamilyShape bushy;
  bushy.max_individuals = 600;
  bushy.max_marriages = 300;
  bushy.skip_mark_percent = 4;
  bushy.old_id_percent = 15;
  kintest::FamilyShape deep;
  deep.founder_couples = 6;
  deep.generations = 40;
  deep.generation_width = 10;
  deep.cousin_marriage_percent = 30;
  deep.max_individuals = 1500;

  std::vector<Scenario> list;
  for (uint64_t seed = 1; seed <= 6; ++seed) {
    for (bool is_deep : {false, true}) {
      Scenario s;
      s.db = with_marked_old_ids(
          kintest::generate_family(is_deep ? deep : bushy, seed));
      kintest::SplitMix64 rng{seed * 7919};
      unsigned people = static_cast<unsigned>(s.db.people.size());
      // Couple mode from a random marriage. Individual mode from the
      // individual with the longest ancestry, or, with ancestors off, from
      // a married founder, whose descendants are the whole numbering.
      bool couple = seed % 2 == 0;
      s.couple = couple;
      s.ancestors = seed % 3 != 0;
      unsigned base = 1;
      std::vector<int> memo(people + 1, -1);
      if (couple) {
        base = 1 + rng.below(static_cast<uint32_t>(s.db.marriages.size()));
      } else if (s.ancestors) {
        unsigned best = 0;
        for (unsigned k = 1; k <= people; ++k) {
          unsigned d = ancestry_depth(s.db, k, &memo);
          if (d > best) {
            best = d;
            base = k;
          }
        }
      } else {
        for (unsigned k = 1; k <= people; ++k) {
          const kintest::Person& p = s.db.people[k - 1];
          if (p.parents_marriage == 0 && p.first_marriage != 0 &&
              ancestry_depth(s.db, k, &memo) == 0) {
            base = k;
            break;
          }
        }
      }
      s.base_args = {std::string(couple ? "-m" : "-r") + std::to_string(base)};
      if (!s.ancestors) s.base_args.push_back("-a");
      s.name = std::string(is_deep ? "deep" : "bushy") + " family, seed " +
               std::to_string(seed) + ", " + s.base_args[0] +
               (s.ancestors ? "" : " -a");
      list.push_back(s);
    }
  }
  return list;
}

TEST(KinmarkPropertyTest, GeneratedFamilies) {
  for (const Scenario& s : scenarios()) check_scenario(s);
}

}  // namespace
