// System calls of the writing tools made to fail, and made to end the
// process, under strace. Each run is traced once without a fault to find
// its calls; then:
//
// - one fault: every call after the program's own start (the loader's come
//   before), an error there and a kill there, each in a run of its own;
// - two faults: over the calls from the hold of the stop signals, right
//   before KINUNDO.TMP is made, to the first ID write (for kinundo, from
//   its lock on), every pair of an error at call i and an error or a kill
//   at a later call j of the run that the first fault leaves, which takes
//   in the whole of the put-back path; and a kill at every call i there.
//   The memory calls are left to the first sweep.
//
// After each run the exit status and the message must be true of both
// files: exit status 0 with the exact result, or 1 with what the message
// says (INDIV2.DAT as it was, and the undo files as before or where the
// message puts them). Then kinundo must take INDIV2.DAT to exactly the
// state before the last run that took effect, and kinundo --redo to
// exactly that run's result: the recovery of an interrupted run completes
// whatever either fault left. The runs go side by side on several threads.
//
// On a small database, with hand-typed IDs and an earlier run's undo file.
// Where strace is missing or cannot trace, the tests are reported as
// skipped.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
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
#include "tests/undo_files.h"

namespace {

using kintest::RunResult;
using kintest::ScratchDir;

using kintest::MISSING;

// INDIV2.DAT, KINUNDO.DAT and KINUNDO.OLD.
using Files = kintest::UndoFiles;
using kintest::write_undo_files;

// A run as an undo file records it: INDIV2.DAT before it and after it.
struct Record {
  std::string original;
  std::string result;
};

// One tool's run and where it starts from.
struct Sweep {
  const char* what;
  const char* tool;
  std::vector<std::string> args;
  // Faults in every run of the sweep, fault-free trace included: a file
  // system without second names.
  std::vector<std::string> always;
  std::string marr;
  Files before;
  Files after;  // as a fault-free run leaves them
  // kinmark and kinclear record a run of their own; kinundo works on the
  // run recorded already.
  bool writer;
  // What kinundo and kinundo --redo go back to: the run that stood before
  // this one (none: `has_standing` false), or, once this one has written
  // a field, this one.
  bool has_standing;
  Record standing;
  Record own;
};

RunResult run_in(const ScratchDir& dir, const char* tool,
                 const std::vector<std::string>& args) {
  return kintest::run_tool(tool, args, dir.path());
}

// The sample family with the first twenty IDs typed by hand; with
// `numbered`, the rest numbered by an earlier kinmark -o, whose undo file is
// there.
Files hand_typed(bool numbered, std::string* marr, std::string* typed) {
  kintest::Database db = kintest::sample_family();
  for (size_t k = 0; k < db.people.size(); ++k) {
    db.people[k].id = k < 20 ? "HAND" + std::to_string(k + 1) : "";
  }
  ScratchDir dir;
  dir.write_database(db);
  *marr = dir.marr();
  *typed = dir.indiv();
  if (numbered) {
    EXPECT_EQ(run_in(dir, kintest::kinmark_binary(), {"-o"}).status, 0);
  }
  return kintest::undo_files_of(dir);
}

Files run_from(const char* tool, const std::vector<std::string>& args,
               const std::string& marr, const Files& before,
               const std::vector<std::string>& injects = {}) {
  ScratchDir dir;
  write_undo_files(dir, marr, before);
  RunResult r = injects.empty() ? run_in(dir, tool, args)
                                : kintest::run_with_faults(
                                      kintest::find_strace(), tool, injects,
                                      dir.path(), args, kintest::RunSetup());
  if (injects.empty()) {
    EXPECT_EQ(r.status, 0) << tool << ": " << r.err;
  }
  return kintest::undo_files_of(dir);
}

Sweep writer(const char* what, const char* tool, bool earlier, bool links) {
  std::string marr, typed;
  const Files start = hand_typed(earlier, &marr, &typed);
  std::vector<std::string> always;
  if (!links) always.push_back("link:error=EPERM");
  ScratchDir dir;
  write_undo_files(dir, marr, start);
  RunResult r = kintest::run_with_faults(kintest::find_strace(), tool, always,
                                         dir.path(), {}, kintest::RunSetup());
  EXPECT_EQ(r.status, 0) << what << ": " << r.err;
  const Files after = kintest::undo_files_of(dir);
  return Sweep{what,
               tool,
               {},
               always,
               marr,
               start,
               after,
               true,
               earlier,
               Record{typed, start.indiv},
               Record{start.indiv, after.indiv}};
}

// kinundo on a directory that a kinmark killed at its `k`-th ID write left,
// KINUNDO.OLD included; the recorded run is the earlier kinmark -o when it
// had written nothing, else the killed one.
Sweep kinundo_after_kill(const char* what, bool redo, unsigned k) {
  std::string marr, typed;
  const Files start = hand_typed(true, &marr, &typed);
  const Files marked = run_from(kintest::kinmark_binary(), {}, marr, start);
  const Files killed =
      run_from(kintest::kinmark_binary(), {}, marr, start,
               {"pwrite64:signal=SIGKILL:when=" + std::to_string(k)});
  EXPECT_NE(killed.earlier, MISSING) << what;
  const Record record =
      k == 1 ? Record{typed, start.indiv} : Record{start.indiv, marked.indiv};
  Files after{redo ? record.result : record.original};
  return Sweep{
      what,
      kintest::kinundo_binary(),
      redo ? std::vector<std::string>{"--redo"} : std::vector<std::string>{},
      {},
      marr,
      killed,
      after,
      false,
      true,
      record,
      record};
}

// The four runs that every call of is failed and killed in turn.
std::vector<Sweep> single_fault_sweeps() {
  std::string marr, typed;
  const Files start = hand_typed(true, &marr, &typed);
  const Files marked = run_from(kintest::kinmark_binary(), {}, marr, start);
  const Files cleared = run_from(kintest::kinclear_binary(), {}, marr, start);
  const Files undone = {start.indiv, marked.undo};
  const Record mark{start.indiv, marked.indiv};
  return {
      {"kinmark",
       kintest::kinmark_binary(),
       {},
       {},
       marr,
       start,
       marked,
       true,
       true,
       Record{typed, start.indiv},
       mark},
      {"kinclear",
       kintest::kinclear_binary(),
       {},
       {},
       marr,
       start,
       cleared,
       true,
       true,
       Record{typed, start.indiv},
       Record{start.indiv, cleared.indiv}},
      {"kinundo",
       kintest::kinundo_binary(),
       {},
       {},
       marr,
       marked,
       undone,
       false,
       true,
       mark,
       mark},
      {"kinundo --redo",
       kintest::kinundo_binary(),
       {"--redo"},
       {},
       marr,
       undone,
       marked,
       false,
       true,
       mark,
       mark},
  };
}

// The runs of the two-fault sweep.
std::vector<Sweep> two_fault_sweeps() {
  return {
      writer("kinmark", kintest::kinmark_binary(), true, true),
      writer("kinmark, no hard links", kintest::kinmark_binary(), true, false),
      writer("kinmark, no earlier undo file", kintest::kinmark_binary(), false,
             true),
      writer("kinmark, no earlier undo file, no hard links",
             kintest::kinmark_binary(), false, false),
      writer("kinclear", kintest::kinclear_binary(), true, true),
      kinundo_after_kill("kinundo after a kill before any ID", false, 1),
      kinundo_after_kill("kinundo --redo after a kill half-way", true, 3),
  };
}

// A call to make fail or to end the run at: the `when`-th call of `name`.
struct Target {
  std::string name;
  unsigned when;
  std::string line;  // as the trace shows it
};

// The calls of a trace with the number of each among those of its name.
std::vector<Target> numbered(const std::vector<std::string>& calls) {
  std::vector<Target> found;
  std::map<std::string, unsigned> seen;
  for (const std::string& line : calls) {
    const std::string name = kintest::call_name(line);
    found.push_back({name, ++seen[name], line});
  }
  return found;
}

// The index of the first call from `from` on whose line begins with
// `prefix`, or calls.size().
size_t find_call(const std::vector<Target>& calls, size_t from,
                 const std::string& prefix) {
  for (size_t i = from; i < calls.size(); ++i) {
    if (calls[i].line.compare(0, prefix.size(), prefix) == 0) return i;
  }
  return calls.size();
}

// The error a call is made to fail with: the memory calls as the system
// fails them when memory runs out, every other as a failing device.
const char* error_for(const std::string& name) {
  return name == "mmap" || name == "mremap" ? "ENOMEM" : "EIO";
}

// The kernel refuses a brk by returning the break unchanged, never with an
// error number: an injected error there is a state that no system produces.
// exit_group cannot fail. A call that every run fails already is no target.
bool error_target(const Sweep& s, const Target& t) {
  if (t.name == "brk" || t.name == "exit_group") return false;
  for (const std::string& a : s.always) {
    if (a.compare(0, t.name.size() + 1, t.name + ":") == 0) return false;
  }
  return true;
}

// The calls that pairs are made of: the memory calls, of which a sanitizer
// build makes many more, are failed and killed one at a time in the first
// sweep, and exit_group ends the run.
bool pair_target(const Target& t) {
  for (const char* other : {"mmap", "munmap", "mremap", "madvise", "mprotect",
                            "brk", "exit_group"}) {
    if (t.name == other) return false;
  }
  return true;
}

std::string fault(const Target& t, bool kill) {
  return t.name +
         (kill ? ":signal=SIGKILL"
               : std::string(":error=") + error_for(t.name)) +
         ":when=" + std::to_string(t.when);
}

// The faults of one run: `first` fails, then `second` (when not null)
// fails too, or with `kill`, ends the run. Two errors on calls of one name
// go into one expression: strace takes only the last of a name.
std::vector<std::string> faults(const Sweep& s, const Target& first,
                                const Target* second, bool kill) {
  std::vector<std::string> all = s.always;
  if (second != nullptr && second->name == first.name) {
    all.push_back(first.name + ":error=" + error_for(first.name) +
                  ":when=" + std::to_string(first.when) + ".." +
                  std::to_string(second->when) + "+" +
                  std::to_string(second->when - first.when));
    return all;
  }
  all.push_back(fault(first, second == nullptr && kill));
  if (second != nullptr) all.push_back(fault(*second, kill));
  return all;
}

bool ends_with(const std::string& text, const std::string& end) {
  return text.size() >= end.size() &&
         text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The endings of a failed run's message that say the files stand otherwise
// than before the run; a message without one of them, " INDIV2.DAT is as it
// was." included, leaves them as before.
const char KEPT_AS_OLD[] =
    " INDIV2.DAT is as it was; the earlier KINUNDO.DAT is kept as "
    "KINUNDO.OLD, and running the same command again puts it back.";
const char BACK_UNCONFIRMED[] =
    " INDIV2.DAT is as it was; the earlier KINUNDO.DAT is back, but the disk "
    "did not confirm it.";
const char OWN_LEFT[] =
    " INDIV2.DAT is as it was; the KINUNDO.DAT of this run is still there, "
    "and running the same command again removes it.";
const char OWN_UNCONFIRMED[] =
    " INDIV2.DAT is as it was; the KINUNDO.DAT of this run is removed, but "
    "the disk did not confirm it.";
const char RUN_KINUNDO[] = " Run kinundo to put back the IDs written so far.";

// What is wrong with the files after a run that ended with `r`, or "";
// *own tells whether the tool's own run is the one that kinundo takes back
// now.
std::string check_ending(const Sweep& s, const RunResult& r, const Files& now,
                         bool* own) {
  *own = false;
  if (r.status == 0) {
    *own = true;
    if (now.indiv != s.after.indiv) return "exit status 0, IDs not the result";
    if (s.writer && now.undo != s.after.undo) {
      return "exit status 0, KINUNDO.DAT not the run's";
    }
    return "";
  }
  if (r.status != 1) return "exit status " + std::to_string(r.status);
  if (ends_with(r.err, RUN_KINUNDO)) {
    *own = true;
    if (s.writer && now.undo != s.after.undo) {
      return "kinundo is to put the fields back, but KINUNDO.DAT is not the "
             "run's";
    }
    return "";
  }
  if (now.indiv != s.before.indiv) return "exit status 1, IDs changed";
  if (!s.writer) return "";
  if (ends_with(r.err, KEPT_AS_OLD)) {
    return now.earlier == s.before.undo ? ""
                                        : "KINUNDO.OLD not the earlier file";
  }
  if (ends_with(r.err, BACK_UNCONFIRMED)) {
    return now.undo == s.before.undo ? "" : "KINUNDO.DAT not the earlier file";
  }
  if (ends_with(r.err, OWN_LEFT)) {
    return now.undo == s.after.undo && now.earlier.empty()
               ? ""
               : "the run's KINUNDO.DAT and the empty KINUNDO.OLD not there";
  }
  if (ends_with(r.err, OWN_UNCONFIRMED)) {
    return now.undo == MISSING ? "" : "the run's KINUNDO.DAT still there";
  }
  // Every other message: the undo file as before, and at most a second
  // name of it left, or an empty KINUNDO.OLD without a KINUNDO.DAT, which
  // the next recovery removes.
  if (now.undo != s.before.undo) return "KINUNDO.DAT not as it was";
  if (now.earlier != MISSING && now.earlier != now.undo &&
      !(now.earlier.empty() && now.undo == MISSING)) {
    return "KINUNDO.OLD left with other bytes";
  }
  return "";
}

// kinundo, then kinundo --redo, after the run: each must take INDIV2.DAT to
// exactly the state before, and after, the run recorded.
std::string check_next_runs(const Sweep& s, const ScratchDir& dir, bool own) {
  const Record* record = own || !s.writer ? &s.own : &s.standing;
  RunResult u = run_in(dir, kintest::kinundo_binary(), {});
  if (!own && s.writer && !s.has_standing) {
    if (u.status == 1 && u.err == "Nothing to undo: there is no KINUNDO.DAT." &&
        dir.indiv() == s.before.indiv) {
      return "";
    }
    return "kinundo found an undo file where none stands: " + u.out + u.err;
  }
  if (u.status != 0 || dir.indiv() != record->original) {
    return "kinundo did not restore the state before the run: " + u.err;
  }
  u = run_in(dir, kintest::kinundo_binary(), {"--redo"});
  if (u.status != 0 || dir.indiv() != record->result) {
    return "kinundo --redo did not give the run's result: " + u.err;
  }
  return "";
}

class SweepTest : public kintest::StracedTest {
 protected:
  // What went wrong in the run with `injects`, or "" when nothing did.
  std::string check(const Sweep& s, const std::vector<std::string>& injects,
                    bool killed, bool single) const {
    ScratchDir dir;
    write_undo_files(dir, s.marr, s.before);
    kintest::RunSetup setup;
    setup.time_limit_seconds = 60;
    RunResult r = kintest::run_with_faults(strace(), s.tool, injects,
                                           dir.path(), s.args, setup);
    const Files now = kintest::undo_files_of(dir);
    std::string at;
    for (const std::string& i : injects) at += i + " ";
    at += ": ";
    bool own = false;
    if (killed) {
      if (r.status != -1) {
        return at + "not killed, exit status " + std::to_string(r.status);
      }
      // Once a field of its own is written, the run is the one to take
      // back; before, the one that stood.
      own = now.indiv != s.before.indiv;
    } else {
      std::string wrong = check_ending(s, r, now, &own);
      if (!wrong.empty()) return at + wrong + ": " + r.err;
      // Under AddressSanitizer a failed allocation ends the process where
      // a plain build throws and cleans up.
      const bool sanitizer_ended =
          r.err.find("AddressSanitizer: out-of-memory") != std::string::npos;
      if (kintest::read_file(dir.file("KINUNDO.TMP")) != MISSING && single &&
          !sanitizer_ended) {
        return at + "KINUNDO.TMP left: " + r.err;
      }
    }
    std::string next = next_runs_once(s, dir, now, own);
    return next.empty() ? "" : at + next;
  }

  // check_next_runs, made once for each state that runs leave: most of
  // them end in the few same states, whose next runs need no second look.
  std::string next_runs_once(const Sweep& s, const ScratchDir& dir,
                             const Files& now, bool own) const {
    const std::string state = std::string(s.what) + '\0' + (own ? "1" : "0") +
                              now.indiv + '\0' + now.undo + '\0' + now.earlier;
    {
      std::lock_guard<std::mutex> hold(seen_lock_);
      auto found = seen_.find(state);
      if (found != seen_.end()) return found->second;
    }
    std::string next = check_next_runs(s, dir, own);
    std::lock_guard<std::mutex> hold(seen_lock_);
    seen_.emplace(state, next);
    return next;
  }

  // Runs every check of `jobs` on several threads, and reports each fault.
  void run_all(const std::vector<std::function<std::string()>>& jobs,
               const char* what) {
    const auto began = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::mutex lock;
    std::vector<std::string> found;
    auto work = [&] {
      for (size_t i = next++; i < jobs.size(); i = next++) {
        std::string fault = jobs[i]();
        if (fault.empty()) continue;
        std::lock_guard<std::mutex> hold(lock);
        found.push_back(fault);
      }
    };
    const unsigned threads =
        std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& t : pool) t.join();
    std::sort(found.begin(), found.end());
    for (const std::string& f : found) ADD_FAILURE() << f;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began)
            .count();
    // For the record of what the sweep covered; not a limit.
    std::printf("%s: swept %zu runs in %.1f s on %u threads\n", what,
                jobs.size(), seconds, threads);
  }

  mutable std::mutex seen_lock_;
  mutable std::map<std::string, std::string> seen_;

  std::vector<Target> trace(const Sweep& s,
                            const std::vector<std::string>& injects) const {
    ScratchDir dir;
    write_undo_files(dir, s.marr, s.before);
    return numbered(
        kintest::traced_calls(strace(), s.tool, dir.path(), s.args, injects));
  }
};

TEST_F(SweepTest, EveryCallFailedAndKilledInTurn) {
  const std::vector<Sweep> all = single_fault_sweeps();
  std::vector<std::function<std::string()>> jobs;
  for (const Sweep& s : all) {
    const std::vector<Target> calls = trace(s, {});
    // The program's own calls: from its first look at its standard
    // descriptors on.
    const size_t start = find_call(calls, 0, "fcntl(0, F_GETFD)");
    ASSERT_GT(calls.size(), start + 20) << s.what;
    for (size_t i = start; i < calls.size(); ++i) {
      const Target t = calls[i];
      const Sweep* run = &s;
      if (error_target(s, t)) {
        jobs.push_back([this, run, t] {
          std::string f =
              check(*run, faults(*run, t, nullptr, false), false, true);
          return f.empty() ? f : std::string(run->what) + ": " + f;
        });
      }
      if (t.name == "exit_group") continue;
      jobs.push_back([this, run, t] {
        std::string f = check(*run, faults(*run, t, nullptr, true), true, true);
        return f.empty() ? f : std::string(run->what) + ": " + f;
      });
    }
  }
  run_all(jobs, "one fault");
}

TEST_F(SweepTest, TwoFaultsFromTheUndoFileToTheFirstIdWrite) {
  const std::vector<Sweep> all = two_fault_sweeps();
  using Job = std::function<std::string()>;
  // First the kills at each call and the traces of each first error, side
  // by side; each trace gives the pairs that start with its error.
  std::vector<Job> firsts;
  std::vector<Job> pairs;
  std::mutex pairs_lock;
  for (const Sweep& s : all) {
    const std::vector<Target> calls = trace(s, s.always);
    const size_t begin =
        find_call(calls, 0, s.writer ? "rt_sigprocmask(SIG_BLOCK" : "flock(");
    const size_t end = find_call(calls, begin, "pwrite64(");
    ASSERT_LT(end, calls.size()) << s.what << ": no ID write";
    ASSERT_GT(end - begin, 3u) << s.what;
    for (size_t i = begin; i <= end; ++i) {
      const Target first = calls[i];
      const Sweep* run = &s;
      firsts.push_back([this, run, first] {
        std::string f =
            check(*run, faults(*run, first, nullptr, true), true, false);
        return f.empty() ? f : std::string(run->what) + ": " + f;
      });
      if (!pair_target(first) || !error_target(s, first)) continue;
      firsts.push_back([this, run, first, i, &pairs, &pairs_lock] {
        // The calls that the first fault leaves the run to make.
        const std::vector<Target> after =
            trace(*run, faults(*run, first, nullptr, false));
        if (after.size() <= i) {
          return std::string(run->what) + ": no trace after " + first.line;
        }
        // A kill after the last message leaves what the run's own end
        // leaves.
        size_t said = after.size();
        for (size_t j = after.size(); j > i + 1; --j) {
          if (after[j - 1].line.compare(0, 8, "write(2,") == 0) {
            said = j - 1;
            break;
          }
        }
        std::vector<Job> mine;
        for (size_t j = i + 1; j < after.size(); ++j) {
          const Target second = after[j];
          if (!pair_target(second)) continue;
          if (error_target(*run, second)) {
            mine.push_back([this, run, first, second] {
              std::string f = check(*run, faults(*run, first, &second, false),
                                    false, false);
              return f.empty() ? f : std::string(run->what) + ": " + f;
            });
          }
          // strace takes one fault per call name, so an error and a kill
          // on calls of one name cannot both be made.
          if (second.name == first.name || j > said) continue;
          mine.push_back([this, run, first, second] {
            std::string f =
                check(*run, faults(*run, first, &second, true), true, false);
            return f.empty() ? f : std::string(run->what) + ": " + f;
          });
        }
        std::lock_guard<std::mutex> hold(pairs_lock);
        pairs.insert(pairs.end(), mine.begin(), mine.end());
        return std::string();
      });
    }
  }
  run_all(firsts, "two faults, the first of them");
  run_all(pairs, "two faults");
}

}  // namespace
