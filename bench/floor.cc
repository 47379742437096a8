// The I/O floor of the benchmark: the least that any tool writing IDs in
// place must do. It reads INDIV2.DAT and MARR2.DAT whole, writes the ID
// field of every counted individual back with one positioned write each,
// the bytes it read, so the file does not change, and syncs the file, as a
// tool must before it reports success.
//
//   bench_floor           one pwrite of 10 bytes per individual
//   bench_floor --stdio   the same writes through a stdio stream, one fwrite
//                         and one fseek per record, as the tools do; the
//                         difference between the two is what the stream
//                         handling costs
//
// Runs in the directory of the database; exit status 0 or 1.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "familydb/familydb.h"
#include "familydb/layout.h"

namespace kin {
namespace {

const char MSG_FAILED[] = "bench_floor: %s %s failed, errno %d\n";

// One read of the file's whole length, then reads until the end in case
// the file grew meanwhile.
bool read_whole(int fd, const char* name, std::string* bytes) {
  struct stat st;
  if (fstat(fd, &st) != 0) {
    fprintf(stderr, MSG_FAILED, "fstat", name, errno);
    return false;
  }
  bytes->resize(static_cast<size_t>(st.st_size) + 1);
  size_t have = 0;
  for (;;) {
    if (have == bytes->size()) bytes->resize(2 * have);
    ssize_t got = read(fd, &(*bytes)[have], bytes->size() - have);
    if (got < 0) {
      fprintf(stderr, MSG_FAILED, "read", name, errno);
      return false;
    }
    if (got == 0) break;
    have += static_cast<size_t>(got);
  }
  bytes->resize(have);
  return true;
}

// The count of the header, as kinmark reads it, but never more records than
// the file holds.
unsigned record_count(const std::string& file) {
  if (file.size() < INDIV_RECORD_SIZE) return 0;
  unsigned count =
      header_count(reinterpret_cast<const unsigned char*>(file.data()));
  size_t whole = file.size() / INDIV_RECORD_SIZE - 1;
  return count < whole ? count : static_cast<unsigned>(whole);
}

bool write_ids_positioned(int fd, const std::string& indiv, unsigned count) {
  for (unsigned rin = 1; rin <= count; ++rin) {
    long at = id_field_position(rin);
    if (pwrite(fd, indiv.data() + at, ID_LENGTH, at) !=
        static_cast<ssize_t>(ID_LENGTH)) {
      fprintf(stderr, MSG_FAILED, "pwrite", "INDIV2.DAT", errno);
      return false;
    }
  }
  return true;
}

// The pattern of the tools' own store: glibc flushes the stream at every
// fseek, so each record costs one write and one lseek.
bool write_ids_through_stream(const std::string& indiv, unsigned count) {
  FILE* file = fopen("INDIV2.DAT", "r+b");
  if (file == nullptr) {
    fprintf(stderr, MSG_FAILED, "fopen", "INDIV2.DAT", errno);
    return false;
  }
  bool ok = count == 0 || fseek(file, id_field_position(1), SEEK_SET) == 0;
  for (unsigned rin = 1; ok && rin <= count; ++rin) {
    ok = fwrite(indiv.data() + id_field_position(rin), 1, ID_LENGTH, file) ==
             ID_LENGTH &&
         (rin == count ||
          fseek(file, INDIV_RECORD_SIZE - ID_LENGTH, SEEK_CUR) == 0);
  }
  if (fclose(file) != 0) ok = false;
  if (!ok) fprintf(stderr, MSG_FAILED, "writing", "INDIV2.DAT", errno);
  return ok;
}

int floor_main(int argc, char** argv) {
  bool through_stream = argc > 1 && strcmp(argv[1], "--stdio") == 0;
  int indiv_fd = open("INDIV2.DAT", O_RDWR);
  int marr_fd = open("MARR2.DAT", O_RDONLY);
  if (indiv_fd < 0 || marr_fd < 0) {
    fprintf(stderr, MSG_FAILED, "open", "the database", errno);
    return 1;
  }
  std::string indiv, marr;
  if (!read_whole(indiv_fd, "INDIV2.DAT", &indiv) ||
      !read_whole(marr_fd, "MARR2.DAT", &marr)) {
    return 1;
  }
  close(marr_fd);
  unsigned count = record_count(indiv);
  bool ok = through_stream ? write_ids_through_stream(indiv, count)
                           : write_ids_positioned(indiv_fd, indiv, count);
  // The stream variant wrote through a stream of its own, closed by now;
  // the sync of this descriptor reaches the same file.
  if (ok && fsync(indiv_fd) != 0) {
    fprintf(stderr, MSG_FAILED, "fsync", "INDIV2.DAT", errno);
    ok = false;
  }
  if (close(indiv_fd) != 0) ok = false;
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace kin

int main(int argc, char** argv) { return kin::floor_main(argc, argv); }
