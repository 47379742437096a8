#include "fuzz/fuzz_harness.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kinfuzz {
namespace {

const size_t INDIV_RECORD_SIZE = 92;
const size_t ID_OFFSET = 80;
const size_t ID_LENGTH = 10;

std::string scratch_dir;
int original_stderr = -1;
int lowest_free_fd = -1;

int probe_lowest_free_fd() {
  int fd = open("/dev/null", O_RDONLY);
  if (fd >= 0) close(fd);
  return fd;
}

void remove_scratch_dir() {
  if (scratch_dir.empty()) return;
  if (chdir("/") != 0) return;
  for (const char* name :
       {"INDIV2.DAT", "MARR2.DAT", "KINUNDO.DAT", "KINUNDO.TMP"}) {
    unlink((scratch_dir + "/" + name).c_str());
  }
  rmdir(scratch_dir.c_str());
}

bool in_id_field(size_t position, uint16_t count) {
  size_t rin = position / INDIV_RECORD_SIZE;
  size_t offset = position % INDIV_RECORD_SIZE;
  return rin >= 1 && rin <= count && offset >= ID_OFFSET &&
         offset < ID_OFFSET + ID_LENGTH;
}

unsigned char at(const std::string& bytes, size_t i) {
  return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
}

bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

void enter_scratch_dir() {
  const char* tmp = getenv("TMPDIR");
  std::string templ =
      std::string(tmp && *tmp ? tmp : "/tmp") + "/kinfuzz.XXXXXX";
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
  int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) fail("harness", std::string("cannot create ") + name);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail("harness", std::string("cannot write ") + name);
    done += static_cast<size_t>(n);
  }
  close(fd);
}

bool read_file(const char* name, std::string* bytes) {
  bytes->clear();
  int fd = open(name, O_RDONLY);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) {
    bytes->append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return true;
}

void remove_file(const char* name) { unlink(name); }

uint8_t Input::byte() {
  if (size == 0) return 0;
  --size;
  return *data++;
}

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

uint16_t kinmark_count(const std::string& indiv) {
  size_t i = 1;
  while (i <= 10 && !is_digit(at(indiv, i))) {
    if (at(indiv, i) == 0) return 0;
    ++i;
  }
  uint16_t value = 0;
  for (; i <= 10 && is_digit(at(indiv, i)); ++i) {
    value = static_cast<uint16_t>(value * 10 + (at(indiv, i) - '0'));
  }
  return value;
}

uint16_t kinclear_count(const std::string& indiv) {
  size_t i = 0;
  auto white = [](unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); };
  while (i < 11 && white(at(indiv, i))) ++i;
  bool negative = false;
  if (i < 11 && (at(indiv, i) == '+' || at(indiv, i) == '-')) {
    negative = at(indiv, i) == '-';
    ++i;
  }
  uint16_t value = 0;
  for (; i < 11 && is_digit(at(indiv, i)); ++i) {
    value = static_cast<uint16_t>(value * 10 + (at(indiv, i) - '0'));
  }
  return static_cast<uint16_t>(negative ? 0u - value : value);
}

void fail(const char* tool, const std::string& what) {
  std::string line =
      std::string("INVARIANT BROKEN (") + tool + "): " + what + "\n";
  if (original_stderr >= 0) {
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

void check_marr(const char* tool, bool existed, const std::string& before) {
  std::string after;
  bool exists = read_file("MARR2.DAT", &after);
  if (exists != existed) {
    fail(tool, existed ? "MARR2.DAT was removed" : "MARR2.DAT was created");
  }
  if (after != before) fail(tool, "MARR2.DAT changed");
}

}  // namespace kinfuzz
