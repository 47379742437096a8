// KINUNDO.DAT: what a writing run changed in INDIV2.DAT, saved in the
// database directory before the first ID field is written, so that kinundo
// can put every changed field back even after an interrupted run.
//
// Every number is little-endian. The file holds no time stamp and nothing
// of the host, so that the same run writes the same bytes everywhere.

#ifndef FAMILYDB_UNDO_FILE_H_
#define FAMILYDB_UNDO_FILE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "familydb/layout.h"

namespace kin {

constexpr char UNDO_FILE_NAME[] = "KINUNDO.DAT";
// Written whole and synced under this name first, then renamed into place.
constexpr char UNDO_TEMP_NAME[] = "KINUNDO.TMP";

// The header.
constexpr size_t UNDO_MAGIC_OFFSET = 0;  // the 8 bytes of UNDO_MAGIC
constexpr size_t UNDO_MAGIC_LENGTH = 8;
constexpr size_t UNDO_VERSION_OFFSET = 8;     // 1 byte: UNDO_VERSION
constexpr size_t UNDO_WRITER_OFFSET = 9;      // 1 byte: UndoTool that wrote it
constexpr size_t UNDO_RUN_TOOL_OFFSET = 10;   // 1 byte: UndoTool of the run
constexpr size_t UNDO_DIRECTION_OFFSET = 11;  // 1 byte: 0 undoes the run,
                                              // 1 redoes it
constexpr size_t UNDO_INDIV_LENGTH_OFFSET = 12;  // 8 bytes: INDIV2.DAT's length
constexpr size_t UNDO_ENTRY_COUNT_OFFSET = 20;   // 4 bytes: entries
constexpr size_t UNDO_ARGUMENT_COUNT_OFFSET = 24;    // 2 bytes: arguments
constexpr size_t UNDO_ARGUMENTS_LENGTH_OFFSET = 26;  // 4 bytes: their block
constexpr size_t UNDO_HEADER_SIZE = 30;
// Then the arguments of the run, the program's name left out: each one's
// bytes and a zero byte. Then the entries, in ascending RIN order, each RIN
// once, each of UNDO_ENTRY_SIZE bytes:
constexpr size_t UNDO_ENTRY_RIN_OFFSET = 0;   // 2 bytes: the RIN
constexpr size_t UNDO_ENTRY_OLD_OFFSET = 2;   // 10 bytes: the field to restore
constexpr size_t UNDO_ENTRY_NEW_OFFSET = 12;  // 10 bytes: the field the run
                                              // wrote
constexpr size_t UNDO_ENTRY_CHECKSUM_OFFSET = 22;  // 4 bytes: CRC-32 of the
                                                   // record's other 82 bytes
constexpr size_t UNDO_ENTRY_SIZE = 26;
// Last, the CRC-32 of every byte before it.
constexpr size_t UNDO_TRAILER_SIZE = 4;

constexpr char UNDO_MAGIC[UNDO_MAGIC_LENGTH + 1] = "KINUNDO\x1a";
constexpr unsigned char UNDO_VERSION = 1;

static_assert(UNDO_MAGIC_OFFSET + UNDO_MAGIC_LENGTH == UNDO_VERSION_OFFSET,
              "version follows the magic");
static_assert(UNDO_DIRECTION_OFFSET + 1 == UNDO_INDIV_LENGTH_OFFSET,
              "the length follows the one-byte fields");
static_assert(UNDO_INDIV_LENGTH_OFFSET + 8 == UNDO_ENTRY_COUNT_OFFSET,
              "a 64-bit length");
static_assert(UNDO_ARGUMENT_COUNT_OFFSET + 2 == UNDO_ARGUMENTS_LENGTH_OFFSET,
              "a 16-bit argument count");
static_assert(UNDO_ARGUMENTS_LENGTH_OFFSET + 4 == UNDO_HEADER_SIZE,
              "the header ends with the block length");
static_assert(UNDO_ENTRY_OLD_OFFSET + ID_LENGTH == UNDO_ENTRY_NEW_OFFSET &&
                  UNDO_ENTRY_NEW_OFFSET + ID_LENGTH ==
                      UNDO_ENTRY_CHECKSUM_OFFSET &&
                  UNDO_ENTRY_CHECKSUM_OFFSET + 4 == UNDO_ENTRY_SIZE,
              "entry fields adjoin");

// Which tool wrote an undo file, or made the run that it records.
enum UndoTool : uint8_t {
  TOOL_KINMARK = 1,
  TOOL_KINCLEAR = 2,
  TOOL_KINUNDO = 3,  // as a writer only: it records the run it reversed
};

// One ID field that the run changed.
struct UndoEntry {
  uint16_t rin = 0;
  unsigned char old_id[ID_LENGTH] = {};  // what applying the file writes
  unsigned char new_id[ID_LENGTH] = {};  // what the field held afterwards
  uint32_t rest_checksum = 0;            // record_rest_checksum of the record
};

struct UndoFile {
  UndoTool writer = TOOL_KINMARK;
  // kinmark or kinclear, and the arguments it was given: the run whose IDs
  // the entries hold. kinundo keeps both when it reverses the file.
  UndoTool run_tool = TOOL_KINMARK;
  std::vector<std::string> run_arguments;
  // False: old_id is the field before the run, so applying the file undoes
  // it. True: kinundo has undone the run, old_id is the run's result, and
  // applying the file redoes it.
  bool redoes_run = false;
  uint64_t indiv_length = 0;  // bytes of INDIV2.DAT when the file was written
  std::vector<UndoEntry> entries;  // ascending RIN, each RIN once
};

// CRC-32 (the polynomial of zip and PNG) of `size` bytes, continuing `crc`.
uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc = 0);

// The checksum of an individual record without its ID field: bytes 0 to 79
// and 90 to 91.
uint32_t record_rest_checksum(const unsigned char* record);

// The bytes of the file.
std::string encode_undo_file(const UndoFile& undo);

// Parses and checks the bytes of an undo file. Returns nullptr when they are
// whole, else the part that is damaged, as it stands in the message
// "\"KINUNDO.DAT\" is damaged: %s!".
const char* decode_undo_file(const unsigned char* data, size_t size,
                             UndoFile* undo);

enum UndoReadResult {
  UNDO_READ,        // *undo holds the checked file
  UNDO_MISSING,     // there is no KINUNDO.DAT; nothing is printed
  UNDO_UNREADABLE,  // it cannot be read or is damaged; the message is out
};

// Reads and checks KINUNDO.DAT in the current directory; messages go to
// `err`.
UndoReadResult read_undo_file(UndoFile* undo, FILE* err = stderr);

// Writes `undo` as KINUNDO.DAT in the current directory, replacing any
// earlier one: under UNDO_TEMP_NAME, synced, renamed into place, and the
// directory synced, so that once this returns true the file survives a
// crash, and until then any earlier KINUNDO.DAT stays whole. On failure
// writes the message on `err`, removes the temporary file and returns false.
bool save_undo_file(const UndoFile& undo, FILE* err = stderr);

// The two halves of save_undo_file, for a run that must know before its
// first write that the undo file can be saved, and save it only after the
// writes: prepare writes and syncs the temporary file (removing it again on
// failure), commit renames it into place and syncs the directory. Each
// writes its message on `err` when it fails.
bool prepare_undo_file(const UndoFile& undo, FILE* err = stderr);
bool commit_undo_file(FILE* err = stderr);
// Removes a prepared temporary file that is not to be committed.
void abandon_undo_file();

}  // namespace kin

#endif  // FAMILYDB_UNDO_FILE_H_
