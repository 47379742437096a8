// The numbering tool as a user runs it: switches, loading, the checks that
// keep a damaged database untouched, and the store.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/expected_output.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"

namespace kintest {
namespace {

// The tool prints each line before it opens the file named in it, so a missing MARR2.DAT still
// leaves both lines on standard output, while a missing INDIV2.DAT leaves just the first.
const char kReading[] = "Reading INDIV2.DAT.\nReading MARR2.DAT.\n";

// Three people: a couple and their child, with IDs from an earlier run.
Database small_family() {
  Database db;
  // RINs and MRINs count from 1 in the order of these lists, and 0 means no link. The child's
  // second number, 1, is the marriage of its parents; the third, 0, ends the chain of siblings.
  db.people = {
      {0, 1, 0, "old1"},  // 1 the child
      {1, 0, 0, "old2"},  // 2 the father
      {1, 0, 0, "old3"},  // 3 the mother
  };
  // Husband RIN 2, wife RIN 3, first child RIN 1. This agrees with the links in the people above,
  // so the database passes the tool's checks until a test changes one of them.
  db.marriages = {{2, 3, 1}};
  return db;
}

// The tool runs inside the scratch directory and finds its files there by name, so no path is
// passed.
RunResult kinmark(const ScratchDir& dir, const std::vector<std::string>& args) {
  return run_tool(kinmark_binary(), args, dir.path());
}

TEST(KinmarkSwitches, BadSwitchGivesUsageBeforeAnyFileIsOpened) {
  // The usage text, as the first bad switch gets it.
  {
    ScratchDir dir;
    RunResult r = kinmark(dir, {"-x"});
    EXPECT_EQ(r.err, expected_output("usage/kinmark.txt", r.err));
  }
  const std::string kUsage = usage_text("kinmark");
  // One bad switch refuses the run wherever it stands, before or after a good -r3. A number must
  // be joined to its switch: "-r" alone is accepted and means RIN 0, so it is the separate "5"
  // that fails here.
  const std::vector<std::vector<std::string>> cases = {
      {"-x"}, {"-"}, {"+"},       {""},          {"--a"},       {"/r5"},
      {"r5"}, {"5"}, {"-r", "5"}, {"-r3", "-x"}, {"-x", "-r3"},
  };
  for (const auto& args : cases) {
    ScratchDir dir;  // empty: opening a file would show as another message
    RunResult r = kinmark(dir, args);
    EXPECT_EQ(r.status, 1) << args[0];
    EXPECT_EQ(r.out, "") << args[0];
    EXPECT_EQ(r.err, kUsage) << args[0];
  }
}

TEST(KinmarkLoad, FailuresLeaveBothFilesUnchanged) {
  // Both files start out whole and each case damages one of them. An INDIV2.DAT record takes 92
  // bytes and so does the header, so cutting at 91 leaves the header one byte short. Error #2 is
  // the system's "no such file"; a read that merely ends early sets no system error and shows #0.
  std::string indiv = indiv_file(small_family());
  std::string marr = marr_file(small_family());
  struct Case {
    const char* what;
    std::string indiv, marr;  // "<none>": the file is missing
    std::string out, err;
  } cases[] = {
      {"no INDIV2.DAT", "<none>", marr, "Reading INDIV2.DAT.\n",
       "Error #2 trying to open \"INDIV2.DAT\"!"},
      {"no MARR2.DAT", indiv, "<none>", kReading,
       "Error #2 trying to open \"MARR2.DAT\"!"},
      {"INDIV2.DAT shorter than its header", indiv.substr(0, 91), marr,
       "Reading INDIV2.DAT.\n",
       "Error #0 trying to read the header of \"INDIV2.DAT\"!"},
      {"an empty INDIV2.DAT", "", marr, "Reading INDIV2.DAT.\n",
       "Error #0 trying to read the header of \"INDIV2.DAT\"!"},
      {"INDIV2.DAT ends inside its last record",
       indiv.substr(0, indiv.size() - 1), marr, "Reading INDIV2.DAT.\n",
       "Error #0 trying to read \"INDIV2.DAT\"!"},
      {"MARR2.DAT shorter than its header", indiv, marr.substr(0, 27), kReading,
       "Error #0 trying to read the header of \"MARR2.DAT\"!"},
      {"MARR2.DAT ends inside its last record", indiv,
       marr.substr(0, marr.size() - 1), kReading,
       "Error #0 trying to read \"MARR2.DAT\"!"},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    // The marker keeps a missing file apart from an empty one, as "" is a case of its own.
    if (c.indiv != "<none>") write_file(dir.file("INDIV2.DAT"), c.indiv);
    if (c.marr != "<none>") write_file(dir.file("MARR2.DAT"), c.marr);
    RunResult r = kinmark(dir, {});
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // A file that was missing must still be missing: a failed run may not create it.
    EXPECT_EQ(dir.indiv(), c.indiv == "<none>" ? MISSING : c.indiv) << c.what;
    EXPECT_EQ(dir.marr(), c.marr == "<none>" ? MISSING : c.marr) << c.what;
  }
}

TEST(KinmarkLoad, ShortReadShowsZeroWhereverStandardOutputGoes) {
  if (const char* why = posix_shell_unavailable()) GTEST_SKIP() << why;
  // Setting up standard output (a file is no terminal) leaves an error
  // number behind that must not show in the message.
  const char* redirects[] = {">/dev/null", "| cat >/dev/null", ">out.txt"};
  for (const char* redirect : redirects) {
    ScratchDir dir;
    // Two bytes are fewer than the header needs, so the run ends there and no MARR2.DAT is
    // required.
    write_file(dir.file("INDIV2.DAT"), " 3");
    // In the pipe case 2>err.txt belongs to the tool and not to cat, so the message is caught the
    // same way for all three redirects.
    std::string command = "cd '" + dir.path() + "' && '" + kinmark_binary() +
                          "' 2>err.txt " + redirect;
    // Just the failure to start a shell is ruled out here; after a pipe the status would be that
    // of cat.
    ASSERT_NE(system(command.c_str()), -1);
    EXPECT_EQ(read_file(dir.file("err.txt")),
              "Error #0 trying to read the header of \"INDIV2.DAT\"!")
        << redirect;
  }
}

TEST(KinmarkChecks, DamagedDatabaseOrMissingBaseIsRefusedUntouched) {
  struct Case {
    const char* what;
    // Null leaves the family sound, for the cases where the base given in args is at fault.
    void (*change)(Database*);
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {"a child link beyond the individuals",
       [](Database* db) { db->marriages[0].first_child = 4; },
       {},
       "\"MARR2.DAT\" is damaged: MRIN 1 has first_child 4, but "
       "\"INDIV2.DAT\" holds only 3 individuals!"},
      {"a parents' marriage beyond the marriages",
       [](Database* db) { db->people[0].parents_marriage = 2; },
       {},
       "\"INDIV2.DAT\" is damaged: RIN 1 has parents_marriage 2, but "
       "\"MARR2.DAT\" holds only 1 marriages!"},
      {"children that never end",
       [](Database* db) { db->people[0].next_sibling = 1; },
       {},
       "\"INDIV2.DAT\" is damaged: the children of MRIN 1 never end, "
       "next_sibling 1 of RIN 1 leads back into them!"},
      {"marriages that never end",
       [](Database* db) { db->marriages[0].husband_next = 1; },
       {},
       "\"MARR2.DAT\" is damaged: the marriages of RIN 2 never end, "
       "husband_next 1 of MRIN 1 leads back into them!"},
      {"-r with no number",
       nullptr,
       {"-r"},
       "The base individual RIN 0 is not in \"INDIV2.DAT\", which holds 3 "
       "individuals!"},
      {"a RIN above the count",
       nullptr,
       {"-r40000"},
       "The base individual RIN 40000 is not in \"INDIV2.DAT\", which holds "
       "3 individuals!"},
      {"-m0",
       nullptr,
       {"-m0"},
       "The base couple MRIN 0 is not in \"MARR2.DAT\", which holds 1 "
       "marriages!"},
      {"an MRIN above the count",
       nullptr,
       {"-m2"},
       "The base couple MRIN 2 is not in \"MARR2.DAT\", which holds 1 "
       "marriages!"},
      {"no individuals at all",
       [](Database* db) {
         // Both lists are emptied, as a marriage left behind would link to RINs 1 to 3, which
         // would then be damage of its own. With no switch the base is RIN 1, which an empty file
         // does not hold.
         db->people.clear();
         db->marriages.clear();
       },
       {},
       "The base individual RIN 1 is not in \"INDIV2.DAT\", which holds 0 "
       "individuals!"},
  };
  for (const Case& c : cases) {
    Database db = small_family();
    if (c.change) c.change(&db);
    ScratchDir dir;
    dir.write_database(db);
    RunResult r = kinmark(dir, c.args);
    EXPECT_EQ(r.status, 1) << c.what;
    // Both files are read before the checks, and no "Setting" line follows: the refusal comes
    // before any numbering.
    EXPECT_EQ(r.out, kReading) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    // The comparison is with the database as damaged, since the tool may not repair it either.
    EXPECT_EQ(kintest::indiv_difference(indiv_file(db), dir.indiv()), "")
        << c.what;
    EXPECT_EQ(kintest::marr_difference(marr_file(db), dir.marr()), "")
        << c.what;
  }
}

TEST(KinmarkStore, WithBothPhasesOffOnlyTheBaseChanges) {
  Database db = small_family();
  db.people[1].id = "0123456789";              // full field, no terminator
  // The length is given because a plain literal would end at its first zero byte and lose the
  // rest.
  db.people[2].id = std::string("\0junk", 5);  // empty, with bytes after it
  db.indiv_count_field = " 3 and more";  // digits end early; byte 11 unused
  ScratchDir dir;
  dir.write_database(db);
  std::string before = indiv_file(db) + "trailing bytes after the records";
  write_file(dir.file("INDIV2.DAT"), before);

  RunResult r = kinmark(dir, {"-a", "-d"});
  EXPECT_EQ(r.status, 0);
  // The line end before "Writing" normally closes the row of dots; with both phases off it leaves
  // an empty line.
  EXPECT_EQ(r.out, std::string(kReading) + "\nWriting INDIV2.DAT.\n");
  EXPECT_EQ(r.err, "");
  std::string after = dir.indiv();
  // The odd count field and the trailing bytes lie outside the three ID fields, so they must
  // survive the rewrite.
  EXPECT_TRUE(same_outside_ids(before, after, 3));
  EXPECT_EQ(id_of(after, 1), "1");
  // RIN 1's record starts at 92 and its ten-byte ID at 80 within it, so at 172. The rest of "old1"
  // must be gone, not just cut off by a terminator.
  EXPECT_EQ(after.substr(92 + 80, 10), std::string("1\0\0\0\0\0\0\0\0\0", 10));
  EXPECT_EQ(after.substr(2 * 92 + 80, 10), "0123456789");
  // An empty ID comes back as ten zero bytes: "junk" is wiped although RIN 3 gets no number.
  EXPECT_EQ(after.substr(3 * 92 + 80, 10), std::string(10, '\0'));
  EXPECT_EQ(kintest::marr_difference(marr_file(db), dir.marr()), "");
}

TEST(KinmarkStore, BaseIsNumberedWhateverItsStatus) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    char mark;
    std::string id1, id2, id3;
  } cases[] = {
      // -o locks every old ID but the base's.
      {"locked base", {"-o", "-a", "-d"}, ' ', "1", "old2", "old3"},
      {"skip-marked base", {"-a", "-d"}, 'D', "1", "old2", "old3"},
      {"couple", {"-m1", "-a", "-d"}, ' ', "old1", "2", "3"},
      {"couple, lower-case switch", {"+M1", "-A", "-D"}, ' ', "old1", "2", "3"},
  };
  for (const Case& c : cases) {
    Database db = small_family();
    // RIN 1 is the base in the first two cases. With -m1 the partners, RINs 2 and 3, are numbered
    // instead, and the child keeps "old1" because -d turns off descendants.
    db.people[0].mark = c.mark;
    ScratchDir dir;
    dir.write_database(db);
    RunResult r = kinmark(dir, c.args);
    EXPECT_EQ(r.status, 0) << c.what;
    std::string after = dir.indiv();
    EXPECT_EQ(id_of(after, 1), c.id1) << c.what;
    EXPECT_EQ(id_of(after, 2), c.id2) << c.what;
    EXPECT_EQ(id_of(after, 3), c.id3) << c.what;
    EXPECT_TRUE(same_outside_ids(indiv_file(db), after, 3)) << c.what;
  }
}

TEST(KinmarkStore, CoupleWithoutPartnersOnEmptyIndividualsWritesNothing) {
  Database db;
  // MRIN 1 exists, so the base check passes, but neither partner does. The run goes through all
  // its steps and succeeds, unlike a default run on no individuals, which is refused for want of
  // RIN 1.
  db.marriages = {{0, 0, 0}};
  ScratchDir dir;
  dir.write_database(db);
  RunResult r = kinmark(dir, {"-m1"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, std::string(kReading) +
                       "Setting ancestor IDs.\nSetting descendant IDs.."
                       "\nWriting INDIV2.DAT.\n");
  EXPECT_EQ(kintest::indiv_difference(indiv_file(db), dir.indiv()), "");
}

TEST(KinmarkStore, ReadOnlyDatabaseIsNumberedButNotWritten) {
  Database db = small_family();
  ScratchDir dir;
  dir.write_database(db);
  ASSERT_EQ(chmod(dir.file("INDIV2.DAT").c_str(), 0444), 0);
  // Root may write to a file of mode 0444, so the tool has to run without privileges for the write
  // to fail. Loading still works, and error #13, permission denied, comes after the "Writing"
  // line.
  RunResult r = run_tool_unprivileged(kinmark_binary(), {}, dir.path());
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, std::string(kReading) +
                       "Setting ancestor IDs.\nSetting descendant IDs.."
                       "\nWriting INDIV2.DAT.\n");
  EXPECT_EQ(r.err, "Error #13 trying to open \"INDIV2.DAT\"!");
  EXPECT_EQ(kintest::indiv_difference(indiv_file(db), dir.indiv()), "");
}

TEST(KinmarkFiles, LowerCaseNamesFromADosDiskAreFound) {
  Database db = small_family();
  ScratchDir dir;
  write_file(dir.file("indiv2.dat"), indiv_file(db));
  write_file(dir.file("Marr2.Dat"), marr_file(db));
  RunResult r = kinmark(dir, {"-a", "-d", "-r2"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  // Base RIN 2 gets "1", read through the lower-case name to show that the existing file was the
  // one updated.
  EXPECT_EQ(id_of(read_file(dir.file("indiv2.dat")), 2), "1");
  // None created, and none renamed: listed, as names that ignore case
  // (Windows) would hide that.
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.insert(entry.path().filename().string());
  }
  // KINUNDO.DAT is the one file a successful run adds. The set makes the order of the directory
  // listing irrelevant.
  EXPECT_EQ(names,
            (std::set<std::string>{"KINUNDO.DAT", "Marr2.Dat", "indiv2.dat"}));
}

TEST(KinmarkSample, CommittedSampleIsWhatTheGeneratorMakes) {
  // After a change to sample_family() the files in the examples directory must be written again
  // with make_sample, or this byte-for-byte comparison fails.
  Database db = sample_family();
  EXPECT_EQ(read_file(std::string(EXAMPLES_DIR) + "/INDIV2.DAT"),
            indiv_file(db));
  EXPECT_EQ(read_file(std::string(EXAMPLES_DIR) + "/MARR2.DAT"), marr_file(db));
}

}  // namespace
}  // namespace kintest
