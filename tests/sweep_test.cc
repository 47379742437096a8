// Every system call of one run of each writing tool, made to fail, and made
// to end the process, one call at a time. The run is traced once without a
// fault, and each of its calls after the program's own start (the loader's
// come before) is then the target of its own run under strace: an error
// there must end the run with exit status 0 and the exact result, or 1 with
// INDIV2.DAT and KINUNDO.DAT byte for byte as before it; a kill there must
// leave what kinundo takes back to the exact original and kinundo --redo to
// the exact result. The runs go side by side on several threads.
//
// On a small database, with hand-typed IDs and an earlier run's undo file.
// Where strace is missing or cannot trace, the test is reported as skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tests/run_tool.h"
#include "tests/sample_family.h"
#include "tests/strace_run.h"
#include "tests/straced_test.h"
#include "tests/testdb.h"

namespace {

using kintest::RunResult;
using kintest::ScratchDir;

struct Files {
  std::string indiv;
  std::string undo;
};

Files files_of(const ScratchDir& dir) {
  return Files{dir.indiv(), kintest::read_file(dir.file("KINUNDO.DAT"))};
}

bool same(const Files& a, const Files& b) {
  return a.indiv == b.indiv && a.undo == b.undo;
}

// One tool's run: the directory it starts from and the one it leaves, and
// what kinundo and kinundo --redo take the directory to after a kill.
struct Sweep {
  const char* what;
  const char* tool;
  std::vector<std::string> args;
  std::string marr;
  Files before;
  Files after;
  std::string original;  // INDIV2.DAT that kinundo restores
  std::string result;    // and that kinundo --redo writes
};

void write_files(const ScratchDir& dir, const std::string& marr,
                 const Files& files) {
  kintest::write_file(dir.file("INDIV2.DAT"), files.indiv);
  kintest::write_file(dir.file("MARR2.DAT"), marr);
  kintest::write_file(dir.file("KINUNDO.DAT"), files.undo);
}

Files run_from(const char* tool, const std::vector<std::string>& args,
               const std::string& marr, const Files& before) {
  ScratchDir dir;
  write_files(dir, marr, before);
  RunResult r = kintest::run_tool(tool, args, dir.path());
  EXPECT_EQ(r.status, 0) << tool << ": " << r.err;
  return files_of(dir);
}

std::vector<Sweep> sweeps() {
  // The sample family with the first twenty IDs typed by hand, the rest
  // numbered by an earlier kinmark -o, whose undo file is there.
  kintest::Database db = kintest::sample_family();
  for (size_t k = 0; k < db.people.size(); ++k) {
    db.people[k].id = k < 20 ? "HAND" + std::to_string(k + 1) : "";
  }
  ScratchDir dir;
  dir.write_database(db);
  EXPECT_EQ(
      kintest::run_tool(kintest::kinmark_binary(), {"-o"}, dir.path()).status,
      0);
  const std::string marr = dir.marr();
  const Files start = files_of(dir);
  const Files marked = run_from(kintest::kinmark_binary(), {}, marr, start);
  const Files cleared = run_from(kintest::kinclear_binary(), {}, marr, start);
  const Files undone = {start.indiv, marked.undo};
  return {
      {"kinmark",
       kintest::kinmark_binary(),
       {},
       marr,
       start,
       marked,
       start.indiv,
       marked.indiv},
      {"kinclear",
       kintest::kinclear_binary(),
       {},
       marr,
       start,
       cleared,
       start.indiv,
       cleared.indiv},
      {"kinundo",
       kintest::kinundo_binary(),
       {},
       marr,
       marked,
       undone,
       start.indiv,
       marked.indiv},
      {"kinundo --redo",
       kintest::kinundo_binary(),
       {"--redo"},
       marr,
       undone,
       marked,
       start.indiv,
       marked.indiv},
  };
}

// A call to make fail or to end the run at: the `when`-th call of `name`.
struct Target {
  std::string name;
  unsigned when;
  std::string line;  // as the fault-free trace shows it
};

// The calls of the program itself: from its first look at its standard
// descriptors on, without the final exit, which cannot fail.
std::vector<Target> targets(const std::vector<std::string>& calls) {
  std::vector<Target> found;
  std::map<std::string, unsigned> seen;
  bool started = false;
  for (const std::string& line : calls) {
    const std::string name = kintest::call_name(line);
    unsigned when = ++seen[name];
    if (line.compare(0, 17, "fcntl(0, F_GETFD)") == 0) started = true;
    if (!started || name == "exit_group") continue;
    found.push_back({name, when, line});
  }
  return found;
}

// The error a call is made to fail with: the memory calls as the system
// fails them when memory runs out, every other as a failing device.
const char* error_for(const std::string& name) {
  return name == "mmap" || name == "mremap" ? "ENOMEM" : "EIO";
}

class SweepTest : public kintest::StracedTest {
 protected:
  // What went wrong in the run of `target`, or "" when nothing did.
  std::string check(const Sweep& s, const Target& target, bool kill) const {
    ScratchDir dir;
    write_files(dir, s.marr, s.before);
    const std::string inject =
        target.name +
        (kill ? ":signal=SIGKILL"
              : std::string(":error=") + error_for(target.name)) +
        ":when=" + std::to_string(target.when);
    kintest::RunSetup setup;
    setup.time_limit_seconds = 60;
    RunResult r = kintest::run_with_fault(
        strace(), s.tool, nullptr, inject.c_str(), dir.path(), s.args, setup);
    const Files now = files_of(dir);
    const std::string at = inject + " (" + target.line + "): ";
    if (!kill) {
      if (r.status == 0 && same(now, s.after)) return "";
      if (r.status == 1 && same(now, s.before)) return "";
      return at + "exit status " + std::to_string(r.status) +
             (same(now, s.before)  ? ", files as before"
              : same(now, s.after) ? ", files as after"
                                   : ", files neither as before nor after") +
             ": " + r.err;
    }
    if (r.status != -1) {
      return at + "not killed, exit status " + std::to_string(r.status);
    }
    // A writing tool killed before its undo file is in place has written
    // nothing; the undo file of the run before it stays.
    if (s.tool != kintest::kinundo_binary() && now.undo == s.before.undo) {
      if (now.indiv == s.before.indiv) return "";
      return at + "IDs written without the undo file of the run";
    }
    if (now.undo !=
        (s.tool == kintest::kinundo_binary() ? s.before.undo : s.after.undo)) {
      return at + "KINUNDO.DAT is neither the earlier one nor the run's";
    }
    RunResult u = kintest::run_tool(kintest::kinundo_binary(), {}, dir.path());
    if (u.status != 0 || dir.indiv() != s.original) {
      return at + "kinundo did not restore the original: " + u.err;
    }
    u = kintest::run_tool(kintest::kinundo_binary(), {"--redo"}, dir.path());
    if (u.status != 0 || dir.indiv() != s.result) {
      return at + "kinundo --redo did not give the result: " + u.err;
    }
    return "";
  }
};

TEST_F(SweepTest, EveryCallFailedAndKilledInTurn) {
  const auto began = std::chrono::steady_clock::now();
  const std::vector<Sweep> all = sweeps();
  struct Job {
    const Sweep* sweep;
    Target target;
    bool kill;
  };
  std::vector<Job> jobs;
  std::string counted;  // calls per tool, for the record
  for (const Sweep& s : all) {
    ScratchDir dir;
    write_files(dir, s.marr, s.before);
    std::vector<std::string> calls =
        kintest::traced_calls(strace(), s.tool, dir.path(), s.args);
    ASSERT_TRUE(same(files_of(dir), s.after)) << s.what << " traced";
    std::vector<Target> found = targets(calls);
    // The writes of the IDs are among them, and the renames of the undo
    // file.
    ASSERT_GT(found.size(), 20u) << s.what;
    counted += std::string(counted.empty() ? "" : ", ") + s.what + " " +
               std::to_string(found.size());
    for (const Target& t : found) {
      // The kernel refuses a brk by returning the break unchanged, never
      // with an error number: an injected error there is a state that no
      // system produces (the C library takes it for the new break). Memory
      // that runs out shows in mmap here, and in the test under an
      // address-space limit.
      if (t.name != "brk") jobs.push_back({&s, t, false});
      jobs.push_back({&s, t, true});
    }
  }

  std::atomic<size_t> next{0};
  std::mutex lock;
  std::vector<std::string> faults;
  auto work = [&] {
    for (size_t i = next++; i < jobs.size(); i = next++) {
      std::string fault = check(*jobs[i].sweep, jobs[i].target, jobs[i].kill);
      if (fault.empty()) continue;
      std::lock_guard<std::mutex> hold(lock);
      faults.push_back(std::string(jobs[i].sweep->what) + ": " + fault);
    }
  };
  const unsigned threads =
      std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
  std::vector<std::thread> pool;
  for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
  for (std::thread& t : pool) t.join();

  std::sort(faults.begin(), faults.end());
  for (const std::string& f : faults) ADD_FAILURE() << f;
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - began)
          .count();
  // For the record of what the sweep covered; not a limit.
  std::printf("calls: %s; swept %zu runs in %.1f s on %u threads\n",
              counted.c_str(), jobs.size(), seconds, threads);
}

}  // namespace
