#include "platform/file_name.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "tests/scratch_dir.h"
#include "tests/test_files.h"

namespace kin {
namespace {

TEST(DatabaseFileName, ExactNameFirstThenTheOnlyCaseInsensitiveMatch) {
  struct Case {
    std::vector<std::string> files;  // what the directory holds
    std::string expected;            // for "INDIV2.DAT"; "" when refused
  } cases[] = {
      {{"INDIV2.DAT"}, "INDIV2.DAT"},
      {{"indiv2.dat"}, "indiv2.dat"},  // copied from a DOS disk
      {{"Indiv2.Dat", "MARR2.DAT"}, "Indiv2.Dat"},
      {{"INDIV2.DAT", "indiv2.dat"}, "INDIV2.DAT"},  // the exact name wins
      {{"indiv2.dat", "Indiv2.dat"}, ""},            // two: neither is taken
      {{"indiv2.dat", "Indiv2.dat", "INDIV2.dat"}, ""},
      {{"INDIV2.DAT.bak", "xINDIV2.DAT"}, "INDIV2.DAT"},  // no match at all
      {{}, "INDIV2.DAT"},
  };
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  for (const Case& c : cases) {
    kintest::TempDir dir;
    // Where names match without regard to case (Windows, macOS), entries
    // that differ only in case are one file, found under the exact name.
    const std::string expected =
        kintest::names_ignore_case(dir) ? "INDIV2.DAT" : c.expected;
    for (const std::string& f : c.files) kintest::write_file(dir.file(f), "x");
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    std::string path = "unset";
    std::string matches;
    SystemResult found = database_file_name("INDIV2.DAT", &path, &matches);
    if (expected.empty()) {
      EXPECT_EQ(found.step, STEP_FIND_NAME);
      EXPECT_EQ(found.error, 0);
      // The entries as the directory lists them, each once.
      size_t separators = 0;
      for (size_t at = matches.find(", "); at != std::string::npos;
           at = matches.find(", ", at + 1)) {
        ++separators;
      }
      EXPECT_EQ(separators + 1, c.files.size()) << matches;
      for (const std::string& f : c.files) {
        EXPECT_NE(matches.find(f), std::string::npos) << matches;
      }
    } else {
      EXPECT_FALSE(found.failed());
      EXPECT_EQ(path, expected);
      EXPECT_EQ(matches, "");
    }
    ASSERT_EQ(chdir(cwd), 0);
  }
}

// The name itself is looked at: a link is no regular file, wherever it
// leads, and neither is anything but a file.
TEST(LookAtName, TellsAFileFromEverythingElse) {
  InScratchDir dir;
  write_bytes("FILE", "bytes");
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directory("DIR", error));
  struct Case {
    const char* name;
    bool (*make)();  // null: as made above, or nothing
    NameKind kind;
  } cases[] = {
      {"FILE", nullptr, ENTRY_REGULAR},
      {"NONE", nullptr, ENTRY_ABSENT},
      {"DIR", nullptr, ENTRY_OTHER},
      {"LINK",
       [] {
         std::error_code e;
         std::filesystem::create_symlink("FILE", "LINK", e);
         return !e;
       },
       ENTRY_OTHER},
      {"DANGLING",
       [] {
         std::error_code e;
         std::filesystem::create_symlink("NONE", "DANGLING", e);
         return !e;
       },
       ENTRY_OTHER},
#ifndef _WIN32
      {"FIFO", [] { return mkfifo("FIFO", 0600) == 0; }, ENTRY_OTHER},
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Links and FIFOs only where the system has them.
    if (c.make != nullptr && !c.make()) continue;
    NameKind kind = ENTRY_ABSENT;
    SystemResult looked = look_at_name(c.name, &kind);
    EXPECT_FALSE(looked.failed());
    EXPECT_EQ(kind, c.kind);
  }
}

}  // namespace
}  // namespace kin
