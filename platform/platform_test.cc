// The platform files: syncing, replacing, positioned writes and held stop
// signals, on the system the tests run on.

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#endif

#include <cerrno>
#include <cstdio>
#include <string>

#include "platform/file_sync.h"
#include "platform/output_mode.h"
#include "platform/positioned_write.h"
#include "platform/stop_signals.h"
#include "tests/test_files.h"

namespace kin {
namespace {

// The error number of a failed step, 0 when it succeeded.
int error_of(const SystemResult& result) {
  return result.failed() ? result.error : 0;
}

TEST(FileSyncTest, SyncsFilesAndDirectories) {
  InScratchDir dir;
  FILE* file = fopen("A", "wb");
  ASSERT_NE(file, nullptr);
  fputs("bytes still in the buffer", file);
  EXPECT_EQ(error_of(sync_file(file)), 0);
  EXPECT_EQ(read_bytes("A"), "bytes still in the buffer");
  fclose(file);
  EXPECT_EQ(error_of(sync_directory(".")), 0);
#ifdef _WIN32
  // The file system keeps its directories itself: nothing is opened.
  EXPECT_EQ(error_of(sync_directory("no such directory")), 0);
#else
  EXPECT_EQ(error_of(sync_directory("no such directory")), ENOENT);
#endif
}

TEST(FileSyncTest, ReplaceFileReplaces) {
  InScratchDir dir;
  write_bytes("NEW", "new");
  write_bytes("OLD", "old");
  EXPECT_EQ(error_of(replace_file("NEW", "OLD")), 0);
  EXPECT_EQ(read_bytes("OLD"), "new");
  EXPECT_EQ(read_bytes("NEW"), "<missing>");
  EXPECT_EQ(error_of(replace_file("NEW", "OLD")), ENOENT);
  EXPECT_EQ(read_bytes("OLD"), "new");
}

TEST(FileSyncTest, CreateEmptyFileMakesOnlyWhereNothingStands) {
  InScratchDir dir;
  EXPECT_FALSE(create_empty_file("MARK").failed());
  EXPECT_EQ(read_bytes("MARK"), "");
  write_bytes("TAKEN", "kept");
  SystemResult again = create_empty_file("TAKEN");
  EXPECT_EQ(again.step, STEP_OPEN);
  EXPECT_EQ(again.error, EEXIST);
  EXPECT_EQ(read_bytes("TAKEN"), "kept");
}

// A second name keeps a file when the first is replaced; the name must be
// free. Removing a name that is not there says so.
TEST(FileSyncTest, LinkKeepsTheFileAndRemoveTakesTheName) {
  InScratchDir dir;
  write_bytes("A", "first");
  EXPECT_EQ(error_of(link_file("A", "B")), 0);
  write_bytes("C", "second");
  EXPECT_EQ(error_of(replace_file("C", "A")), 0);
  EXPECT_EQ(read_bytes("A"), "second");
  EXPECT_EQ(read_bytes("B"), "first");
  SystemResult taken = link_file("A", "B");
  EXPECT_EQ(taken.step, STEP_RENAME);
  EXPECT_EQ(taken.error, EEXIST);
  EXPECT_EQ(error_of(link_file("none", "D")), ENOENT);
  EXPECT_EQ(error_of(remove_file("B")), 0);
  EXPECT_EQ(read_bytes("B"), "<missing>");
  SystemResult gone = remove_file("B");
  EXPECT_EQ(gone.step, STEP_REMOVE);
  EXPECT_EQ(gone.error, ENOENT);
}

// A write cut off by the device is reported with the bytes that reached
// the file, so that a caller can put back exactly those.
TEST(PositionedWriteTest, AFailedWriteSaysHowFarItGot) {
  InScratchDir dir;
  write_bytes("F", "0123456789");
  FILE* file = fopen("F", "r+b");
  ASSERT_NE(file, nullptr);
  size_t written = 99;
  {
    WriteLimit limit(6);
    SystemResult r = positioned_write(file, "abcdef", 6, 2, &written);
    EXPECT_EQ(r.step, STEP_WRITE);
    EXPECT_EQ(r.error, EFBIG);
  }
  EXPECT_EQ(written, 4u);
  fclose(file);
  EXPECT_EQ(read_bytes("F"), "01abcd6789");
}

TEST(PositionedWriteTest, WritesAtTheOffsetAndLeavesTheRest) {
  InScratchDir dir;
  write_bytes("F", "0123456789");
  FILE* file = fopen("F", "r+b");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error_of(positioned_write(file, "ab", 2, 3)), 0);
  char buffer[16];
  size_t got = 0;
  EXPECT_EQ(error_of(positioned_read(file, buffer, sizeof buffer, 2, &got)), 0);
  EXPECT_EQ(std::string(buffer, got), "2ab56789");
  EXPECT_EQ(error_of(positioned_read(file, buffer, 4, 20, &got)), 0);
  EXPECT_EQ(got, 0u);
  fclose(file);

  file = fopen("F", "rb");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(error_of(positioned_write(file, "ab", 2, 0)),
            READ_ONLY_WRITE_ERROR);
  fclose(file);
  EXPECT_EQ(read_bytes("F"), "012ab56789");
}

// Away from a console the text goes through the stream as its bytes, after
// what the stream held before; a stream that takes none of it says so.
TEST(WriteTextTest, WritesTheBytesThroughTheStream) {
  InScratchDir dir;
  FILE* file = fopen("T", "wb");
  ASSERT_NE(file, nullptr);
  fputs("before ", file);
  const std::string text =
      "Schr\xC3\xB6"
      "der\r\nline\n";
  EXPECT_EQ(error_of(write_text(file, text.data(), text.size())), 0);
  fclose(file);
  EXPECT_EQ(read_bytes("T"), "before " + text);

  file = fopen("T", "rb");
  ASSERT_NE(file, nullptr);
  SystemResult refused = write_text(file, text.data(), text.size());
  EXPECT_EQ(refused.step, STEP_WRITE);
  EXPECT_NE(refused.error, 0);
  fclose(file);
  EXPECT_EQ(read_bytes("T"), "before " + text);
}

#ifdef _WIN32

// Console events reach a process through its handlers, on a thread of their
// own, the handler added last first: while the signals are held, the hold's
// handler keeps the event from the one this test added before it.
volatile LONG arrived = 0;
BOOL WINAPI count_arrival(DWORD) {
  InterlockedIncrement(&arrived);
  return TRUE;
}

// Whether `arrived` reaches `count` within two seconds.
bool arrivals_reach(LONG count) {
  for (int waited_ms = 0; waited_ms < 2000; waited_ms += 10) {
    if (InterlockedCompareExchange(&arrived, 0, 0) >= count) return true;
    Sleep(10);
  }
  return false;
}

TEST(StopSignalsTest, HeldUntilReleasedThenDelivered) {
  // A console of the test's own, so that the event reaches nobody else.
  FreeConsole();
  if (!AllocConsole()) GTEST_SKIP() << "no console can be made here";
  ASSERT_TRUE(SetConsoleCtrlHandler(count_arrival, TRUE));
  arrived = 0;
  ASSERT_FALSE(hold_stop_signals().failed());
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    release_stop_signals();
    SetConsoleCtrlHandler(count_arrival, FALSE);
    GTEST_SKIP() << "console events cannot be raised here";
  }
  EXPECT_FALSE(arrivals_reach(1));
  release_stop_signals();
  EXPECT_TRUE(arrivals_reach(1));
  // Outside a hold it arrives at once.
  ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
  EXPECT_TRUE(arrivals_reach(2));
  SetConsoleCtrlHandler(count_arrival, FALSE);
  FreeConsole();
}

#else

volatile sig_atomic_t arrived = 0;
void count_arrival(int) { arrived = arrived + 1; }

TEST(StopSignalsTest, HeldUntilReleasedThenDelivered) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    struct sigaction counting = {}, before = {};
    counting.sa_handler = count_arrival;
    sigaction(sig, &counting, &before);
    arrived = 0;
    ASSERT_FALSE(hold_stop_signals().failed());
    raise(sig);
    EXPECT_EQ(arrived, 0);
    release_stop_signals();
    EXPECT_EQ(arrived, 1);
    // Outside a hold they act at once.
    raise(sig);
    EXPECT_EQ(arrived, 2);
    sigaction(sig, &before, nullptr);
  }
}

// A signal that came during the hold is seen waiting, and dropped at the
// end of the hold instead of taking effect: with its default action it
// would end this test.
TEST(StopSignalsTest, ASignalThatWaitsIsSeenAndCanBeDropped) {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    SCOPED_TRACE(sig);
    struct sigaction by_default = {}, before = {};
    by_default.sa_handler = SIG_DFL;
    sigaction(sig, &by_default, &before);
    ASSERT_FALSE(hold_stop_signals().failed());
    EXPECT_FALSE(stop_signal_waiting());
    raise(sig);
    EXPECT_TRUE(stop_signal_waiting());
    drop_stop_signals();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, sig), 0);
    sigaction(sig, &before, nullptr);
  }
}

#endif

}  // namespace
}  // namespace kin
