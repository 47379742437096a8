// Runs one program and measures it, for bench_driver.
//
//   bench_spawn RESULT ERR OUT DIR PROGRAM [ARG...]
//
// Runs PROGRAM in DIR with standard input on /dev/null, standard output into
// the file OUT (/dev/null for a timed run) and standard error into the file
// ERR, and writes one line into the file RESULT: wall nanoseconds, user and
// system microseconds, peak resident set in kilobytes, and the wait status.
//
// A separate small process, because Linux counts into a child's peak
// resident set whatever the process that forked it had in memory when the
// child called exec: forked from the driver, which holds every database, a
// tool would show tens of megabytes that are not its own. This program uses
// nothing but the C library, so what it lends the child is a few hundred
// kilobytes, and the /bin/true line of the driver shows how much.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>

namespace kin {
namespace {

long long now_ns() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

long long micros(const timeval& tv) {
  return tv.tv_sec * 1000000LL + tv.tv_usec;
}

int spawn_main(int argc, char** argv) {
  if (argc < 6) {
    fputs("usage: bench_spawn RESULT ERR OUT DIR PROGRAM [ARG...]\n", stderr);
    return 2;
  }
  long long start = now_ns();
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(argv[4]) != 0) _exit(127);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    execv(argv[5], argv + 5);
    _exit(127);
  }
  int status = 0;
  rusage usage;
  if (wait4(pid, &status, 0, &usage) != pid) return 2;
  long long wall = now_ns() - start;

  FILE* result = fopen(argv[1], "w");
  if (result == nullptr) return 2;
  fprintf(result, "%lld %lld %lld %ld %d\n", wall, micros(usage.ru_utime),
          micros(usage.ru_stime), usage.ru_maxrss, status);
  return fclose(result) == 0 ? 0 : 2;
}

}  // namespace
}  // namespace kin

int main(int argc, char** argv) { return kin::spawn_main(argc, argv); }
