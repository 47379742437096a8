#include "familydb/undo_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "familydb/coding.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "platform/file_name.h"
#include "platform/file_read.h"
#include "platform/file_sync.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

const char MSG_UNDO_DAMAGED[] = "\"%s\" is damaged: %s!";

// Far more than the largest file a run can write (65,535 entries and a
// command line), so that a stray huge file is refused before it is read.
constexpr size_t UNDO_FILE_LIMIT = 64u << 20;

struct CrcTable {
  uint32_t entry[256];
  CrcTable() {
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
      entry[n] = c;
    }
  }
};

void append_bytes(std::string* out, const unsigned char* p, size_t n) {
  out->append(reinterpret_cast<const char*>(p), n);
}

bool is_run_tool(unsigned value) {
  return value == TOOL_KINMARK || value == TOOL_KINCLEAR;
}

bool is_writer(unsigned value) {
  return is_run_tool(value) || value == TOOL_KINUNDO;
}

// Reads the whole of `file` into `bytes`, or as much of it as an undo file
// can hold and one byte more. False, with the error number, when a read
// fails.
bool read_all(FILE* file, std::string* bytes, int* error) {
  char block[65536];
  for (;;) {
    size_t got = 0;
    SystemResult read = read_some(file, block, sizeof block, &got);
    bytes->append(block, got);
    if (got < sizeof block) {
      *error = read.error;
      return !read.failed();
    }
    if (bytes->size() > UNDO_FILE_LIMIT) return true;
  }
}

// The bytes of the file, handed to `sink` a piece of about UNDO_PIECE_SIZE
// at a time, the checksum last: a run that changes every ID of a large
// database need not hold a second copy of its undo record as one block.
constexpr size_t UNDO_PIECE_SIZE = 64u << 10;

template <typename Sink>
void encode_in_pieces(const UndoFile& undo, Sink sink) {
  std::string arguments;
  for (const std::string& a : undo.run_arguments) {
    // An argument cannot hold a zero byte; one cut there would still name
    // the run as far as it goes.
    arguments.append(a.c_str());
    arguments.push_back('\0');
  }
  std::string out;
  out.reserve(UNDO_PIECE_SIZE + UNDO_ENTRY_SIZE);
  out.append(UNDO_MAGIC, UNDO_MAGIC_LENGTH);
  append_u8(&out, UNDO_VERSION);
  append_u8(&out, undo.writer);
  append_u8(&out, undo.run_tool);
  append_u8(&out, undo.redoes_run ? 1 : 0);
  append_u64(&out, undo.indiv_length);
  append_u32(&out, static_cast<uint32_t>(undo.entries.size()));
  append_u16(&out, static_cast<unsigned>(undo.run_arguments.size()));
  append_u32(&out, static_cast<uint32_t>(arguments.size()));
  out += arguments;
  uint32_t crc = 0;
  auto hand_over = [&] {
    crc = crc32(reinterpret_cast<const unsigned char*>(out.data()), out.size(),
                crc);
    sink(out);
    out.clear();
  };
  for (const UndoEntry& e : undo.entries) {
    append_u16(&out, e.rin);
    append_bytes(&out, e.old_id, ID_LENGTH);
    append_bytes(&out, e.new_id, ID_LENGTH);
    append_u32(&out, e.rest_checksum);
    if (out.size() >= UNDO_PIECE_SIZE) hand_over();
  }
  hand_over();
  append_u32(&out, crc);
  sink(out);
}

// Writes the whole file under the temporary name and syncs it. *made tells
// whether the temporary file was made, and so is to be removed on failure.
int write_temporary(const UndoFile& undo, bool* made) {
  ScopedFile file;
  int error = create_new_file(UNDO_TEMP_NAME, &file).error;
  *made = static_cast<bool>(file);
  if (!file) return error;
  encode_in_pieces(undo, [&](const std::string& piece) {
    if (error != 0) return;
    errno = 0;
    if (fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
      error = errno != 0 ? errno : EIO;
    }
  });
  if (error == 0) error = sync_file(file.get());
  int close_error = file.close().error;
  return error != 0 ? error : close_error;
}

}  // namespace

uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc) {
  static const CrcTable table;
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) {
    crc = table.entry[(crc ^ data[i]) & 0xff] ^ (crc >> 8);
  }
  return ~crc;
}

uint32_t record_rest_checksum(const unsigned char* record) {
  uint32_t crc = crc32(record, ID_OFFSET);
  return crc32(record + ID_OFFSET + ID_LENGTH,
               INDIV_RECORD_SIZE - ID_OFFSET - ID_LENGTH, crc);
}

std::string encode_undo_file(const UndoFile& undo) {
  std::string out;
  encode_in_pieces(undo, [&out](const std::string& piece) { out += piece; });
  return out;
}

const char* decode_undo_file(const unsigned char* data, size_t size,
                             UndoFile* undo) {
  if (size > UNDO_FILE_LIMIT) return "it is far too long for an undo file";
  if (size < UNDO_HEADER_SIZE + UNDO_TRAILER_SIZE ||
      memcmp(data + UNDO_MAGIC_OFFSET, UNDO_MAGIC, UNDO_MAGIC_LENGTH) != 0) {
    return "it is not an undo file of these tools";
  }
  size_t body = size - UNDO_TRAILER_SIZE;
  if (crc32(data, body) != decode_u32(data + body)) {
    return "its checksum does not match its contents";
  }
  // Past the checksum only a writer's own fault can show, or a later
  // version of the format.
  if (data[UNDO_VERSION_OFFSET] != UNDO_VERSION) {
    return "it was written by another version of these tools";
  }
  unsigned writer = data[UNDO_WRITER_OFFSET];
  unsigned run_tool = data[UNDO_RUN_TOOL_OFFSET];
  unsigned direction = data[UNDO_DIRECTION_OFFSET];
  if (!is_writer(writer) || !is_run_tool(run_tool) || direction > 1) {
    return "its header names no tool of these";
  }
  uint64_t entry_count = decode_u32(data + UNDO_ENTRY_COUNT_OFFSET);
  unsigned argument_count = decode_u16(data + UNDO_ARGUMENT_COUNT_OFFSET);
  uint64_t arguments_length = decode_u32(data + UNDO_ARGUMENTS_LENGTH_OFFSET);
  if (UNDO_HEADER_SIZE + arguments_length + entry_count * UNDO_ENTRY_SIZE !=
      body) {
    return "its length does not match its header";
  }

  UndoFile parsed;
  parsed.writer = static_cast<UndoTool>(writer);
  parsed.run_tool = static_cast<UndoTool>(run_tool);
  parsed.redoes_run = direction == 1;
  parsed.indiv_length = decode_u64(data + UNDO_INDIV_LENGTH_OFFSET);

  const unsigned char* p = data + UNDO_HEADER_SIZE;
  const unsigned char* end = p + arguments_length;
  while (p < end) {
    const void* zero = memchr(p, 0, static_cast<size_t>(end - p));
    if (zero == nullptr) break;
    const unsigned char* z = static_cast<const unsigned char*>(zero);
    parsed.run_arguments.emplace_back(reinterpret_cast<const char*>(p),
                                      static_cast<size_t>(z - p));
    p = z + 1;
  }
  if (p != end || parsed.run_arguments.size() != argument_count) {
    return "its arguments do not match its header";
  }

  parsed.entries.resize(static_cast<size_t>(entry_count));
  unsigned previous_rin = 0;
  for (UndoEntry& e : parsed.entries) {
    e.rin = decode_u16(p + UNDO_ENTRY_RIN_OFFSET);
    memcpy(e.old_id, p + UNDO_ENTRY_OLD_OFFSET, ID_LENGTH);
    memcpy(e.new_id, p + UNDO_ENTRY_NEW_OFFSET, ID_LENGTH);
    e.rest_checksum = decode_u32(p + UNDO_ENTRY_CHECKSUM_OFFSET);
    // RIN 0 is the header, which no run writes.
    if (e.rin <= previous_rin) return "its RINs are not in ascending order";
    previous_rin = e.rin;
    p += UNDO_ENTRY_SIZE;
  }
  *undo = std::move(parsed);
  return nullptr;
}

UndoReadResult read_undo_file(UndoFile* undo, FILE* err) {
  // Never waiting: a pipe or a device under the name is refused.
  ScopedFile file;
  SystemResult opened = open_regular_file(UNDO_FILE_NAME, "rb", &file);
  if (opened.failed()) {
    if (opened.step == STEP_OPEN && opened.error == ENOENT) return UNDO_MISSING;
    print_open_failure(opened, UNDO_FILE_NAME, MSG_OPEN, err);
    return UNDO_UNREADABLE;
  }
  std::string bytes;
  int error = 0;
  bool whole = read_all(file.get(), &bytes, &error);
  // Only read; a failed close loses nothing.
  file.close();
  if (!whole) {
    fprintf(err, MSG_READ, error, UNDO_FILE_NAME);
    return UNDO_UNREADABLE;
  }
  const char* damage = decode_undo_file(
      reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), undo);
  if (damage != nullptr) {
    fprintf(err, MSG_UNDO_DAMAGED, UNDO_FILE_NAME, damage);
    return UNDO_UNREADABLE;
  }
  return UNDO_READ;
}

bool prepare_undo_file(const UndoFile& undo, FILE* err) {
  bool made = false;
  int error = write_temporary(undo, &made);
  if (error == 0) return true;
  if (made) abandon_undo_file();
  fprintf(err, MSG_WRITE, error, UNDO_FILE_NAME);
  return false;
}

void abandon_undo_file() { remove(UNDO_TEMP_NAME); }

bool commit_undo_file(FILE* err) {
  int error = replace_file(UNDO_TEMP_NAME, UNDO_FILE_NAME);
  if (error != 0) {
    abandon_undo_file();
  } else {
    // Renamed already: the file stands, and only its durability is in
    // doubt, which the failure reports.
    error = sync_directory(".");
  }
  if (error == 0) return true;
  fprintf(err, MSG_WRITE, error, UNDO_FILE_NAME);
  return false;
}

bool save_undo_file(const UndoFile& undo, FILE* err) {
  return prepare_undo_file(undo, err) && commit_undo_file(err);
}

}  // namespace kin
