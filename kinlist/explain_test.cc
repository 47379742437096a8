#include "kinlist/explain.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kin {
namespace {

const IdScheme kDefault{true, false};            // kinmark -r#
const IdScheme kCouple{true, true};              // kinmark -m#
const IdScheme kNoAncestors{false, false};       // kinmark -r# -a
const IdScheme kCoupleNoAncestors{false, true};  // kinmark -m# -a

struct Case {
  IdScheme scheme;
  std::string id;
  std::string words;
  bool shared = false;
};

// `word` `count` times, joined as a path.
std::string steps(const std::string& word, int count) {
  std::string path = word;
  for (int i = 1; i < count; ++i) path += " > " + word;
  return path;
}

void expect_explained(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(explain_id(c.scheme, c.id, c.shared), c.words)
        << "ID " << c.id << (c.scheme.ancestors_numbered ? "" : " under -a")
        << (c.scheme.base_is_couple ? " from a couple" : "");
  }
}

// Every ID of the worked example of the descendant numbering (B with two
// wives, his parents F and M, his sister, F's second wife and her child),
// under its four command lines.
TEST(ExplainId, DescendantWorkedExample) {
  expect_explained({
      // -r1
      {kDefault, "1", "base"},
      {kDefault, "1.A", "base > spouse (marriage A)"},
      {kDefault, "1.2", "base > child 2"},
      {kDefault, "1.1", "base > child 1"},
      {kDefault, "1.B", "base > spouse (marriage B)"},
      {kDefault, "1.3", "base > child 3"},
      {kDefault, "3", "mother"},
      {kDefault, "2", "father"},
      {kDefault, "2.1", "father > child 1"},
      {kDefault, "1.2A", "base > child 2 > spouse (marriage A)"},
      {kDefault, "1.21", "base > child 2 > child 1"},
      {kDefault, "2.B", "father > spouse (marriage B)"},
      {kDefault, "2.3", "father > child 3"},
      // -r1 -a: the ancestors keep the IDs they had
      {kNoAncestors, "1", "base"},
      {kNoAncestors, "1A", "base > spouse (marriage A)"},
      {kNoAncestors, "12", "base > child 2"},
      {kNoAncestors, "11", "base > child 1"},
      {kNoAncestors, "1B", "base > spouse (marriage B)"},
      {kNoAncestors, "13", "base > child 3"},
      {kNoAncestors, "12A", "base > child 2 > spouse (marriage A)"},
      {kNoAncestors, "121", "base > child 2 > child 1"},
      // -m3
      {kCouple, "2.2", "husband > child 2"},
      {kCouple, "2.2A", "husband > child 2 > spouse (marriage A)"},
      {kCouple, "2.22", "husband > child 2 > child 2"},
      {kCouple, "2.21", "husband > child 2 > child 1"},
      {kCouple, "2.2B", "husband > child 2 > spouse (marriage B)"},
      {kCouple, "2.23", "husband > child 2 > child 3"},
      {kCouple, "3", "wife"},
      {kCouple, "2", "husband"},
      {kCouple, "2.1", "husband > child 1"},
      {kCouple, "2.22A", "husband > child 2 > child 2 > spouse (marriage A)"},
      {kCouple, "2.221", "husband > child 2 > child 2 > child 1"},
      {kCouple, "2.B", "husband > spouse (marriage B)"},
      {kCouple, "2.3", "husband > child 3"},
      // -m3 -a: B and S came down from M, who has the lower RIN
      {kCoupleNoAncestors, "32", "wife > child 2"},
      {kCoupleNoAncestors, "32A", "wife > child 2 > spouse (marriage A)"},
      {kCoupleNoAncestors, "322", "wife > child 2 > child 2"},
      {kCoupleNoAncestors, "321", "wife > child 2 > child 1"},
      {kCoupleNoAncestors, "32B", "wife > child 2 > spouse (marriage B)"},
      {kCoupleNoAncestors, "323", "wife > child 2 > child 3"},
      {kCoupleNoAncestors, "3", "wife"},
      {kCoupleNoAncestors, "2", "husband"},
      {kCoupleNoAncestors, "31", "wife > child 1"},
      {kCoupleNoAncestors, "322A",
       "wife > child 2 > child 2 > spouse (marriage A)"},
      {kCoupleNoAncestors, "3221", "wife > child 2 > child 2 > child 1"},
      {kCoupleNoAncestors, "2B", "husband > spouse (marriage B)"},
      {kCoupleNoAncestors, "23", "husband > child 3"},
  });
}

// Ancestor numbers: one step per binary digit after the leading 1.
TEST(ExplainId, AncestorNumbers) {
  expect_explained({
      // The pedigree collapse example: all open, then FF skip-marked.
      {kDefault, "4", "father > father"},
      {kDefault, "5", "father > mother"},
      {kDefault, "8", "father > father > father"},
      {kDefault, "9", "father > father > mother"},
      {kDefault, "7", "mother > mother"},
      {kDefault, "6", "mother > father"},
      {kDefault, "13", "mother > father > mother"},
      {kDefault, "1023", steps("mother", 9)},
      {kDefault, "16384", steps("father", 14)},
      {kDefault, "9999999999",  // the largest that fits the field
       "father > father > mother > father > mother > father > mother > "
       "father > father > father > father > father > father > mother > "
       "father > mother > mother > mother > mother > mother > father > "
       "father > father > mother > mother > mother > mother > mother > "
       "mother > mother > mother > mother > mother"},
      // From a couple the first digit picks the partner.
      {kCouple, "4", "husband > father"},
      {kCouple, "5", "husband > mother"},
      {kCouple, "6", "wife > father"},
      {kCouple, "13", "wife > father > mother"},
      {kCouple, "6.A", "wife > father > spouse (marriage A)"},
  });
}

TEST(ExplainId, SymbolsLettersAndCuts) {
  expect_explained({
      // Twelve children: c down to 1; positions past 35 go on past z.
      {kDefault, "1.c", "base > child 12"},
      {kDefault, "1.9", "base > child 9"},
      {kDefault, "1.a", "base > child 10"},
      {kDefault, "1.z", "base > child 35"},
      {kDefault, "1.{", "base > child 36"},
      {kDefault, "1.\xff", "base > child 168"},
      // Letters past Z go on to the 32nd marriage; from "a" on the code is a
      // child's.
      {kDefault, "1.Z", "base > spouse (marriage Z)"},
      {kDefault, "1.[", "base > spouse (marriage [)"},
      {kDefault, "1.`", "base > spouse (marriage `)"},
      {kDefault, "2.3A1", "father > child 3 > spouse (marriage A) > child 1"},
      {kNoAncestors, "1AB", "base > spouse (marriage A) > spouse (marriage B)"},
      // Ten characters: the path, and a note when others hold it too.
      {kDefault, "1.22222222",
       "base > child 2 > child 2 > child 2 > child 2 > child 2 > child 2 > "
       "child 2 > child 2"},
      {kDefault, "1.22222222",
       "base > child 2 > child 2 > child 2 > child 2 > child 2 > child 2 > "
       "child 2 > child 2 (cut at 10 characters)",
       true},
      {kDefault, "256.123456",
       "father > father > father > father > father "
       "> father > father > father > child 1 > "
       "child 2 > child 3 > child 4 > child 5 > "
       "child 6 (cut at 10 characters)",
       true},
      // Nine digits and the separator: the step after it was cut off.
      {kDefault, "268435456.", steps("father", 28) + " (cut at 10 characters)"},
      {kNoAncestors, "1222222222",
       "base > child 2 > child 2 > child 2 > child 2 > child 2 > child 2 > "
       "child 2 > child 2 > child 2 (cut at 10 characters)",
       true},
      // Shared but short: no cut.
      {kDefault, "7", "mother > mother", true},
  });
}

// IDs that no run of the scheme gives.
TEST(ExplainId, HandTypedIdsGetADash) {
  expect_explained({
      {kDefault, "X7", "-"},
      {kDefault, "OLD", "-"},
      {kDefault, "0", "-"},      // no ancestor number 0
      {kDefault, "02", "-"},     // nor a leading zero
      {kDefault, "12A", "-"},    // a letter needs the separator first
      {kDefault, "1.", "-"},     // only a cut ends at the separator
      {kDefault, "1.0", "-"},    // no child symbol 0
      {kDefault, "1.2.3", "-"},  // one separator only
      {kDefault, "1..2", "-"},
      {kDefault, "1.:", "-"},  // between 9 and A
      {kDefault, "1.@", "-"},
      {kDefault, "1. ", "-"},
      {kDefault, "1.\x01", "-"},
      {kDefault, " 1", "-"},
      {kDefault, "~1.2", "-"},
      {kDefault, "X7", "-", true},  // shared, but nothing to cut
      {kCouple, "1", "-"},          // from a couple no one is 1
      {kCouple, "1.2", "-"},
      {kNoAncestors, "1.2", "-"},  // -a gives no separator
      {kNoAncestors, "2", "-"},    // nor ancestors
      {kNoAncestors, "21", "-"},
      {kCoupleNoAncestors, "1", "-"},
      {kCoupleNoAncestors, "4", "-"},
      {kCoupleNoAncestors, "3.1", "-"},
      {kDefault, std::string(11, '1'), "-"},  // longer than the field
  });
}

TEST(ParseId, StepsAndCut) {
  IdPath path;
  ASSERT_TRUE(parse_id(kDefault, "13.2Bc", &path));
  EXPECT_EQ(path.ancestor_number, 13u);
  ASSERT_EQ(path.steps.size(), 3u);
  EXPECT_EQ(path.steps[0].kind, DESCENT_CHILD);
  EXPECT_EQ(path.steps[0].number, 2u);
  EXPECT_EQ(path.steps[1].kind, DESCENT_SPOUSE);
  EXPECT_EQ(path.steps[1].number, 2u);
  EXPECT_EQ(path.steps[2].kind, DESCENT_CHILD);
  EXPECT_EQ(path.steps[2].number, 12u);
  EXPECT_FALSE(path.ends_cut);

  ASSERT_TRUE(parse_id(kDefault, "9999999999", &path));
  EXPECT_EQ(path.ancestor_number, 9999999999u);
  EXPECT_TRUE(path.steps.empty());

  ASSERT_TRUE(parse_id(kDefault, "123456789.", &path));
  EXPECT_EQ(path.ancestor_number, 123456789u);
  EXPECT_TRUE(path.ends_cut);

  ASSERT_TRUE(parse_id(kCoupleNoAncestors, "3a", &path));
  EXPECT_EQ(path.ancestor_number, 3u);
  ASSERT_EQ(path.steps.size(), 1u);
  EXPECT_EQ(path.steps[0].number, 10u);
}

TEST(IdOrder, GenealogicalOrder) {
  struct OrderCase {
    IdScheme scheme;
    std::vector<std::string> sorted;
  } cases[] = {
      {kDefault,
       {"1", "1.A", "1.B", "1.1", "1.2", "1.2A", "1.21", "1.3", "1.9", "1.a",
        "1.b", "2", "2.B", "2.1", "2.3", "3", "4", "10", "13", "123456789",
        "123456789.",
        // typed by hand, in byte order
        "0", "12A", "X7", "a\\b", "~1", "\xff"}},
      {kCoupleNoAncestors,
       {"2", "2B", "23", "3", "31", "32", "32A", "32B", "321", "322", "322A",
        "3221", "323", "1", "2.1"}},
  };
  for (const OrderCase& c : cases) {
    std::vector<std::string> ids = c.sorted;
    std::reverse(ids.begin(), ids.end());
    std::rotate(ids.begin(), ids.begin() + 3, ids.end());
    std::sort(ids.begin(), ids.end(),
              [&c](const std::string& a, const std::string& b) {
                return id_order_before(c.scheme, a, b);
              });
    EXPECT_EQ(ids, c.sorted);
    for (const std::string& id : c.sorted) {
      EXPECT_FALSE(id_order_before(c.scheme, id, id)) << id;
    }
  }
}

}  // namespace
}  // namespace kin
