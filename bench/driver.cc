// Times kinmark, kinclear and the I/O floor as whole processes, side by side,
// on the databases that bench_make_db wrote; and kinlist, when given.
//
//   bench_driver --runs N --kinmark PATH --kinclear PATH --floor PATH
//                --spawn PATH [--kinlist PATH] [--line DB] [--shared DB]
//                [--ladder DB] [--broken DB] SCALING_DB...
//
// Before every timed run the database is restored from its pristine copy in
// DB/INDIV2.DAT and DB/MARR2.DAT into DB/work/, so that every run starts
// from the same bytes; the copy is not timed. The programs run in turn, one
// run of each per round, so that a slow spell of the machine hits them
// alike. Each run's standard output goes to /dev/null, its standard error
// must stay empty and its exit status must be 0, and the file it leaves must
// be the same on every run. Besides the tools on the pristine database it
// times, on the file that kinmark left, a re-run of kinmark, which must
// change nothing, and kinclear, which then has every ID field that kinmark
// filled to empty.
//
// The targets are judged as ratios to the floor measured on the same
// database in the same run: kinmark, its re-run and kinclear on the last
// (largest) of the SCALING_DBs, given smallest first, and kinmark on the
// deep line (--line) and on the shared-chain database (--shared); peak
// memory on each of them; and the time per individual from the first
// SCALING_DB to the last.
//
// The database check, kinlist --check (and with --csv), reads every
// database as kinmark left it and prints every finding; its target is its
// time within that of kinlist --relation on the same files, and a peak
// under 16 MB, or under 32 MB with --names. On the database whose every
// link is broken (--broken), which kinmark refuses, only the floor and the
// check run, with --names too where it has its FAMILY.GED, and the check
// must end with exit status 1 there, as it does on every database that
// kinmark refuses.
//
// kinlist lists the file that kinmark left, beside the KINUNDO.DAT that
// kinmark wrote with it, so that the terms follow that run, in each of its
// views: the plain listing, --explain, --order=id, CSV, --relation (which
// loads both files and numbers the family again in memory), --tree,
// --changes and a --preview of the same run, alone and with the columns
// they take. Its time target is a ratio to --explain rather than to the
// floor, since it writes nothing; its other targets are its peak memory in
// every view, and the size of the tree on the deep line and on the ladder
// (--ladder), whose trees are as deep as the file allows. Each program's
// output is measured in the round that warms up, into a file.
//
// Where a database has its GEDCOM export (DB/FAMILY.GED), the views run
// with --names FAMILY.GED as well; their targets are a time per individual
// that does not grow from the first SCALING_DB to the last, and a peak
// under 32 MB.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/familydb.h"
#include "familydb/layout.h"
#include "tests/testdb.h"

namespace kin {
namespace {

const char USAGE[] =
    "usage: bench_driver --runs N --kinmark PATH --kinclear PATH --floor PATH "
    "--spawn PATH [--kinlist PATH] [--line DB] [--shared DB] [--ladder DB] "
    "[--broken DB] SCALING_DB...\n";

// Times the floor.
const double KINMARK_TARGET = 1.3;   // on the largest family
const double KINCLEAR_TARGET = 1.2;  // on the largest family
const double DEEP_LINE_TARGET = 3.0;
const double SHARED_CHAIN_TARGET = 3.0;
const double MEMORY_TARGET_MB = 8.0;
const double SCALING_TARGET = 1.5;  // time per individual, largest/smallest
// kinlist --relation, as a ratio to kinlist --explain, on the largest family.
const double RELATION_TARGET = 2.0;
// kinlist's peak in every view, and the output of --tree on the line and on
// the ladder.
const double KINLIST_MEMORY_TARGET_MB = 16.0;
// kinlist --names in every view, which holds the GEDCOM file's records
// beside the family.
const double NAMES_MEMORY_TARGET_MB = 32.0;
const double TREE_OUTPUT_TARGET_MB = 20.0;
// The check, whatever it finds.
const double CHECK_MEMORY_TARGET_MB = 16.0;

// What kintest::read_file gives for a file it cannot open.
const char MISSING[] = "<missing>";

struct Program {
  std::string name;
  std::vector<std::string> argv;  // argv[0] is the path
  // Standard error holds what the program prints beside its output (the
  // lines of --names beside CSV), not a message; else it must stay empty.
  bool writes_stderr = false;
  int status = 0;  // the exit status of every run
};

struct Measure {
  std::vector<double> wall_ms;
  std::vector<double> cpu_ms;  // user + system
  long peak_kb = 0;
  std::string result;       // INDIV2.DAT after the first run
  long long out_bytes = 0;  // its standard output in the first run
};

struct Database {
  std::string dir;
  std::string name;         // the last part of dir
  std::string indiv, marr;  // pristine bytes
  unsigned individuals = 0;
  std::vector<std::string> kinmark_args;
  std::vector<Measure> measures;  // one per program
  std::string undo;     // the KINUNDO.DAT that kinmark left in round 0
  bool gedcom = false;  // DB/FAMILY.GED is there, and copied into work/
};

// Rewrites the file in place rather than unlinking it, so that every run
// finds the same file already in the page cache, and syncs it, so that a
// timed sync writes back only what the timed program wrote.
bool restore(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
  if (fd < 0) return false;
  bool ok = pwrite(fd, bytes.data(), bytes.size(), 0) ==
                static_cast<ssize_t>(bytes.size()) &&
            ftruncate(fd, static_cast<off_t>(bytes.size())) == 0 &&
            fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// The measuring process, bench_spawn; see there why it is separate.
std::string spawn_path;

// Runs `program` in `dir` through bench_spawn; fills the wall and CPU time
// and the peak resident set of the program. False, with a message, unless it
// exits 0 and prints nothing on standard error.
bool run_once(const Program& program, const std::string& dir,
              const std::string& out_path, double* wall_ms, double* cpu_ms,
              long* peak_kb) {
  std::string result_path = dir + ".result", err_path = dir + ".stderr";
  std::vector<const char*> argv = {spawn_path.c_str(), result_path.c_str(),
                                   err_path.c_str(), out_path.c_str(),
                                   dir.c_str()};
  for (const std::string& a : program.argv) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) {
    fprintf(stderr, "bench_driver: fork failed, errno %d\n", errno);
    return false;
  }
  if (pid == 0) {
    execv(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  int spawn_status = 0;
  if (waitpid(pid, &spawn_status, 0) != pid || !WIFEXITED(spawn_status) ||
      WEXITSTATUS(spawn_status) != 0) {
    fprintf(stderr, "bench_driver: %s could not run %s\n", spawn_path.c_str(),
            program.name.c_str());
    return false;
  }
  std::string result = kintest::read_file(result_path);
  std::string err = kintest::read_file(err_path);
  unlink(result_path.c_str());
  unlink(err_path.c_str());
  long long wall_ns = 0, user_us = 0, sys_us = 0;
  int status = -1;
  if (sscanf(result.c_str(), "%lld %lld %lld %ld %d", &wall_ns, &user_us,
             &sys_us, peak_kb, &status) != 5 ||
      !WIFEXITED(status) || WEXITSTATUS(status) != program.status ||
      (!err.empty() && !program.writes_stderr)) {
    fprintf(stderr, "bench_driver: %s in %s failed (status %d): %s\n",
            program.name.c_str(), dir.c_str(), status, err.c_str());
    return false;
  }
  *wall_ms = wall_ns / 1e6;
  *cpu_ms = (user_us + sys_us) / 1e3;
  return true;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

bool load_database(const std::string& dir, Database* db) {
  db->dir = dir;
  db->name = dir.substr(dir.find_last_of('/') + 1);
  db->indiv = kintest::read_file(dir + "/INDIV2.DAT");
  db->marr = kintest::read_file(dir + "/MARR2.DAT");
  std::string args = kintest::read_file(dir + "/kinmark.args");
  if (db->indiv == MISSING || db->marr == MISSING || args == MISSING ||
      db->indiv.size() < COUNT_FIELD_LENGTH) {
    fprintf(stderr, "bench_driver: %s holds no database of bench_make_db\n",
            dir.c_str());
    return false;
  }
  db->individuals =
      header_count(reinterpret_cast<const unsigned char*>(db->indiv.data()));
  size_t at = 0;
  while ((at = args.find_first_not_of(" \n", at)) != std::string::npos) {
    size_t end = args.find_first_of(" \n", at);
    db->kinmark_args.push_back(args.substr(at, end - at));
    at = end;
  }
  mkdir((dir + "/work").c_str(), 0755);
  // Only read, so copied once.
  const std::string gedcom = kintest::read_file(dir + "/FAMILY.GED");
  db->gedcom = gedcom != MISSING;
  if (db->gedcom) kintest::write_file(dir + "/work/FAMILY.GED", gedcom);
  return true;
}

// Index of each program among the programs.
enum {
  FLOOR = 0,
  FLOOR_STDIO = 1,
  KINMARK = 2,
  KINMARK_RERUN = 3,
  KINCLEAR = 4,
  KINCLEAR_NUMBERED = 5,
  // Only with --kinlist: the views of kKinlistViews, in its order.
  KINLIST_FIRST = 6,
  // On the broken database the check's two forms follow the floor alone,
  // and then the same with --names.
  BROKEN_CHECK = 1,
  BROKEN_NAMES_CHECK = 3,
};

// kinlist's views; a --preview takes kinmark's switches of the database
// after its own. Those with `names` run only where the database has its
// FAMILY.GED.
const struct {
  const char* name;
  std::vector<const char*> args;
  bool preview;
  bool names;
} kKinlistViews[] = {
    {"kinlist", {}, false, false},
    {"kinlist --explain", {"--explain"}, false, false},
    {"kinlist --order=id", {"--order=id"}, false, false},
    {"kinlist --csv --explain", {"--csv", "--explain"}, false, false},
    {"kinlist --relation", {"--relation"}, false, false},
    {"kinlist --relation --explain --order=id",
     {"--relation", "--explain", "--order=id"},
     false,
     false},
    {"kinlist --tree", {"--tree"}, false, false},
    {"kinlist --changes", {"--changes"}, false, false},
    {"kinlist --changes --relation --explain --order=id",
     {"--changes", "--relation", "--explain", "--order=id"},
     false,
     false},
    {"kinlist --preview", {"--preview"}, true, false},
    {"kinlist --relation --explain --order=id --preview",
     {"--relation", "--explain", "--order=id", "--preview"},
     true,
     false},
    // The check, its lines and its CSV.
    {"kinlist --check", {"--check"}, false, false},
    {"kinlist --check --csv", {"--check", "--csv"}, false, false},
    {"kinlist --names", {"--names", "FAMILY.GED"}, false, true},
    {"kinlist --names --explain --order=id",
     {"--names", "FAMILY.GED", "--explain", "--order=id"},
     false,
     true},
    {"kinlist --names --relation",
     {"--names", "FAMILY.GED", "--relation"},
     false,
     true},
    {"kinlist --names --csv --relation",
     {"--names", "FAMILY.GED", "--csv", "--relation"},
     false,
     true},
    {"kinlist --names --tree",
     {"--names", "FAMILY.GED", "--tree"},
     false,
     true},
    {"kinlist --names --changes --relation",
     {"--names", "FAMILY.GED", "--changes", "--relation"},
     false,
     true},
    {"kinlist --names --relation --preview",
     {"--names", "FAMILY.GED", "--relation", "--preview"},
     true,
     true},
    {"kinlist --names --check",
     {"--names", "FAMILY.GED", "--check"},
     false,
     true},
    {"kinlist --names --check --csv",
     {"--names", "FAMILY.GED", "--check", "--csv"},
     false,
     true},
};
const size_t KINLIST_VIEWS = sizeof kKinlistViews / sizeof kKinlistViews[0];
// The views that the targets name.
const int KINLIST_EXPLAIN = KINLIST_FIRST + 1;
const int KINLIST_RELATION = KINLIST_FIRST + 4;
const int KINLIST_TREE = KINLIST_FIRST + 6;
const int KINLIST_CHECK = KINLIST_FIRST + 11;
const size_t KINLIST_NAMES_FIRST = KINLIST_FIRST + 13;
const int KINLIST_NAMES_CHECK = KINLIST_FIRST + 20;

bool measure_database(const std::vector<Program>& programs, int runs,
                      Database* db) {
  std::string work = db->dir + "/work";
  db->measures.assign(programs.size(), Measure());
  // Round 0 warms the page cache and the binaries, and is not counted.
  for (int round = 0; round <= runs; ++round) {
    for (size_t p = 0; p < programs.size(); ++p) {
      if (programs[p].argv.empty()) continue;  // not for this database
      // The re-run of kinmark, and kinclear on a numbered database, start
      // from what kinmark left in round 0, which comes before them in every
      // round.
      bool listing = p >= KINLIST_FIRST;
      bool after_kinmark =
          p == KINMARK_RERUN || p == KINCLEAR_NUMBERED || listing;
      const std::string& start =
          after_kinmark ? db->measures[KINMARK].result : db->indiv;
      if (!restore(work + "/INDIV2.DAT", start) ||
          !restore(work + "/MARR2.DAT", db->marr) ||
          (listing && !restore(work + "/KINUNDO.DAT", db->undo))) {
        fprintf(stderr, "bench_driver: cannot restore %s\n", work.c_str());
        return false;
      }
      double wall, cpu;
      long peak;
      // The warm-up round writes the output into a file, to measure it.
      const std::string out = round == 0 ? work + ".out" : "/dev/null";
      if (!run_once(programs[p], work, out, &wall, &cpu, &peak)) return false;
      std::string after = kintest::read_file(work + "/INDIV2.DAT");
      Measure& m = db->measures[p];
      if (p == KINMARK_RERUN && after != start) {
        fprintf(stderr, "bench_driver: the re-run of kinmark changed %s\n",
                work.c_str());
        return false;
      }
      if (round == 0) {
        struct stat st;
        m.out_bytes = stat(out.c_str(), &st) == 0 ? st.st_size : -1;
        unlink(out.c_str());
        m.result = after;
        if (p == KINMARK) db->undo = kintest::read_file(work + "/KINUNDO.DAT");
        continue;
      }
      if (after != m.result) {
        fprintf(stderr, "bench_driver: %s left a different file in run %d\n",
                programs[p].name.c_str(), round);
        return false;
      }
      m.wall_ms.push_back(wall);
      m.cpu_ms.push_back(cpu);
      m.peak_kb = std::max(m.peak_kb, peak);
    }
  }
  return true;
}

void print_database(const std::vector<Program>& programs, const Database& db,
                    int runs) {
  printf("\n== %s: %u individuals, %zu bytes; kinmark", db.name.c_str(),
         db.individuals, db.indiv.size() + db.marr.size());
  for (const std::string& a : db.kinmark_args) printf(" %s", a.c_str());
  printf("; median of %d runs\n", runs);
  printf("%-50s %10s %10s %10s %9s %9s %12s %14s\n", "program", "median ms",
         "min ms", "cpu ms", "x floor", "peak MB", "us/individ.",
         "output bytes");
  double floor = median(db.measures[0].wall_ms);
  for (size_t p = 0; p < programs.size(); ++p) {
    const Measure& m = db.measures[p];
    if (m.wall_ms.empty()) {
      printf("%-50s %10s\n", programs[p].name.c_str(), "(not run)");
      continue;
    }
    double med = median(m.wall_ms);
    printf("%-50s %10.2f %10.2f %10.2f %9.2f %9.2f %12.3f %14lld\n",
           programs[p].name.c_str(), med,
           *std::min_element(m.wall_ms.begin(), m.wall_ms.end()),
           median(m.cpu_ms), med / floor, m.peak_kb / 1024.0,
           db.individuals ? med * 1e3 / db.individuals : 0.0, m.out_bytes);
  }
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

double ratio_to_floor(const Database& db, int program) {
  return median(db.measures[program].wall_ms) /
         median(db.measures[FLOOR].wall_ms);
}

// One line of the targets' table: the ratio to the floor and the peak
// memory of `program` on `db`, each with its verdict; a target of 0 is
// reported without one.
void print_target(const char* what, const Database& db, int program,
                  double target) {
  double ratio = ratio_to_floor(db, program);
  double mb = db.measures[program].peak_kb / 1024.0;
  char target_text[16] = "-";
  if (target > 0) snprintf(target_text, sizeof target_text, "%.1f", target);
  printf("%-36s %8.2f %7s %-7s %8.2f %s\n", what, ratio, target_text,
         target > 0 ? verdict(ratio <= target) : "", mb,
         verdict(mb < MEMORY_TARGET_MB));
}

// kinlist's highest peak over its views on `db`, and the view that had it,
// against its target.
void print_kinlist_peak(const std::vector<Program>& programs,
                        const Database& db) {
  size_t top = KINLIST_FIRST;
  for (size_t p = KINLIST_FIRST; p < KINLIST_NAMES_FIRST; ++p) {
    if (db.measures[p].peak_kb > db.measures[top].peak_kb) top = p;
  }
  double mb = db.measures[top].peak_kb / 1024.0;
  printf(
      "kinlist's highest peak on %s: %.2f MB (%s)  (target under %.0f MB)  "
      "%s\n",
      db.name.c_str(), mb, programs[top].name.c_str(), KINLIST_MEMORY_TARGET_MB,
      verdict(mb < KINLIST_MEMORY_TARGET_MB));
}

// The tree of `db`: its output and its peak, against their targets.
void print_tree_target(const Database& db) {
  const Measure& m = db.measures[KINLIST_TREE];
  double out_mb = m.out_bytes / (1024.0 * 1024.0);
  double mb = m.peak_kb / 1024.0;
  printf(
      "kinlist --tree on %s: %lld bytes (%.2f MB, target under %.0f MB) %s; "
      "peak %.2f MB (target under %.0f MB) %s\n",
      db.name.c_str(), m.out_bytes, out_mb, TREE_OUTPUT_TARGET_MB,
      verdict(out_mb < TREE_OUTPUT_TARGET_MB), mb, KINLIST_MEMORY_TARGET_MB,
      verdict(mb < KINLIST_MEMORY_TARGET_MB));
}

// kinlist --names in each view: its time per individual on the smallest and
// the largest of the families, and its peak on each database that has its
// export, against their targets.
void print_names_targets(const std::vector<Program>& programs,
                         const std::vector<Database>& scaling,
                         const std::vector<const Database*>& others) {
  const Database& small = scaling.front();
  const Database& large = scaling.back();
  if (!small.gedcom || !large.gedcom) return;
  printf(
      "\n== kinlist --names: time per individual from %u to %u (target at "
      "most %.1fx), peak MB (target under %.0f MB)\n",
      small.individuals, large.individuals, SCALING_TARGET,
      NAMES_MEMORY_TARGET_MB);
  printf("%-40s %9s %9s %7s %-7s", "view", "us small", "us large", "ratio", "");
  for (const Database* db : others) printf(" %-12.12s", db->name.c_str());
  printf(" %-12.12s\n", large.name.c_str());
  for (size_t p = KINLIST_NAMES_FIRST; p < programs.size(); ++p) {
    const double per_small =
        median(small.measures[p].wall_ms) * 1e3 / small.individuals;
    const double per_large =
        median(large.measures[p].wall_ms) * 1e3 / large.individuals;
    const double ratio = per_large / per_small;
    printf("%-40s %9.3f %9.3f %6.2fx %-7s", programs[p].name.c_str(), per_small,
           per_large, ratio, verdict(ratio <= SCALING_TARGET));
    for (const Database* db : others) {
      if (!db->gedcom) {
        printf(" %-12s", "-");
        continue;
      }
      const double mb = db->measures[p].peak_kb / 1024.0;
      printf(" %5.2f %-6s", mb, verdict(mb < NAMES_MEMORY_TARGET_MB));
    }
    const double mb = large.measures[p].peak_kb / 1024.0;
    printf(" %5.2f %-6s\n", mb, verdict(mb < NAMES_MEMORY_TARGET_MB));
  }
}

void print_targets(const std::vector<Program>& programs,
                   const std::vector<Database>& scaling, const Database* line,
                   const Database* shared, const Database* ladder) {
  const Database& small = scaling.front();
  const Database& large = scaling.back();
  printf(
      "\n== targets: median time as a ratio to the floor (pwrite) on the "
      "same database, peak memory under %.0f MB\n",
      MEMORY_TARGET_MB);
  printf("%-36s %8s %7s %-7s %8s\n", "", "x floor", "target", "", "peak MB");
  std::string name = " on " + std::to_string(large.individuals);
  print_target(("kinmark" + name).c_str(), large, KINMARK, KINMARK_TARGET);
  print_target(("kinmark re-run, no change" + name).c_str(), large,
               KINMARK_RERUN, 0);
  print_target(("kinclear" + name).c_str(), large, KINCLEAR, KINCLEAR_TARGET);
  print_target(("kinclear after kinmark" + name).c_str(), large,
               KINCLEAR_NUMBERED, KINCLEAR_TARGET);
  if (line != nullptr) {
    print_target(("kinmark on " + line->name).c_str(), *line, KINMARK,
                 DEEP_LINE_TARGET);
  }
  if (shared != nullptr) {
    print_target(("kinmark on " + shared->name).c_str(), *shared, KINMARK,
                 SHARED_CHAIN_TARGET);
  }
  if (programs.size() > KINLIST_FIRST) {
    double ratio = median(large.measures[KINLIST_RELATION].wall_ms) /
                   median(large.measures[KINLIST_EXPLAIN].wall_ms);
    printf(
        "kinlist --relation / kinlist --explain on %u: %.2fx  (target under "
        "%.1fx)  %s; peak %.2f MB\n",
        large.individuals, ratio, RELATION_TARGET,
        verdict(ratio < RELATION_TARGET),
        large.measures[KINLIST_RELATION].peak_kb / 1024.0);
    print_kinlist_peak(programs, large);
    for (const Database* db : {line, shared, ladder}) {
      if (db != nullptr) print_kinlist_peak(programs, *db);
    }
    for (const Database* db : {line, ladder}) {
      if (db != nullptr) print_tree_target(*db);
    }
  }
  printf(
      "stdio floor / floor: %5.2f  (what one fwrite + fseek per record "
      "costs)\n",
      ratio_to_floor(large, FLOOR_STDIO));
  // Larger databases may well cost less per individual, since the start of
  // the process is shared out over more of them; the target is that they
  // do not cost more.
  for (int p : {KINMARK, KINCLEAR}) {
    double per_small =
        median(small.measures[p].wall_ms) * 1e3 / small.individuals;
    double per_large =
        median(large.measures[p].wall_ms) * 1e3 / large.individuals;
    double ratio = per_large / per_small;
    printf(
        "%-8s time per individual: %.3f us at %u, %.3f us at %u: %.2fx  "
        "(target at most %.1fx)  %s\n",
        programs[p].name.c_str(), per_small, small.individuals, per_large,
        large.individuals, ratio, SCALING_TARGET,
        verdict(ratio <= SCALING_TARGET));
  }
}

// A database on which the check ran, and where its two forms stand among
// the programs measured there, without and with --names.
struct Checked {
  const Database* db;
  int check;  // kinlist --check; kinlist --check --csv follows it
  int names;  // the same two with --names
};

// The check on every database: its time beside kinlist --relation on the
// same files where both ran, and its peak memory, in both forms; and with
// --names, where the database has its FAMILY.GED, the time and the peak of
// the two forms with the names.
void print_check_targets(const std::vector<Checked>& checked) {
  printf(
      "\n== the check: median time, within kinlist --relation on the same "
      "files, peak memory under %.0f MB, with --names under %.0f MB\n",
      CHECK_MEMORY_TARGET_MB, NAMES_MEMORY_TARGET_MB);
  printf("%-28s %10s %10s %12s %8s %8s %8s %10s %10s %8s\n", "database",
         "check ms", "csv ms", "relation ms", "", "peak MB", "", "names ms",
         "csv ms", "peak MB");
  for (const Checked& c : checked) {
    const Database& db = *c.db;
    const Measure& check = db.measures[c.check];
    const Measure& csv = db.measures[c.check + 1];
    double ms = median(check.wall_ms);
    double mb = std::max(check.peak_kb, csv.peak_kb) / 1024.0;
    char relation[16] = "-";
    const char* time_verdict = "";
    if (c.check == KINLIST_CHECK) {
      double r = median(db.measures[KINLIST_RELATION].wall_ms);
      snprintf(relation, sizeof relation, "%.2f", r);
      time_verdict = verdict(ms <= r);
    }
    printf("%-28s %10.2f %10.2f %12s %-8s %8.2f %-8s", db.name.c_str(), ms,
           median(csv.wall_ms), relation, time_verdict, mb,
           verdict(mb < CHECK_MEMORY_TARGET_MB));
    if (!db.gedcom) {
      printf(" %10s\n", "-");
      continue;
    }
    const Measure& named = db.measures[c.names];
    const Measure& named_csv = db.measures[c.names + 1];
    const double names_mb = std::max(named.peak_kb, named_csv.peak_kb) / 1024.0;
    printf(" %10.2f %10.2f %8.2f %s\n", median(named.wall_ms),
           median(named_csv.wall_ms), names_mb,
           verdict(names_mb < NAMES_MEMORY_TARGET_MB));
  }
}

int driver_main(int argc, char** argv) {
  int runs = 0;
  std::string kinmark, kinclear, floor, kinlist, broken_dir;
  std::vector<std::string> scaling_dirs, other_dirs;
  std::string line_dir, shared_dir, ladder_dir;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (i + 1 < argc && a == "--line") {
      line_dir = argv[++i];
      other_dirs.push_back(line_dir);
    } else if (i + 1 < argc && a == "--shared") {
      shared_dir = argv[++i];
      other_dirs.push_back(shared_dir);
    } else if (i + 1 < argc && a == "--ladder") {
      ladder_dir = argv[++i];
      other_dirs.push_back(ladder_dir);
    } else if (i + 1 < argc && a == "--runs") {
      runs = atoi(argv[++i]);
    } else if (i + 1 < argc && a == "--kinmark") {
      kinmark = argv[++i];
    } else if (i + 1 < argc && a == "--kinlist") {
      kinlist = argv[++i];
    } else if (i + 1 < argc && a == "--broken") {
      broken_dir = argv[++i];
    } else if (i + 1 < argc && a == "--kinclear") {
      kinclear = argv[++i];
    } else if (i + 1 < argc && a == "--floor") {
      floor = argv[++i];
    } else if (i + 1 < argc && a == "--spawn") {
      spawn_path = argv[++i];
    } else {
      scaling_dirs.push_back(a);
    }
  }
  if (runs < 1 || kinmark.empty() || kinclear.empty() || floor.empty() ||
      spawn_path.empty() || scaling_dirs.empty()) {
    fputs(USAGE, stderr);
    return 1;
  }

  if (!broken_dir.empty() && kinlist.empty()) {
    fputs(USAGE, stderr);
    return 1;
  }

  std::vector<Database> scaling(scaling_dirs.size()), other(other_dirs.size());
  for (size_t i = 0; i < scaling.size(); ++i) {
    if (!load_database(scaling_dirs[i], &scaling[i])) return 1;
  }
  for (size_t i = 0; i < other.size(); ++i) {
    if (!load_database(other_dirs[i], &other[i])) return 1;
  }
  Database broken;
  if (!broken_dir.empty() && !load_database(broken_dir, &broken)) return 1;

  // The process start alone, for scale: what an empty program costs, and
  // the resident set that a child shows before it does anything.
  {
    Program nothing{"/bin/true", {"/bin/true"}};
    std::vector<double> wall;
    long peak = 0;
    for (int r = 0; r < runs; ++r) {
      double w, c;
      long k;
      if (!run_once(nothing, scaling[0].dir + "/work", "/dev/null", &w, &c,
                    &k)) {
        return 1;
      }
      wall.push_back(w);
      peak = std::max(peak, k);
    }
    printf("process start (/bin/true): median %.2f ms, peak %.2f MB\n",
           median(wall), peak / 1024.0);
  }

  for (std::vector<Database>* set : {&scaling, &other}) {
    for (Database& db : *set) {
      std::vector<Program> programs = {
          {"floor (pwrite)", {floor}}, {"floor (stdio)", {floor, "--stdio"}},
          {"kinmark", {kinmark}},      {"kinmark re-run", {kinmark}},
          {"kinclear", {kinclear}},    {"kinclear numbered", {kinclear}},
      };
      for (const std::string& a : db.kinmark_args) {
        programs[KINMARK].argv.push_back(a);
        programs[KINMARK_RERUN].argv.push_back(a);
      }
      for (size_t v = 0; !kinlist.empty() && v < KINLIST_VIEWS; ++v) {
        if (kKinlistViews[v].names && !db.gedcom) {
          programs.push_back({kKinlistViews[v].name, {}});
          continue;
        }
        Program view{kKinlistViews[v].name, {kinlist}};
        for (const char* a : kKinlistViews[v].args) {
          // With CSV the lines of --names go to standard error.
          view.writes_stderr = view.writes_stderr || (kKinlistViews[v].names &&
                                                      strcmp(a, "--csv") == 0);
        }
        for (const char* a : kKinlistViews[v].args) view.argv.push_back(a);
        if (kKinlistViews[v].preview) {
          for (const std::string& a : db.kinmark_args) view.argv.push_back(a);
        }
        programs.push_back(view);
      }
      if (!measure_database(programs, runs, &db)) return 1;
      print_database(programs, db, runs);
      fflush(stdout);
    }
  }
  if (!broken_dir.empty()) {
    std::vector<Program> programs = {
        {"floor (pwrite)", {floor}},
        {"kinlist --check", {kinlist, "--check"}, false, 1},
        {"kinlist --check --csv", {kinlist, "--check", "--csv"}, false, 1}};
    if (broken.gedcom) {
      programs.push_back({"kinlist --names --check",
                          {kinlist, "--names", "FAMILY.GED", "--check"},
                          false,
                          1});
      programs.push_back(
          {"kinlist --names --check --csv",
           {kinlist, "--names", "FAMILY.GED", "--check", "--csv"},
           true,
           1});
    }
    if (!measure_database(programs, runs, &broken)) return 1;
    print_database(programs, broken, runs);
    fflush(stdout);
  }
  std::vector<Program> names = {
      {"floor (pwrite)", {}}, {"floor (stdio)", {}}, {"kinmark", {}},
      {"kinmark re-run", {}}, {"kinclear", {}},      {"kinclear numbered", {}}};
  for (size_t v = 0; !kinlist.empty() && v < KINLIST_VIEWS; ++v) {
    names.push_back({kKinlistViews[v].name, {}});
  }
  const Database* line = nullptr;
  const Database* shared = nullptr;
  const Database* ladder = nullptr;
  for (const Database& db : other) {
    if (db.dir == line_dir) line = &db;
    if (db.dir == shared_dir) shared = &db;
    if (db.dir == ladder_dir) ladder = &db;
  }
  print_targets(names, scaling, line, shared, ladder);
  if (!kinlist.empty()) {
    std::vector<const Database*> others;
    for (const Database& db : other) others.push_back(&db);
    print_names_targets(names, scaling, others);
  }
  if (!kinlist.empty()) {
    std::vector<Checked> checked;
    for (const std::vector<Database>* set : {&scaling, &other}) {
      for (const Database& db : *set) {
        checked.push_back({&db, KINLIST_CHECK, KINLIST_NAMES_CHECK});
      }
    }
    if (!broken_dir.empty()) {
      checked.push_back({&broken, BROKEN_CHECK, BROKEN_NAMES_CHECK});
    }
    print_check_targets(checked);
  }
  return 0;
}

}  // namespace
}  // namespace kin

int main(int argc, char** argv) { return kin::driver_main(argc, argv); }
