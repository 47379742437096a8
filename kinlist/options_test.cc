/*
 * Checks parse_list_options on its own, with no database or listing run. Each case puts a program
 * name before its arguments, parses into a fresh ListOptions and compares the result, and where it
 * matters the fields. Refusals after --preview are tested apart from the others, because those
 * must also name the switch.
 */
#include "kinlist/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kin {
namespace {

TEST(ParseListOptions, OptionsCombineAndLaterOrderWins) {
  struct Case {
    std::vector<const char*> args;
    // The six values of a row fill explain, order_by_id, csv, changes, help and version by
    // position, so a field put before or among them in ListOptions would shift the rows; the
    // fields after them keep their defaults.
    ListOptions expected;
  } cases[] = {
      {{}, {}},
      {{"--explain"}, {true, false, false, false, false, false}},
      {{"--explain", "--order=id"}, {true, true, false, false, false, false}},
      {{"--order=id", "--order=rin"},
       {false, false, false, false, false, false}},
      {{"--order=rin", "--order=id", "--csv"},
       {false, true, true, false, false, false}},
      {{"--changes", "--csv"}, {false, false, true, true, false, false}},
      {{"--version", "--help"}, {false, false, false, false, true, true}},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"kinlist"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ListOptions got;
    ASSERT_TRUE(
        parse_list_options(static_cast<int>(argv.size()), argv.data(), &got));
    EXPECT_EQ(got.explain, c.expected.explain);
    EXPECT_EQ(got.order_by_id, c.expected.order_by_id);
    EXPECT_EQ(got.csv, c.expected.csv);
    EXPECT_EQ(got.changes, c.expected.changes);
    EXPECT_EQ(got.help, c.expected.help);
    EXPECT_EQ(got.version, c.expected.version);
  }
}

// --preview takes the rest of the line as kinmark's switches, each checked
// as kinmark checks it; the first that kinmark refuses is named.
TEST(ParseListOptions, PreviewTakesTheRestAsKinmarkSwitches) {
  struct Case {
    std::vector<const char*> args;
    bool ok;
    std::vector<std::string> switches;
    std::string refused;
  } cases[] = {
      {{"--preview"}, true, {}, ""},
      {{"--relation", "--preview", "-r12", "-a", "+O"},
       true,
       {"-r12", "-a", "+O"},
       ""},
      // kinlist's own options after it are switches kinmark refuses.
      {{"--preview", "-m3", "--csv"}, false, {}, "--csv"},
      {{"--preview", "-x", "-y"}, false, {}, "-x"},
      {{"--preview", "a"}, false, {}, "a"},
      // An empty argument is refused too, and named as empty.
      {{"--preview", "-a", ""}, false, {}, ""},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"kinlist"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    ListOptions got;
    // Every row holds at least --preview, so back() never meets an empty vector.
    EXPECT_EQ(
        parse_list_options(static_cast<int>(argv.size()), argv.data(), &got),
        c.ok)
        << c.args.back();
    EXPECT_TRUE(got.preview);
    if (c.ok) {
      EXPECT_EQ(got.preview_switches, c.switches);
    }
    // The flag is needed beside the name: refused_switch is empty both for the accepted row with
    // --preview alone and for the row that ends in an empty argument.
    EXPECT_EQ(got.switch_refused, !c.ok);
    EXPECT_EQ(got.refused_switch, c.refused);
  }
}

TEST(ParseListOptions, RefusesUnknownAndMalformedOptions) {
  const char* bad[] = {
      "INDIV2.DAT",  // a file name
      "",            // an empty argument
      "-h",
      "-?",
      "--",
      "-",
      "--explain=yes",
      "--order",
      "--order=",
      "--order=ID",  // the values are lower case
      "--order=name",
      "--Explain",
      "--csv ",
      "-csv",
      "--help=me",
  };
  for (const char* arg : bad) {
    // The bad argument stands between two valid ones, so neither a good start nor a good end of
    // the line can make up for it.
    const char* argv[] = {"kinlist", "--explain", arg, "--csv"};
    ListOptions got;
    EXPECT_FALSE(parse_list_options(4, argv, &got)) << "\"" << arg << "\"";
  }
}

}  // namespace
}  // namespace kin
