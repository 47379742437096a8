// Properties of whole kinmark runs on generated families, checked on the
// files that the real binaries leave: what any correct numbering must
// satisfy. And the descendant numbering, in process, against the plain
// pass-by-pass reference of the test code, on generated and on random
// databases: the same IDs, statuses and dots. And kinundo after each writing
// run, which must give back the exact bytes before and after it.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/layout.h"
#include "kinmark/run.h"
#include "numbering/numbering.h"
#include "tests/csv.h"
#include "tests/family_gen.h"
#include "tests/read_only_run.h"
#include "tests/reference_numbering.h"
#include "tests/run_tool.h"
#include "tests/test_streams.h"
#include "tests/testdb.h"

namespace {

using kintest::Database;
using kintest::id_field;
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
  unsigned base = 1;                   // the RIN or MRIN of -r# or -m#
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

// The family's links as the numbering reads relatives: spouses are the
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

// The children of `rin` by position, as the numbering counts them: across
// the marriages of their chain, the first child of each marriage's chain at
// its highest position. And the spouse of each marriage, the first one at 1.
struct Descent {
  std::vector<unsigned> child_at;   // [position]
  std::vector<unsigned> spouse_in;  // [marriage letter - 'A' + 1]
};

Descent descent_of(const Database& db, unsigned rin) {
  Descent d{{0}, {0}};
  unsigned m = db.people[rin - 1].first_marriage;
  bool husband = m != 0 && db.marriages[m - 1].husband == rin;
  for (; m != 0;) {
    const kintest::Marriage& marriage = db.marriages[m - 1];
    d.spouse_in.push_back(husband ? marriage.wife : marriage.husband);
    std::vector<unsigned> chain;
    for (unsigned c = marriage.first_child; c != 0;
         c = db.people[c - 1].next_sibling) {
      chain.push_back(c);
    }
    d.child_at.insert(d.child_at.end(), chain.rbegin(), chain.rend());
    m = husband ? marriage.husband_next : marriage.wife_next;
  }
  return d;
}

// Follows an explanation such as "father > child 2 > spouse (marriage A)"
// from the base through the family; 0 where a step leads to no one.
unsigned follow_path(const Scenario& s, const std::string& words) {
  const Database& db = s.db;
  std::vector<std::string> steps;
  for (size_t start = 0;;) {
    size_t end = words.find(" > ", start);
    steps.push_back(words.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 3;
  }
  unsigned at = s.couple ? 0 : s.base;
  for (size_t k = 0; k < steps.size(); ++k) {
    const std::string& step = steps[k];
    if (k == 0 && s.couple && (step == "husband" || step == "wife")) {
      const kintest::Marriage& m = db.marriages[s.base - 1];
      at = step == "husband" ? m.husband : m.wife;
    } else if (k == 0 && !s.couple && step == "base") {
      at = s.base;
    } else if (at != 0 && (step == "father" || step == "mother")) {
      unsigned pm = db.people[at - 1].parents_marriage;
      if (pm == 0) return 0;
      const kintest::Marriage& m = db.marriages[pm - 1];
      at = step == "father" ? m.husband : m.wife;
    } else if (at != 0 && step.rfind("child ", 0) == 0) {
      Descent d = descent_of(db, at);
      size_t position = std::stoul(step.substr(6));
      at = position < d.child_at.size() ? d.child_at[position] : 0;
    } else if (at != 0 && step.rfind("spouse (marriage ", 0) == 0 &&
               step.size() == 19 && step[18] == ')') {
      Descent d = descent_of(db, at);
      size_t index = static_cast<unsigned char>(step[17]) - 'A' + 1;
      at = index < d.spouse_in.size() ? d.spouse_in[index] : 0;
    } else {
      ADD_FAILURE() << "step \"" << step << "\" of \"" << words << "\"";
      return 0;
    }
    if (at == 0) return 0;
  }
  return at;
}

// kinlist explains every ID that the run gave, and following the
// explanation from the base leads to the individual holding the ID. IDs of
// ten characters may be cut, and so lead further than their path says.
void check_explanations(const Scenario& s, const ScratchDir& dir) {
  RunResult r = kintest::run_tool(kintest::kinlist_binary(),
                                  {"--explain", "--csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string indiv = dir.indiv();
  std::vector<std::vector<std::string>> records;
  EXPECT_TRUE(kintest::parse_csv(r.out, &records))
      << "the last line has no CR LF";
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0],
            std::vector<std::string>({"rin", "id", "shared", "explanation"}));
  unsigned followed = 0;
  for (size_t k = 1; k < records.size(); ++k) {
    const std::vector<std::string>& record = records[k];
    ASSERT_EQ(record.size(), 4u);
    unsigned rin = static_cast<unsigned>(std::stoul(record[0]));
    std::string id = kintest::id_of(indiv, rin);
    SCOPED_TRACE("RIN " + record[0] + " ID " + record[1]);
    if (!is_digit(id[0])) {
      // Typed by hand ("~" first): no run gives it.
      EXPECT_EQ(record[3], "-");
    } else if (id.size() < kin::ID_LENGTH) {
      EXPECT_EQ(follow_path(s, record[3]), rin) << record[3];
      ++followed;
    }
  }
  EXPECT_GT(followed, 0u);
}

// The generations (up to the common ancestor, down from it) that a kinship
// term speaks of. A removed cousin may be either way round, so a term
// gives a set.
using Generations = std::set<std::pair<unsigned, unsigned>>;

bool ends_with(const std::string& text, const std::string& end,
               std::string* rest) {
  if (text.size() < end.size() ||
      text.compare(text.size() - end.size(), end.size(), end) != 0) {
    return false;
  }
  *rest = text.substr(0, text.size() - end.size());
  return true;
}

// A number as kinlist writes it: decimal digits, no leading zero.
bool decimal(const std::string& text, unsigned* n) {
  if (text.empty() || text.size() > 6 || text[0] == '0' ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return false;
  }
  *n = static_cast<unsigned>(std::stoul(text));
  return true;
}

// An ordinal as genealogists write it, and no other way: "2nd", "3rd",
// "11th", "12th", "13th", "21st", "22nd", "23rd", "101st", "111th".
bool ordinal(const std::string& text, unsigned* n) {
  std::string digits;
  const char* suffix = nullptr;
  for (const char* s : {"st", "nd", "rd", "th"}) {
    if (ends_with(text, s, &digits)) suffix = s;
  }
  if (suffix == nullptr || !decimal(digits, n)) return false;
  const unsigned tens = *n % 100, ones = *n % 10;
  const char* right = tens >= 11 && tens <= 13 ? "th"
                      : ones == 1              ? "st"
                      : ones == 2              ? "nd"
                      : ones == 3              ? "rd"
                                               : "th";
  return std::string(suffix) == right;
}

// "" is 1, "grand" 2, "great-grand" 3, "2nd great-grand" 4, and so on;
// `first` is what "" counts.
bool line_generations(const std::string& prefix, unsigned first,
                      unsigned* generations) {
  std::string number;
  unsigned n = 0;
  if (prefix.empty()) {
    *generations = first;
  } else if (prefix == "grand") {
    *generations = first + 1;
  } else if (prefix == "great-grand") {
    *generations = first + 2;
  } else if (ends_with(prefix, " great-grand", &number) &&
             ordinal(number, &n) && n >= 2) {
    *generations = first + 1 + n;
  } else {
    return false;
  }
  return true;
}

// A direct descendant's word ("son", "2nd great-grandchild"): its
// generations down.
bool descendant_generations(const std::string& word, unsigned* down) {
  std::string prefix;
  return (ends_with(word, "son", &prefix) ||
          ends_with(word, "daughter", &prefix) ||
          ends_with(word, "child", &prefix)) &&
         line_generations(prefix, 1, down);
}

// One term without "of the" in it.
Generations named_generations(std::string term) {
  static const std::map<std::string, std::pair<unsigned, unsigned>> kFixed = {
      {"base", {0, 0}},          {"husband", {0, 0}},
      {"wife", {0, 0}},          {"spouse", {0, 0}},
      {"son-in-law", {0, 1}},    {"daughter-in-law", {0, 1}},
      {"child-in-law", {0, 1}},  {"brother-in-law", {1, 1}},
      {"sister-in-law", {1, 1}}, {"sibling-in-law", {1, 1}},
      {"stepfather", {1, 0}},    {"stepmother", {1, 0}},
      {"stepparent", {1, 0}},    {"stepson", {0, 1}},
      {"stepdaughter", {0, 1}},  {"stepchild", {0, 1}},
      {"stepbrother", {1, 1}},   {"stepsister", {1, 1}},
      {"stepsibling", {1, 1}},   {"brother", {1, 1}},
      {"sister", {1, 1}},        {"sibling", {1, 1}},
  };
  // Where the sex is unknown, the first of the two words counts.
  size_t either = term.find(" or ");
  if (either != std::string::npos) term = term.substr(0, either);
  if (term.rfind("half-", 0) == 0) term = term.substr(5);
  if (term.rfind("half ", 0) == 0) term = term.substr(5);
  auto fixed = kFixed.find(term);
  if (fixed != kFixed.end()) return {fixed->second};
  std::string prefix;
  unsigned n = 0;
  if ((ends_with(term, "father", &prefix) ||
       ends_with(term, "mother", &prefix) ||
       ends_with(term, "parent", &prefix)) &&
      line_generations(prefix, 1, &n)) {
    return {{n, 0}};
  }
  if (descendant_generations(term, &n)) return {{0, n}};
  if (ends_with(term, "uncle", &prefix) || ends_with(term, "aunt", &prefix)) {
    if (prefix.empty()) return {{2, 1}};
    if (prefix == "great-") return {{3, 1}};
    std::string number;
    unsigned n = 0;
    if (ends_with(prefix, " great-", &number) && ordinal(number, &n) &&
        n >= 2) {
      return {{2 + n, 1}};
    }
    return {};
  }
  if ((ends_with(term, "nephew", &prefix) ||
       ends_with(term, "niece", &prefix)) &&
      line_generations(prefix, 2, &n)) {
    return {{1, n}};
  }
  static const char* const kDegrees[] = {"first", "second", "third",   "fourth",
                                         "fifth", "sixth",  "seventh", "eighth",
                                         "ninth", "tenth"};
  size_t cousin = term.find(" cousin");
  if (cousin == std::string::npos) return {};
  std::string degree_word = term.substr(0, cousin);
  unsigned degree = 0;
  for (unsigned k = 0; k < 10; ++k) {
    if (degree_word == kDegrees[k]) degree = k + 1;
  }
  // Beyond the tenth the degree is an ordinal, never before it.
  if (degree == 0 && (!ordinal(degree_word, &degree) || degree <= 10)) {
    return {};
  }
  std::string removed = term.substr(cousin + 7);
  unsigned times = 0;
  std::string count;
  if (removed == " once removed") {
    times = 1;
  } else if (removed == " twice removed") {
    times = 2;
  } else if (!removed.empty() &&
             (!ends_with(removed, " times removed", &count) || count.empty() ||
              count[0] != ' ' || !decimal(count.substr(1), &times) ||
              times < 3)) {
    return {};
  }
  return {{degree + 1, degree + 1 + times}, {degree + 1 + times, degree + 1}};
}

// Any term: a named one, and before it "spouse of the" or a descendant's
// word and "of the" for each step further, and in couple mode a partner's
// name or "of the couple".
Generations term_generations(std::string term) {
  if (term == "husband of the base couple" ||
      term == "wife of the base couple") {
    return {{0, 0}};
  }
  std::string rest;
  if (ends_with(term, " of the couple", &rest)) term = rest;
  if (term.rfind("husband's ", 0) == 0) term = term.substr(10);
  if (term.rfind("wife's ", 0) == 0) term = term.substr(7);
  unsigned down = 0;
  for (size_t of = term.find(" of the "); of != std::string::npos;
       of = term.find(" of the ")) {
    std::string step = term.substr(0, of);
    unsigned n = 0;
    if (step == "spouse") {
      n = 0;
    } else if (!descendant_generations(step, &n)) {
      return {};
    }
    down += n;
    term = term.substr(of + 8);
  }
  Generations named = named_generations(term);
  Generations all;
  for (const auto& g : named) all.insert({g.first, g.second + down});
  return all;
}

// kinlist names the relation of everyone the run numbered, and the term's
// generations agree with the ID: up, the steps to the ancestor that the ID
// names, found by walking the family there; down, its child steps. An ID of
// ten characters may be cut and so tell fewer steps down than the term.
void check_relations(const Scenario& s, const ScratchDir& dir) {
  RunResult r =
      kintest::run_tool(kintest::kinlist_binary(),
                        {"--relation", "--explain", "--csv"}, dir.path());
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string indiv = dir.indiv();
  std::vector<std::vector<std::string>> records;
  EXPECT_TRUE(kintest::parse_csv(r.out, &records))
      << "the last line has no CR LF";
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records[0],
            std::vector<std::string>(
                {"rin", "id", "shared", "explanation", "relationship"}));
  unsigned named = 0;
  for (size_t k = 1; k < records.size(); ++k) {
    const std::vector<std::string>& record = records[k];
    ASSERT_EQ(record.size(), 5u);
    const std::string id = kintest::id_of(indiv, std::stoul(record[0]));
    std::string words = record[3];
    const std::string& term = record[4];
    ends_with(words, " (cut at 10 characters)", &words);
    SCOPED_TRACE("RIN " + record[0] + " ID " + record[1] + " " + words + ": " +
                 term);
    if (!is_digit(id[0])) {
      EXPECT_EQ(term, "-");
      continue;
    }
    // The ancestor part of the path, and the walk there.
    unsigned up = 0, down = 0;
    std::string ancestor_words;
    size_t start = 0;
    for (bool more = true; more;) {
      size_t end = words.find(" > ", start);
      more = end != std::string::npos;
      std::string step = words.substr(start, more ? end - start : end);
      start = end + 3;
      if (step == "father" || step == "mother") ++up;
      if (step.rfind("child ", 0) == 0) ++down;
      if (step.rfind("child ", 0) != 0 && step.rfind("spouse ", 0) != 0) {
        ancestor_words += (ancestor_words.empty() ? "" : " > ") + step;
      }
    }
    unsigned ancestor = follow_path(s, ancestor_words);
    ASSERT_NE(ancestor, 0u) << ancestor_words;
    // Without ancestor numbers the ID begins with the base's 1 or a
    // partner's 2 or 3.
    EXPECT_EQ(kintest::id_of(indiv, ancestor),
              s.ancestors ? leading_digits(id) : id.substr(0, 1));
    Generations generations = term_generations(term);
    ASSERT_FALSE(generations.empty()) << "a term that names no generations";
    bool agrees = false;
    for (const auto& g : generations) {
      agrees = agrees || (g.first == up &&
                          (g.second == down ||
                           (id.size() == kin::ID_LENGTH && g.second > down)));
    }
    EXPECT_TRUE(agrees) << "the ID goes up " << up << " and down " << down;
    ++named;
  }
  EXPECT_GT(named, 0u);
}

// The rows (RIN, before, after) of a CSV of --preview or --changes.
std::vector<std::vector<std::string>> change_rows(const std::string& csv) {
  std::vector<std::vector<std::string>> rows;
  EXPECT_TRUE(kintest::parse_csv(csv, &rows)) << "the last line has no CR LF";
  EXPECT_FALSE(rows.empty());
  if (!rows.empty()) rows.erase(rows.begin());
  for (std::vector<std::string>& row : rows) row.resize(3);
  return rows;
}

// kinlist --preview with the run's switches writes nothing and lists, as
// CSV, the rows to compare with those of --changes after the run.
std::vector<std::vector<std::string>> preview(
    const ScratchDir& dir, const std::vector<std::string>& switches) {
  std::vector<std::string> args = {"--csv", "--preview"};
  args.insert(args.end(), switches.begin(), switches.end());
  RunResult r = kintest::run_kinlist(dir, args);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  return change_rows(r.out);
}

std::vector<std::vector<std::string>> changes(const ScratchDir& dir) {
  RunResult r = kintest::run_tool(kintest::kinlist_binary(),
                                  {"--changes", "--csv"}, dir.path());
  EXPECT_EQ(r.status, 0) << r.err;
  return change_rows(r.out);
}

// kinundo takes the directory from `after`, the result of one writing run
// on `before`, back to `before`, and kinundo --redo to `after` again, byte
// for byte.
void check_undo_and_redo(const ScratchDir& dir, const std::string& before,
                         const std::string& after) {
  if (before == after) return;  // the run wrote nothing to undo
  for (const std::string* expected : {&before, &after}) {
    std::vector<std::string> args;
    if (expected == &after) args.push_back("--redo");
    RunResult r =
        kintest::run_tool(kintest::kinundo_binary(), args, dir.path());
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(kintest::indiv_difference(*expected, dir.indiv()), "")
        << (expected == &before ? "undo" : "redo") << " is not exact";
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
    // What the preview lists is what the run then writes.
    std::vector<std::vector<std::string>> previewed =
        preview(dir, plus(s.base_args, o));
    RunResult first = kinmark(dir, plus(s.base_args, o));
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(previewed, changes(dir));
    EXPECT_FALSE(previewed.empty());
    const std::string once = dir.indiv();
    EXPECT_TRUE(kintest::same_outside_ids(original, once, count));
    // A second identical run changes nothing.
    RunResult second = kinmark(dir, plus(s.base_args, o));
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(kintest::indiv_difference(once, dir.indiv()), "")
        << "the second run changed INDIV2.DAT";
    EXPECT_EQ(kintest::marr_difference(marr, dir.marr()), "");
    check_given_ids(s, once, o[0] == '+');
    // KINUNDO.DAT tells kinlist the switches of the run.
    check_explanations(s, dir);
    check_relations(s, dir);
    // The second run wrote nothing, so the first one's undo file stands.
    check_undo_and_redo(dir, original, once);
    if (o[0] == '+') overwritten = once;
  }

  // kinclear, then kinmark -o, numbers everyone as kinmark +o does.
  ScratchDir dir;
  dir.write_database(s.db);
  RunResult cleared =
      kintest::run_tool(kintest::kinclear_binary(), {}, dir.path());
  ASSERT_EQ(cleared.status, 0) << cleared.err;
  const std::string emptied = dir.indiv();
  check_undo_and_redo(dir, original, emptied);
  RunResult marked = kinmark(dir, plus(s.base_args, "-o"));
  ASSERT_EQ(marked.status, 0) << marked.err;
  const std::string after = dir.indiv();
  EXPECT_TRUE(kintest::same_outside_ids(original, after, count));
  check_undo_and_redo(dir, emptied, after);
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
      s.base = base;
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

// The descendant phase against the reference, from the state that loading,
// the base and the ancestor phase leave for the run that `args` asks for.
std::string compare_with_reference(const Database& db,
                                   const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  kin::RunOptions options;
  if (!kin::parse_run_options(static_cast<int>(argv.size()), argv.data(),
                              &options)) {
    return "bad switches";
  }
  kin::FamilyTables tables = kintest::loaded_tables(db, options.overwrite_ids);
  kintest::OutputCapture printed;
  if (!kin::check_family_links(tables, printed.stream())) {
    return "the link check failed: " + printed.text();
  }
  if (!kin::base_in_tables(options, tables, printed.stream())) {
    return "no such base";
  }
  kin::assign_base_ids(options, &tables);
  kin::run_ancestor_phase(&tables, options, printed.stream());
  return kintest::compare_descendant_phase(tables, options);
}

TEST(DescendantReference, GeneratedFamilies) {
  for (const Scenario& s : scenarios()) {
    for (const char* o : {"+o", "-o"}) {
      EXPECT_EQ(compare_with_reference(s.db, plus(s.base_args, o)), "")
          << s.name << " " << o;
    }
  }
}

// A database with random links that the link check accepts: every
// next_sibling leads to a higher RIN and every next-marriage link to a
// higher MRIN before the numbers are shuffled, so no chain loops, but
// chains share their tails, cross, and run past the 168 child positions and
// the 191 marriage letters that have symbols. `density` is the chance in 100
// that a marriage chain goes on, `sibling_density` that a chain of children
// does, and `children_percent` that a marriage has children.
Database random_database(kintest::SplitMix64* rng, unsigned people,
                         unsigned marriages, unsigned density,
                         unsigned sibling_density, unsigned children_percent) {
  std::vector<unsigned> rin(people + 1), mrin(marriages + 1);
  for (unsigned k = 0; k <= people; ++k) rin[k] = k;
  for (unsigned k = 0; k <= marriages; ++k) mrin[k] = k;
  for (unsigned k = people; k > 1; --k)
    std::swap(rin[k], rin[1 + rng->below(k)]);
  for (unsigned k = marriages; k > 1; --k) {
    std::swap(mrin[k], mrin[1 + rng->below(k)]);
  }
  auto any_rin = [&](unsigned percent) -> uint16_t {
    return rng->chance(percent) ? rin[1 + rng->below(people)] : 0;
  };
  auto any_mrin = [&](unsigned percent) -> uint16_t {
    return rng->chance(percent) ? mrin[1 + rng->below(marriages)] : 0;
  };
  // A link onward to one of the next few numbers, by the order before the
  // shuffle.
  auto onward = [&](const std::vector<unsigned>& order, unsigned k,
                    unsigned count, unsigned percent) -> uint16_t {
    unsigned next = k + 1 + rng->below(3);
    return next <= count && rng->chance(percent) ? order[next] : 0;
  };

  Database db;
  db.people.resize(people);
  db.marriages.resize(marriages);
  for (unsigned k = 1; k <= marriages; ++k) {
    kintest::Marriage& m = db.marriages[mrin[k] - 1];
    m.husband = any_rin(85);
    m.wife = any_rin(85);
    m.first_child = any_rin(children_percent);
    m.husband_next = onward(mrin, k, marriages, density);
    m.wife_next = onward(mrin, k, marriages, density);
  }
  for (unsigned k = 1; k <= people; ++k) {
    kintest::Person& p = db.people[rin[k] - 1];
    p.next_sibling = onward(rin, k, people, sibling_density);
    p.first_marriage = any_mrin(75);
    p.parents_marriage = any_mrin(60);
    // Most people are a partner of their own first marriage.
    if (p.first_marriage != 0 && rng->chance(50)) {
      kintest::Marriage& first = db.marriages[p.first_marriage - 1];
      (rng->chance(50) ? first.husband : first.wife) =
          static_cast<uint16_t>(rin[k]);
    }
    if (rng->chance(5)) p.mark = kin::SKIP_MARK;
    switch (rng->below(8)) {
      case 0:
        p.id = std::to_string(rng->below(40000));
        break;
      case 1:
        p.id = "7.3A";
        break;
      case 2:
        p.id = std::string("\0x9", 3);  // empty, with bytes after the zero
        break;
      default:
        break;
    }
  }
  return db;
}

TEST(DescendantReference, RandomDatabases) {
  kintest::SplitMix64 rng{20240611};
  for (int round = 0; round < 300; ++round) {
    bool large = round % 3 == 0;
    unsigned people = 1 + rng.below(large ? 450 : 40);
    unsigned marriages = 1 + rng.below(large ? 700 : 30);
    // Marriage chains past the 191st letter need every link to go on.
    const unsigned densities[] = {50, 90, 100};
    unsigned density = densities[rng.below(3)];
    unsigned sibling_density = 20 + rng.below(81);
    unsigned children_percent = 2 + rng.below(60);
    Database db = random_database(&rng, people, marriages, density,
                                  sibling_density, children_percent);
    bool couple = rng.chance(30);
    std::vector<std::string> args = {
        std::string(couple ? "-m" : "-r") +
        std::to_string(1 + rng.below(couple ? marriages : people))};
    if (rng.chance(30)) args.push_back("-a");
    if (rng.chance(30)) args.push_back("-o");
    std::string what =
        "round " + std::to_string(round) + ", " + std::to_string(people) +
        " individuals, " + std::to_string(marriages) + " marriages, density " +
        std::to_string(density) + "/" + std::to_string(sibling_density) +
        ", children " + std::to_string(children_percent) + "%,";
    for (const std::string& a : args) what += " " + a;
    EXPECT_EQ(compare_with_reference(db, args), "") << what;
  }
}

// The database whose expansions cost the product of its chains, at sizes
// past both the 168 child positions and the 191 marriage letters, and its
// variants with the ancestors off and from the wife's side.
TEST(DescendantReference, SharedChain) {
  struct Case {
    unsigned people, marriages;
  } cases[] = {{170, 170}, {200, 400}, {400, 200}, {300, 300}};
  for (const Case& c : cases) {
    Database db = kintest::shared_chain(c.people, c.marriages);
    for (std::vector<std::string> args : {std::vector<std::string>{"-r1"},
                                          {"-r1", "-a"},
                                          {"-r3"},
                                          {"-m2", "-a"}}) {
      std::string what = std::to_string(c.people) + " x " +
                         std::to_string(c.marriages) + " " + args[0];
      EXPECT_EQ(compare_with_reference(db, args), "") << what;
    }
  }
}

// A staircase: RIN k's chain starts at MRIN k and runs on to the last, and
// every marriage has one child of its own, so that every expansion goes past
// the 168th child position and on to its 191st marriage, and reaches
// everyone in waves.
TEST(DescendantReference, Staircase) {
  const unsigned n = 420;
  Database db;
  db.people.resize(n);
  db.marriages.resize(n);
  for (unsigned k = 1; k <= n; ++k) {
    db.people[k - 1].first_marriage = static_cast<uint16_t>(k);
    kintest::Marriage& m = db.marriages[k - 1];
    m.husband = static_cast<uint16_t>(k);
    m.wife = static_cast<uint16_t>(k < n ? k + 1 : 0);
    m.first_child = static_cast<uint16_t>((k + 100) % n + 1);
    m.husband_next = m.wife_next = static_cast<uint16_t>(k < n ? k + 1 : 0);
  }
  for (std::vector<std::string> args :
       {std::vector<std::string>{"-r1"}, {"-r1", "-a"}, {"-r200"}, {"-m7"}}) {
    EXPECT_EQ(compare_with_reference(db, args), "") << args[0];
  }
}

}  // namespace
