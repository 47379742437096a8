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
#include "familydb/messages.h"
#include "platform/system_result.h"

namespace kin {

inline constexpr char UNDO_FILE_NAME[] = "KINUNDO.DAT";
// Written whole and synced under this name first, then renamed into place.
inline constexpr char UNDO_TEMP_NAME[] = "KINUNDO.TMP";

// Stands only while a run that has put its own undo file in place is under
// way: the earlier KINUNDO.DAT under a second name (a link, or a rename
// where the file system has no links), or an empty file where there was
// none. Its presence says that a run may have stopped before it finished
// (undo_journal.h).
inline constexpr char UNDO_EARLIER_NAME[] = "KINUNDO.OLD";

// The header.
constexpr size_t UNDO_MAGIC_OFFSET = 0;  // the 8 bytes of UNDO_MAGIC
constexpr size_t UNDO_MAGIC_LENGTH = 8;
constexpr size_t UNDO_VERSION_OFFSET = 8;     // 1 byte: the layout's version
constexpr size_t UNDO_WRITER_OFFSET = 9;      // 1 byte: UndoTool that wrote it
constexpr size_t UNDO_RUN_TOOL_OFFSET = 10;   // 1 byte: UndoTool of the run
constexpr size_t UNDO_DIRECTION_OFFSET = 11;  // 1 byte: 0, the entries' old
                                              // IDs are those before the run;
                                              // 1 (version 1, written by
                                              // kinundo) the other way round
constexpr size_t UNDO_INDIV_LENGTH_OFFSET = 12;  // 8 bytes: INDIV2.DAT's length
constexpr size_t UNDO_ENTRY_COUNT_OFFSET = 20;   // 4 bytes: entries
constexpr size_t UNDO_ARGUMENT_COUNT_OFFSET = 24;    // 4 bytes: arguments
constexpr size_t UNDO_ARGUMENTS_LENGTH_OFFSET = 28;  // 4 bytes: their block
constexpr size_t UNDO_HEADER_SIZE = 32;
// Version 1, of kinundo 1.0.0 and the tools beside it, counted the
// arguments in 2 bytes; the rest of its header is the same.
constexpr size_t UNDO_V1_ARGUMENTS_LENGTH_OFFSET = 26;  // 4 bytes
constexpr size_t UNDO_V1_HEADER_SIZE = 30;
// Then the arguments of the run, the program's name left out: each one's
// bytes and a zero byte. Then the entries, in ascending RIN order, each RIN
// once, each of UNDO_ENTRY_SIZE bytes:
constexpr size_t UNDO_ENTRY_RIN_OFFSET = 0;   // 2 bytes: the RIN
constexpr size_t UNDO_ENTRY_OLD_OFFSET = 2;   // 10 bytes: the field before
constexpr size_t UNDO_ENTRY_NEW_OFFSET = 12;  // 10 bytes: the field the run
                                              // wrote
constexpr size_t UNDO_ENTRY_CHECKSUM_OFFSET = 22;  // 4 bytes: CRC-32 of the
                                                   // record's other 82 bytes
constexpr size_t UNDO_ENTRY_SIZE = 26;
// Last, the CRC-32 of every byte before it.
constexpr size_t UNDO_TRAILER_SIZE = 4;

constexpr char UNDO_MAGIC[UNDO_MAGIC_LENGTH + 1] = "KINUNDO\x1a";
// The version that the tools write. Version 1 is still read.
constexpr unsigned char UNDO_VERSION = 2;

static_assert(UNDO_MAGIC_OFFSET + UNDO_MAGIC_LENGTH == UNDO_VERSION_OFFSET,
              "version follows the magic");
static_assert(UNDO_DIRECTION_OFFSET + 1 == UNDO_INDIV_LENGTH_OFFSET,
              "the length follows the one-byte fields");
static_assert(UNDO_INDIV_LENGTH_OFFSET + 8 == UNDO_ENTRY_COUNT_OFFSET,
              "a 64-bit length");
static_assert(UNDO_ARGUMENT_COUNT_OFFSET + 4 == UNDO_ARGUMENTS_LENGTH_OFFSET,
              "a 32-bit argument count");
static_assert(UNDO_ARGUMENTS_LENGTH_OFFSET + 4 == UNDO_HEADER_SIZE,
              "the header ends with the block length");
static_assert(UNDO_ARGUMENT_COUNT_OFFSET + 2 ==
                      UNDO_V1_ARGUMENTS_LENGTH_OFFSET &&
                  UNDO_V1_ARGUMENTS_LENGTH_OFFSET + 4 == UNDO_V1_HEADER_SIZE,
              "version 1: a 16-bit argument count");
static_assert(UNDO_ENTRY_OLD_OFFSET + ID_LENGTH == UNDO_ENTRY_NEW_OFFSET &&
                  UNDO_ENTRY_NEW_OFFSET + ID_LENGTH ==
                      UNDO_ENTRY_CHECKSUM_OFFSET &&
                  UNDO_ENTRY_CHECKSUM_OFFSET + 4 == UNDO_ENTRY_SIZE,
              "entry fields adjoin");

// Which tool wrote an undo file, or made the run that it records.
enum UndoTool : uint8_t {
  TOOL_KINMARK = 1,
  TOOL_KINCLEAR = 2,
  TOOL_KINUNDO = 3,  // as a writer only, of version 1: kinundo 1.0.0 left
                     // the reverse of the file it applied
};

// One ID field that the run changed.
struct UndoEntry {
  uint16_t rin = 0;
  unsigned char old_id[ID_LENGTH] = {};  // what the field held before
  unsigned char new_id[ID_LENGTH] = {};  // what the run wrote there
  uint32_t rest_checksum = 0;            // record_rest_checksum of the record
};

struct UndoFile {
  UndoTool writer = TOOL_KINMARK;
  // kinmark or kinclear, and the arguments it was given: the run whose IDs
  // the entries hold.
  UndoTool run_tool = TOOL_KINMARK;
  std::vector<std::string> run_arguments;
  uint64_t indiv_length = 0;  // bytes of INDIV2.DAT when the file was written
  std::vector<UndoEntry> entries;  // ascending RIN, each RIN once
};

// CRC-32 (the polynomial of zip and PNG) of `size` bytes, continuing `crc`.
uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc = 0);

// The checksum of an individual record without its ID field: bytes 0 to 79
// and 90 to 91.
uint32_t record_rest_checksum(const unsigned char* record);

// `text` as it may go to a terminal: a backslash doubled, and every byte
// that is no printable ASCII character as \xNN, so that a recorded argument
// or an ID cannot send a terminal sequence.
std::string printable_text(const std::string& text);

// The run's command line as a user typed it, for one line of a message:
// the tool's name and its arguments, each after a blank, printable_text.
// A command line longer than a screen line keeps the arguments that fit
// and ends in "... (N more switches)".
std::string run_command_line(const UndoFile& undo);

// What an ID field holds, measured against the two values of its entry.
enum FieldState {
  FIELD_BEFORE,  // the ID from before the run
  FIELD_AFTER,   // the run's ID
  // A write cut off inside the field: a prefix of one of the two followed
  // by the rest of the other.
  FIELD_TORN,
  FIELD_OTHER,  // edited since
};
FieldState field_state(const unsigned char* field, const UndoEntry& entry);

// The ID of `field` as a listing shows it beside `a` and `b` (b may be
// null): its text, up to the zero byte, as the genealogy application shows
// it; but where that text reads as one of theirs, the bytes after it are
// what differs, and the field is shown to its last non-zero byte. Not yet
// printable (printable_text).
std::string field_text_apart(const unsigned char* field, const unsigned char* a,
                             const unsigned char* b);

// The bytes of the file, in the layout of UNDO_VERSION.
std::string encode_undo_file(const UndoFile& undo);

// Writes the bytes of encode_undo_file to `file`, a piece at a time, so
// that a run that changes every ID of a large database never holds them as
// one block. Fails with STEP_WRITE, or STEP_MEMORY when an allocation
// fails.
SystemResult write_undo_file(FILE* file, const UndoFile& undo);

// What decode_undo_file returns for a file that is whole but of a layout
// version these tools do not know (its byte UNDO_VERSION_OFFSET).
extern const char UNDO_UNKNOWN_VERSION[];

// Parses and checks the bytes of an undo file. Returns nullptr when they are
// whole, UNDO_UNKNOWN_VERSION for another version, else the part that is
// damaged, as it stands in the message "\"KINUNDO.DAT\" is damaged: %s!".
// A reversed file of version 1 is read the right way round.
const char* decode_undo_file(const unsigned char* data, size_t size,
                             UndoFile* undo);

enum UndoReadResult {
  UNDO_READ,        // the file is read (and checked)
  UNDO_MISSING,     // there is no such file; nothing is printed
  UNDO_UNREADABLE,  // it cannot be read or is damaged; the message is out
};

// The undo file's own words for a failed allocation while the undo file
// `name` is read: for a tool with none of its own for that step.
void print_undo_no_memory(const char* name, FILE* err);

// Reads the undo file `name` of the current directory whole into *bytes;
// messages go to `err`, `no_memory`'s for a failed allocation. A name that
// holds no regular file is refused.
UndoReadResult read_undo_bytes(
    const char* name, std::string* bytes, FILE* err = stderr,
    NoMemoryMessage no_memory = print_undo_no_memory);

// Decodes the bytes of the undo file `name`, as read_undo_bytes read them,
// into *undo. False after the message when they are damaged or of another
// version.
bool decode_read_undo_file(const char* name, const std::string& bytes,
                           UndoFile* undo, FILE* err = stderr);

// Reads and checks the undo file `name` (KINUNDO.DAT unless said otherwise)
// in the current directory: read_undo_bytes, then decode_read_undo_file.
UndoReadResult read_undo_file(UndoFile* undo, FILE* err = stderr,
                              NoMemoryMessage no_memory = print_undo_no_memory,
                              const char* name = UNDO_FILE_NAME);

}  // namespace kin

#endif  // FAMILYDB_UNDO_FILE_H_
