/*
 * Checks the switch parser against tables of argument lists, then the usage text. Accepted lists
 * are compared field by field with the expected options; refused ones must leave a marked base
 * number untouched. The last test pins the text's line breaks and a few of its lines.
 */
#include "numbering/switches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace kin {
namespace {

bool parse(const std::vector<const char*>& args, RunOptions* options) {
  // For an empty list data() may be null; a count of 0 keeps the parser's loop from touching it.
  return parse_run_options(static_cast<int>(args.size()), args.data(), options);
}

// Each row gives the arguments, then the four flags and the base number expected. The row "-m4",
// "-r" shows that a later switch replaces both the kind of base and its number.
TEST(ParseRunOptions, Switches) {
  struct Case {
    std::vector<const char*> args;
    bool ancestors, descendants, overwrite, couple;
    unsigned base;
  } cases[] = {
      {{}, true, true, true, false, 1},  // the defaults: -r1 +a +d +o
      {{"-a"}, false, true, true, false, 1},
      {{"-A", "+a"}, true, true, true, false, 1},  // the last one wins
      {{"-d", "-o"}, true, false, false, false, 1},
      {{"-D", "+O"}, true, false, true, false, 1},
      {{"-a3", "-ofoo"}, false, true, false, false, 1},  // text after A, D, O
      {{"+r5"}, true, true, true, false, 5},  // the sign of R and M is ignored
      {{"-R3"}, true, true, true, false, 3},
      {{"+m2"}, true, true, true, true, 2},
      {{"-M2"}, true, true, true, true, 2},
      {{"-r"}, true, true, true, false, 0},  // no valid base; the run refuses
                                             // it
      {{"-rabc7"}, true, true, true, false, 7},
      {{"-r5x9"}, true, true, true, false, 5},
      {{"-r-5"}, true, true, true, false, 5},
      {{"-r00000000007"}, true, true, true, false, 0},  // 7 is the 11th
      {{"-r65537"}, true, true, true, false, 1},        // modulo 65,536
      {{"-r40000"}, true, true, true, false, 40000},    // unsigned
      {{"-m4", "-r"}, true, true, true, false, 0},
      {{"-r4", "-m7"}, true, true, true, true, 7},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const char* a : c.args) line += std::string(a) + " ";
    RunOptions o;
    // A refused row ends the test, since its options would hold only defaults; a mismatch below
    // still lets later rows run.
    ASSERT_TRUE(parse(c.args, &o)) << line;
    EXPECT_EQ(o.number_ancestors, c.ancestors) << line;
    EXPECT_EQ(o.number_descendants, c.descendants) << line;
    EXPECT_EQ(o.overwrite_ids, c.overwrite) << line;
    EXPECT_EQ(o.base_is_couple, c.couple) << line;
    EXPECT_EQ(o.base_number, c.base) << line;
  }
}

TEST(ParseRunOptions, BadArgumentsFailAndChangeNothing) {
  const std::vector<std::vector<const char*>> cases = {
      {"-x"},
      {"-"},
      {"+"},
      {""},
      {"--a"},
      {"/r5"},
      {"r5"},
      {"5"},
      // The number as its own argument has no sign.
      {"-r", "5"},
      {"-r3", "-x"},
      {"-x", "-r3"},
      {"-1"},
      // A byte above ASCII is no letter.
      {"-\xe1"},
  };
  for (const auto& args : cases) {
    RunOptions o;
    // 99 is neither the default 1 nor the 3 of "-r3", "-x", so a partial result copied out before
    // the refusal would show.
    o.base_number = 99;
    EXPECT_FALSE(parse(args, &o)) << args[0];
    EXPECT_EQ(o.base_number, 99) << args[0];
  }
}

TEST(KinmarkUsageText, Layout) {
  std::string text = KINMARK_USAGE_TEXT;
  // Twelve lines have eleven breaks, as the last carries none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 11);
  EXPECT_NE(text.back(), '\n');
  EXPECT_EQ(text.substr(0, 17), "KINMARK - automat");
  EXPECT_NE(text.find("\n       -r# = The RIN of the base individual\n"),
            std::string::npos);
  EXPECT_NE(text.find("\n       +o  = Overwrite pre-existing IDs.\n"),
            std::string::npos);
  // These are the defaults that the empty row above expects from the parser.
  EXPECT_NE(text.find("-r1 +a +d +o.  If conflicting"), std::string::npos);
}

}  // namespace
}  // namespace kin
