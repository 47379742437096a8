// What the fuzz targets share: a scratch directory that is the current
// directory for the whole fuzzing process, files written and read back
// there, and the invariants that every run of either tool must keep,
// whatever the bytes of the database.

#ifndef FUZZ_FUZZ_HARNESS_H_
#define FUZZ_FUZZ_HARNESS_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace kinfuzz {

// Makes a fresh scratch directory and enters it, sends standard output to
// /dev/null (the tools print on every run), and removes the directory when
// the process ends normally. Call once, from LLVMFuzzerInitialize.
void enter_scratch_dir();

// Call right before each run of a tool, for the check that it left no file
// open.
void start_run();

// Whole-file write (created or truncated) and read in the current
// directory. read_file gives false when the file does not exist.
void write_file(const char* name, const std::string& bytes);
bool read_file(const char* name, std::string* bytes);
void remove_file(const char* name);

// Rewrites the count field of `file` to the whole records it holds after
// the header (at most 65,535), as the genealogy application writes it; a
// file shorter than the field stays as it is.
void set_count_field(std::string* file, size_t record_size);

// The record count of `file` as kinmark reads it; bytes missing from a
// short file count as zero bytes.
uint16_t kinmark_count(const std::string& file);

// Takes every link of the whole records among 1 to count modulo the size
// of the table it points into, so that it lies in range; chains may still
// loop. Lets the fuzzer past the link check without guessing counts.
void fold_links(std::string* indiv, std::string* marr);

// The database that an input of kinmark's layout describes (see
// kinmark_fuzz.cc), shaped as its first byte asks.
struct DatabaseInput {
  uint8_t flags = 0;
  uint16_t base = 0;
  std::string indiv;
  std::string marr;  // empty when there is none
  bool with_marr = true;
};

// Reads an input of kinmark's layout, shapes both files as its flags ask
// and writes them, or removes MARR2.DAT where the input has none.
DatabaseInput write_database_input(const uint8_t* data, size_t size);

// Takes the next `n` bytes of the input, fewer when it ends.
struct Input {
  const uint8_t* data;
  size_t size;

  uint8_t byte();
  uint16_t u16();
  std::string take(size_t n);
  std::string rest();
};

// Aborts, after printing `what` and both files' sizes on the standard error
// the process started with, unless:
// - the exit status is 0 or 1;
// - INDIV2.DAT exists exactly when it did before and keeps its length;
// - no byte of it outside the ID fields of records 1 to `count` changed;
// - with exit status 1, no byte of it changed at all;
// - the run left no file descriptor open.
void check_indiv(const char* tool, int status, bool existed,
                 const std::string& before, uint16_t count);

// Aborts unless MARR2.DAT exists exactly when it did before and is
// unchanged.
void check_marr(const char* tool, bool existed, const std::string& before);

// After a run of `tool` with exit status `status` took INDIV2.DAT from
// `before` to its present bytes: aborts unless the run left KINUNDO.DAT
// exactly when it changed a byte, and unless kinundo then gives back
// `before` and kinundo --redo the run's result, byte for byte, each with
// exit status 0. Call with no KINUNDO.DAT before the run.
void check_undo(const char* tool, int status, const std::string& before);

// Removes KINUNDO.DAT and its other names.
void remove_undo_files();

// Aborts with `what` on the original standard error.
[[noreturn]] void fail(const char* tool, const std::string& what);

}  // namespace kinfuzz

#endif  // FUZZ_FUZZ_HARNESS_H_
