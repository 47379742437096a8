/*
 * Turns fuzzer bytes into database files in a scratch directory and, once a tool has run on them,
 * compares the files with the bytes written and aborts on a change the tool may not make.
 * enter_scratch_dir must come first, since the database files are named relative to the current
 * directory. Each input then goes through the writing of its files, start_run, the tool and the
 * checks, in that order. start_run leaves in lowest_free_fd the descriptor number that check_indiv
 * compares with, and a broken rule ends in fail.
 */
#include "fuzz/fuzz_harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "familydb/coding.h"
#include "familydb/familydb.h"
#include "familydb/layout.h"
#include "kinundo/kinundo.h"
#include "tests/testdb.h"

namespace kinfuzz {
namespace {

using kin::ID_LENGTH;
using kin::ID_OFFSET;
using kin::INDIV_RECORD_SIZE;

std::string scratch_dir;
int original_stderr = -1;
int lowest_free_fd = -1;

// POSIX open gives the lowest free descriptor, so the number rises when a run leaves that one
// open: with 5 free before and 5 leaked, the next probe gives 6.
int probe_lowest_free_fd() {
  int fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) close(fd);
  return fd;
}

// Runs at normal exit only: abort skips atexit handlers, so a failed check leaves its files in
// place. rmdir takes only an empty directory, so a new file name used here must join the list.
void remove_scratch_dir() {
  if (scratch_dir.empty()) return;
  if (chdir("/") != 0) return;
  for (const char* name : {"INDIV2.DAT", "MARR2.DAT", "KINUNDO.DAT",
                           "KINUNDO.TMP", "KINUNDO.OLD", "CHECK.DAT"}) {
    unlink((scratch_dir + "/" + name).c_str());
  }
  rmdir(scratch_dir.c_str());
}

// Record 0 is the header, so a count of 0 makes this false for every position.
bool in_id_field(size_t position, uint16_t count) {
  size_t rin = position / INDIV_RECORD_SIZE;
  size_t offset = position % INDIV_RECORD_SIZE;
  return rin >= 1 && rin <= count && offset >= ID_OFFSET &&
         offset < ID_OFFSET + ID_LENGTH;
}

}  // namespace

void enter_scratch_dir() {
  const char* tmp = getenv("TMPDIR");
  std::string templ =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/kinfuzz.XXXXXX";
  // mkdtemp writes the final name over the X's, hence the writable buffer.
  if (mkdtemp(&templ[0]) == nullptr || chdir(templ.c_str()) != 0) {
    perror("scratch directory");
    abort();
  }
  scratch_dir = templ;
  atexit(remove_scratch_dir);
  // libFuzzer reports on standard error, so only standard output goes;
  // -close_fd_mask=2 quiets the tools' messages as well.
  original_stderr = dup(2);
  if (freopen("/dev/null", "w", stdout) == nullptr) abort();
}

// Taken before every run rather than once: libFuzzer opens descriptors of
// its own after initialisation.
void start_run() { lowest_free_fd = probe_lowest_free_fd(); }

void write_file(const char* name, const std::string& bytes) {
  kintest::write_file(name, bytes);
}

// A missing file leaves `bytes` empty, which check_marr relies on when it compares with the empty
// string of an absent MARR2.DAT.
bool read_file(const char* name, std::string* bytes) {
  bytes->clear();
  if (access(name, F_OK) != 0) return false;
  *bytes = kintest::read_file(name);
  return true;
}

void remove_file(const char* name) { unlink(name); }

void set_count_field(std::string* file, size_t record_size) {
  if (file->size() < kin::COUNT_FIELD_LENGTH) return;
  // The division drops a partial last record, and the header is one of the whole ones: three and a
  // half records give a count of 2. Without the test for 0, records - 1 would wrap and the count
  // become 65,535.
  size_t records = file->size() / record_size;
  size_t count = records == 0 ? 0 : std::min<size_t>(records - 1, 65535);
  file->replace(0, kin::COUNT_FIELD_LENGTH, kintest::count_field(count));
}

uint16_t kinmark_count(const std::string& file) {
  unsigned char header[kin::COUNT_FIELD_LENGTH] = {};
  file.copy(reinterpret_cast<char*>(header), sizeof header);
  return kin::header_count(header);
}

namespace {

// The modulus is one more than the table's count because 0 is a valid result: with 4 records, 7
// becomes 2 and 5 becomes 0. It also keeps an empty table from dividing by zero.
void fold_u16(std::string* file, size_t offset, unsigned table_count) {
  unsigned char* p = reinterpret_cast<unsigned char*>(&(*file)[offset]);
  kin::encode_u16(
      p, static_cast<uint16_t>(kin::decode_u16(p) % (table_count + 1)));
}

}  // namespace

void fold_links(std::string* indiv, std::string* marr) {
  unsigned people = kinmark_count(*indiv);
  unsigned marriages = kinmark_count(*marr);
  for (size_t k = 1; k <= people; ++k) {
    size_t r = k * INDIV_RECORD_SIZE;
    // The count comes from the header and may promise more records than the file holds.
    if (r + INDIV_RECORD_SIZE > indiv->size()) break;
    fold_u16(indiv, r + kin::NEXT_SIBLING_OFFSET, people);
    fold_u16(indiv, r + kin::FIRST_MARRIAGE_OFFSET, marriages);
    fold_u16(indiv, r + kin::PARENTS_MARRIAGE_OFFSET, marriages);
  }
  for (size_t k = 1; k <= marriages; ++k) {
    size_t r = k * kin::MARR_RECORD_SIZE;
    if (r + kin::MARR_RECORD_SIZE > marr->size()) break;
    fold_u16(marr, r + kin::HUSBAND_OFFSET, people);
    fold_u16(marr, r + kin::WIFE_OFFSET, people);
    fold_u16(marr, r + kin::FIRST_CHILD_OFFSET, people);
    fold_u16(marr, r + kin::HUSBAND_NEXT_OFFSET, marriages);
    fold_u16(marr, r + kin::WIFE_NEXT_OFFSET, marriages);
  }
}

DatabaseInput write_database_input(const uint8_t* data, size_t size) {
  Input in{data, size};
  DatabaseInput d;
  d.flags = in.byte();
  d.base = in.u16();
  uint16_t indiv_length = in.u16();
  d.indiv = in.take(indiv_length);
  d.marr = in.rest();
  d.with_marr = (d.flags & 0x40) == 0;
  // The counts are rewritten before the folding, which takes its moduli from them.
  if (d.flags & 0x10) {
    set_count_field(&d.indiv, INDIV_RECORD_SIZE);
    set_count_field(&d.marr, kin::MARR_RECORD_SIZE);
  }
  if (d.flags & 0x20) fold_links(&d.indiv, &d.marr);
  if (!d.with_marr) d.marr.clear();
  write_file("INDIV2.DAT", d.indiv);
  if (d.with_marr) {
    write_file("MARR2.DAT", d.marr);
  } else {
    // The directory is shared by all runs, so an earlier input's file may still be there.
    remove_file("MARR2.DAT");
  }
  return d;
}

uint8_t Input::byte() {
  if (size == 0) return 0;
  --size;
  return *data++;
}

// The low byte is read in a statement of its own because the operands of | have no fixed order.
// Bytes 0x34 0x12 give 0x1234; a lone 0x34 gives 0x0034.
uint16_t Input::u16() {
  uint16_t low = byte();
  return static_cast<uint16_t>(low | (byte() << 8));
}

std::string Input::take(size_t n) {
  if (n > size) n = size;
  std::string s(reinterpret_cast<const char*>(data), n);
  data += n;
  size -= n;
  return s;
}

std::string Input::rest() { return take(size); }

void fail(const char* tool, const std::string& what) {
  std::string line =
      std::string("INVARIANT BROKEN (") + tool + "): " + what + "\n";
  if (original_stderr >= 0) {
    // Written straight to the saved descriptor, so the message gets out even where descriptor 2
    // has been closed or redirected.
    ssize_t ignored = write(original_stderr, line.data(), line.size());
    (void)ignored;
  }
  abort();
}

void check_indiv(const char* tool, int status, bool existed,
                 const std::string& before, uint16_t count) {
  if (status != 0 && status != 1) {
    fail(tool, "exit status " + std::to_string(status));
  }
  if (probe_lowest_free_fd() != lowest_free_fd) {
    fail(tool, "a file was left open");
  }
  std::string after;
  bool exists = read_file("INDIV2.DAT", &after);
  if (exists != existed) {
    fail(tool, existed ? "INDIV2.DAT was removed" : "INDIV2.DAT was created");
  }
  if (!existed) return;
  if (after.size() != before.size()) {
    fail(tool, "INDIV2.DAT changed its length from " +
                   std::to_string(before.size()) + " to " +
                   std::to_string(after.size()));
  }
  // The equal lengths checked above keep after[i] in range. Status 1 forbids any change whatever
  // the count, which is how check_fuzz demands a run that only reads.
  for (size_t i = 0; i < before.size(); ++i) {
    if (before[i] == after[i]) continue;
    if (status == 1) {
      fail(tool, "exit status 1, but INDIV2.DAT byte " + std::to_string(i) +
                     " changed");
    }
    if (!in_id_field(i, count)) {
      fail(tool, "INDIV2.DAT byte " + std::to_string(i) +
                     " changed, outside the ID fields of RINs 1 to " +
                     std::to_string(count));
    }
  }
}

void remove_undo_files() {
  unlink("KINUNDO.DAT");
  unlink("KINUNDO.TMP");
  unlink("KINUNDO.OLD");
}

void check_undo(const char* tool, int status, const std::string& before) {
  std::string after, ignored;
  bool changed = read_file("INDIV2.DAT", &after) && after != before;
  bool saved = read_file("KINUNDO.DAT", &ignored);
  if (read_file("KINUNDO.TMP", &ignored)) fail(tool, "KINUNDO.TMP was left");
  if (read_file("KINUNDO.OLD", &ignored)) fail(tool, "KINUNDO.OLD was left");
  if (status != 0) {
    if (changed) fail(tool, "exit status 1, but INDIV2.DAT changed");
    return;
  }
  if (saved != changed) {
    fail(tool, changed ? "INDIV2.DAT changed without KINUNDO.DAT"
                       : "KINUNDO.DAT written, but INDIV2.DAT unchanged");
  }
  if (!changed) return;
  char name[] = "kinundo";
  char redo[] = "--redo";
  // `after` still holds the run's result while the loop rewrites INDIV2.DAT. The redo comes second
  // and so leaves that result in the file, where kinclear_fuzz reads it afterwards.
  const std::string& result = after;
  for (const std::string* expected : {&before, &result}) {
    // kinundo, then kinundo --redo.
    char* argv[] = {name, expected == &result ? redo : nullptr, nullptr};
    // Each kinundo run needs its own descriptor baseline.
    start_run();
    int undo_status = kin::kinundo_main(expected == &result ? 2 : 1, argv);
    fflush(stdout);
    std::string now;
    read_file("INDIV2.DAT", &now);
    if (undo_status != 0) fail(tool, "kinundo failed after the run");
    if (probe_lowest_free_fd() != lowest_free_fd) {
      fail(tool, "kinundo left a file open");
    }
    if (now != *expected) {
      fail(tool, expected == &before ? "kinundo did not give back the original"
                                     : "kinundo --redo did not redo the run");
    }
  }
}

void check_marr(const char* tool, bool existed, const std::string& before) {
  std::string after;
  bool exists = read_file("MARR2.DAT", &after);
  if (exists != existed) {
    fail(tool, existed ? "MARR2.DAT was removed" : "MARR2.DAT was created");
  }
  if (after != before) fail(tool, "MARR2.DAT changed");
}

}  // namespace kinfuzz
