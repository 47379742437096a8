// kinmark on the database whose expansions once cost the product of its
// chains (tests/family_gen.h, shared_chain): at 20,000 individuals and
// marriages the unbounded expansion took about ten minutes. A correctness
// test: the time-out set for it in CMake only keeps a regression from
// holding up the suite. The reference comparison on smaller sizes is in
// property_test.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/family_gen.h"
#include "tests/run_tool.h"
#include "tests/testdb.h"

namespace kintest {
namespace {

const unsigned SIZE = 20000;

// The symbol of child position `position`, of marriage letter `index`.
char child_symbol(unsigned position) {
  return static_cast<char>(position <= 9 ? '0' + position : 87 + position);
}
char marriage_letter(unsigned index) { return static_cast<char>(64 + index); }

TEST(SharedChain, NumbersWhatTheLimitsAllowAndEnds) {
  for (bool ancestors : {true, false}) {
    SCOPED_TRACE(ancestors ? "-r1" : "-r1 -a");
    Database db = shared_chain(SIZE, SIZE);
    ScratchDir dir;
    dir.write_database(db);
    std::vector<std::string> args = {"-r1"};
    if (!ancestors) args.push_back("-a");
    RunResult r = run_tool(kinmark_binary(), args, dir.path());
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // RIN 1 numbers everyone who can be numbered in the first pass; those it
    // reached only offer IDs to each other in the second.
    EXPECT_EQ(r.out, std::string("Reading INDIV2.DAT.\nReading MARR2.DAT.\n") +
                         (ancestors ? "Setting ancestor IDs.\n" : "") +
                         "Setting descendant IDs..." +
                         "\nWriting INDIV2.DAT.\n");

    // The wives of the first 191 marriages get their letters; of the one
    // chain of children, which every marriage shares, only the last 168
    // have positions with symbols, counted in the first marriage.
    std::string prefix = ancestors ? "1." : "1";
    Database expected = db;
    expected.people[0].id = "1";
    for (unsigned m = 1; m <= 191; ++m) {
      expected.people[m].id = prefix + marriage_letter(m);
    }
    for (unsigned position = 1; position <= 168; ++position) {
      expected.people[SIZE - position].id = prefix + child_symbol(position);
    }
    std::string after = dir.indiv();
    for (unsigned rin : {1u, 2u, 192u, 193u, SIZE - 168, SIZE - 167, SIZE}) {
      EXPECT_EQ(id_of(after, rin), expected.people[rin - 1].id)
          << "RIN " << rin;
    }
    EXPECT_EQ(kintest::indiv_difference(indiv_file(expected), after), "");
  }
}

}  // namespace
}  // namespace kintest
