// A log of both streams (tool > log 2>&1) reads in the order of events:
// whatever a tool printed on standard output before a message on standard
// error comes before it in the log. Each case runs the real tool twice in a
// scratch copy of the sample, once with the streams apart and once with
// both on one file, and the one file must hold exactly the two streams'
// bytes, standard output first. kinclear prints nothing on standard output
// but its help and version, and kinundo only its last line, after every
// message it can give: neither writes both streams in one run.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/expected_output.h"
#include "tests/family_gen.h"
#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/straced_test.h"
#include "tests/testdb.h"

namespace {

using kintest::read_file;
using kintest::run_tool;
using kintest::RunResult;
using kintest::RunSetup;
using kintest::ScratchDir;

const char READING[] = "Reading INDIV2.DAT.\nReading MARR2.DAT.\n";
// Lines apart, without a line end after the last: a text of both kinds.
const std::string KINCLEAR_USAGE = kintest::usage_text("kinclear");

struct OrderCase {
  const char* what;
  const char* (*binary)();
  std::vector<std::string> args;
  bool without_marr;  // MARR2.DAT removed from the scratch copy
  int status;
  std::string out;
  std::string err;
};

void prepare(const ScratchDir& dir, const OrderCase& c) {
  dir.write_database(kintest::sample_family());
  if (c.without_marr) std::remove(dir.file("MARR2.DAT").c_str());
}

TEST(OutputOrder, MessagesFollowWhatWasPrintedBefore) {
  const OrderCase cases[] = {
      // The error comes after both progress lines.
      {"a base that is not there",
       kintest::kinmark_binary,
       {"-r99"},
       false,
       1,
       READING,
       "The base individual RIN 99 is not in \"INDIV2.DAT\", which holds 34 "
       "individuals!"},
      {"no MARR2.DAT",
       kintest::kinmark_binary,
       {},
       true,
       1,
       READING,
       "Error #2 trying to open \"MARR2.DAT\"!"},
      // Standard output alone, every byte of it.
      {"a whole run",
       kintest::kinmark_binary,
       {},
       false,
       0,
       std::string(READING) +
           "Setting ancestor IDs.\nSetting descendant IDs....\n"
           "Writing INDIV2.DAT.\n",
       ""},
      // kinlist prints all its messages before its first line, and the
      // listing's own failure after flushing it.
      {"kinlist --changes without an undo file",
       kintest::kinlist_binary,
       {"--changes"},
       false,
       1,
       "",
       "No changes to show: there is no KINUNDO.DAT."},
      {"kinundo without an undo file",
       kintest::kinundo_binary,
       {},
       false,
       1,
       "",
       "Nothing to undo: there is no KINUNDO.DAT."},
      {"kinclear refusing an argument",
       kintest::kinclear_binary,
       {"-r5"},
       false,
       1,
       "",
       KINCLEAR_USAGE},
  };
  for (const OrderCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir apart;
    prepare(apart, c);
    RunResult separate = run_tool(c.binary(), c.args, apart.path());
    EXPECT_EQ(separate.status, c.status);
    EXPECT_EQ(separate.out, c.out);
    EXPECT_EQ(separate.err, c.err);

    ScratchDir together;
    prepare(together, c);
    RunSetup setup;
    // Beside the directory, so that the tool sees only the database.
    setup.stdout_path = together.path() + ".log";
    setup.stderr_to_stdout = true;
    RunResult joined = run_tool(c.binary(), c.args, together.path(), setup);
    EXPECT_EQ(joined.status, c.status);
    EXPECT_EQ(read_file(setup.stdout_path), c.out + c.err);
    EXPECT_EQ(joined.err, "");
    std::remove(setup.stdout_path.c_str());
  }
}

class StracedOutputOrder : public kintest::StracedTest {};

// kinlist prints on both streams only when a write of its listing fails: a
// listing's writes, one of which is lost, then the flush that finds the
// failure, and only then the message, after all of the listing that reached
// the log. The log holds both streams; the second write to it fails.
TEST_F(StracedOutputOrder, AFailedListingWriteIsReportedAfterTheListing) {
  const kintest::Database db = kintest::long_listing_family();
  ScratchDir dir;
  dir.write_database(db);
  const RunResult whole = run_tool(kintest::kinlist_binary(), {}, dir.path());
  ASSERT_EQ(whole.status, 0);
  ASSERT_GT(whole.out.size(), 3u * 4096);

  RunSetup setup;
  setup.stdout_path = dir.path() + ".log";
  setup.stderr_to_stdout = true;
  kintest::write_file(setup.stdout_path, "");
  RunResult r = kintest::run_with_fault(
      strace(), kintest::kinlist_binary(), setup.stdout_path.c_str(),
      "write:error=EIO:when=2", dir.path(), {}, setup);
  const std::string log = read_file(setup.stdout_path);
  std::remove(setup.stdout_path.c_str());
  EXPECT_EQ(r.status, 1);
  const std::string message = "Error #5 trying to write the listing!";
  ASSERT_GT(log.size(), message.size());
  const std::string listed = log.substr(0, log.size() - message.size());
  EXPECT_EQ(log.substr(listed.size()), message);
  // The first write reached the log whole, and the listing's last line
  // comes right before the message.
  EXPECT_EQ(listed.compare(0, 4096, whole.out, 0, 4096), 0);
  const std::string last_line =
      whole.out.substr(whole.out.rfind('\n', whole.out.size() - 2) + 1);
  ASSERT_GT(listed.size(), last_line.size());
  EXPECT_EQ(listed.substr(listed.size() - last_line.size()), last_line);
  EXPECT_EQ(listed.find("Error #"), std::string::npos);
}

// The line ends of the system's text: each LF of `text` as CR LF on
// Windows, whose C runtime writes text so, and as it is elsewhere.
std::string system_text(const std::string& text) {
#ifdef _WIN32
  std::string crlf;
  for (char c : text) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  return crlf;
#else
  return text;
#endif
}

// Every tool writes its text on both streams with the system's line ends,
// every byte as it left the tool; kinlist's CSV has CR LF everywhere,
// never doubled into CR CR LF. One family of three, each step in the
// directory the step before left.
TEST(LineEnds, EveryToolWritesTextAsTheSystemDoesAndCsvAsItIs) {
  kintest::Database db;
  db.people = {{1, 0, 0, ""}, {1, 0, 0, ""}, {0, 1, 0, ""}};
  db.marriages = {{1, 2, 3, 0, 0}};
  const struct {
    const char* (*binary)();
    std::vector<std::string> args;
    int status;
    std::string out;  // with LF; CR LF where csv
    bool csv;
    std::string err;  // with LF
  } steps[] = {
      {kintest::kinmark_binary,
       {},
       0,
       std::string(READING) +
           "Setting ancestor IDs.\nSetting descendant IDs...\n"
           "Writing INDIV2.DAT.\n",
       false,
       ""},
      {kintest::kinlist_binary,
       {},
       0,
       "    1  1\n    2  1.A\n    3  1.1\nindividuals: 3, IDs: 3, shared IDs: "
       "0\n",
       false,
       ""},
      {kintest::kinlist_binary,
       {"--csv"},
       0,
       "rin,id,shared,explanation\r\n1,1,no,\r\n2,1.A,no,\r\n3,1.1,no,\r\n",
       true,
       ""},
      {kintest::kinundo_binary,
       {},
       0,
       "Undid kinmark: restored the IDs of 3 individuals.\n",
       false,
       ""},
      {kintest::kinclear_binary, {"-r5"}, 1, "", false, KINCLEAR_USAGE},
  };
  ScratchDir dir;
  dir.write_database(db);
  RunSetup raw;
  raw.raw_text = true;
  for (const auto& step : steps) {
    SCOPED_TRACE(std::string(step.binary()) + " " +
                 (step.args.empty() ? "" : step.args[0]));
    RunResult r = run_tool(step.binary(), step.args, dir.path(), raw);
    EXPECT_EQ(r.status, step.status);
    EXPECT_EQ(r.out, step.csv ? step.out : system_text(step.out));
    EXPECT_EQ(r.err, system_text(step.err));
  }
}

}  // namespace
