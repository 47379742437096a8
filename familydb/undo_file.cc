#include "familydb/undo_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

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
const char MSG_UNDO_VERSION[] =
    "\"%s\" is of version %u, which these tools cannot read!";
// For a caller that names no step of its own.
const char MSG_UNDO_NO_MEMORY[] = "Not enough memory to read \"%s\"!";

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

// `version` is UNDO_VERSION, or 1 for the files of kinundo 1.0.0, which
// held each entry the other way round when `reversed`.
template <typename Sink>
void encode_in_pieces(const UndoFile& undo, unsigned version, bool reversed,
                      Sink sink) {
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
  append_u8(&out, version);
  append_u8(&out, undo.writer);
  append_u8(&out, undo.run_tool);
  append_u8(&out, reversed ? 1 : 0);
  append_u64(&out, undo.indiv_length);
  append_u32(&out, static_cast<uint32_t>(undo.entries.size()));
  if (version == 1) {
    append_u16(&out, static_cast<unsigned>(undo.run_arguments.size()));
  } else {
    append_u32(&out, static_cast<uint32_t>(undo.run_arguments.size()));
  }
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
    append_bytes(&out, reversed ? e.new_id : e.old_id, ID_LENGTH);
    append_bytes(&out, reversed ? e.old_id : e.new_id, ID_LENGTH);
    append_u32(&out, e.rest_checksum);
    if (out.size() >= UNDO_PIECE_SIZE) hand_over();
  }
  hand_over();
  append_u32(&out, crc);
  sink(out);
}

// Writes the whole file under the temporary name and syncs it. *made tells
// whether the temporary file was made, and so is to be removed on failure.
// An allocation that fails is STEP_MEMORY.
SystemResult write_temporary(const UndoFile& undo, bool* made) {
  ScopedFile file;
  SystemResult created = create_new_file(UNDO_TEMP_NAME, &file);
  *made = static_cast<bool>(file);
  if (created.failed()) return created;
  int error = 0;
  try {
    encode_in_pieces(undo, UNDO_VERSION, false, [&](const std::string& piece) {
      if (error != 0) return;
      errno = 0;
      if (fwrite(piece.data(), 1, piece.size(), file.get()) != piece.size()) {
        error = errno != 0 ? errno : EIO;
      }
    });
  } catch (const std::bad_alloc&) {
    return system_failure(STEP_MEMORY, ENOMEM);
  }
  if (error != 0) return system_failure(STEP_WRITE, error);
  SystemResult synced = sync_file(file.get());
  if (synced.failed()) return synced;
  return file.close();
}

// The undo file's own message for a failed step of putting it in place.
void report_undo_write(const SystemResult& failure, FILE* err) {
  fprintf(err, MSG_WRITE, failure.error, UNDO_FILE_NAME);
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
  encode_in_pieces(undo, UNDO_VERSION, false,
                   [&out](const std::string& piece) { out += piece; });
  return out;
}

std::string encode_undo_file_version1(const UndoFile& undo, bool reversed) {
  std::string out;
  encode_in_pieces(undo, 1, reversed,
                   [&out](const std::string& piece) { out += piece; });
  return out;
}

const char UNDO_UNKNOWN_VERSION[] =
    "it is of a version these tools do not know";

std::string run_command_line(const UndoFile& undo) {
  std::string text = undo.run_tool == TOOL_KINCLEAR ? "kinclear" : "kinmark";
  for (const std::string& arg : undo.run_arguments) {
    text += ' ';
    text += arg;
  }
  return text;
}

FieldState field_state(const unsigned char* field, const UndoEntry& entry) {
  if (memcmp(field, entry.old_id, ID_LENGTH) == 0) return FIELD_BEFORE;
  if (memcmp(field, entry.new_id, ID_LENGTH) == 0) return FIELD_AFTER;
  // A cut at byte k: the first k bytes of one value, the rest of the other.
  for (size_t k = 1; k < ID_LENGTH; ++k) {
    for (const unsigned char* first : {entry.old_id, entry.new_id}) {
      const unsigned char* rest =
          first == entry.old_id ? entry.new_id : entry.old_id;
      if (memcmp(field, first, k) == 0 &&
          memcmp(field + k, rest + k, ID_LENGTH - k) == 0) {
        return FIELD_TORN;
      }
    }
  }
  return FIELD_OTHER;
}

namespace {

// The arguments from `p` to `end`, each ended by a zero byte, into
// *arguments; false when the last one has no zero byte.
bool decode_arguments(const unsigned char* p, const unsigned char* end,
                      std::vector<std::string>* arguments) {
  while (p < end) {
    const void* zero = memchr(p, 0, static_cast<size_t>(end - p));
    if (zero == nullptr) return false;
    const unsigned char* z = static_cast<const unsigned char*>(zero);
    arguments->emplace_back(reinterpret_cast<const char*>(p),
                            static_cast<size_t>(z - p));
    p = z + 1;
  }
  return true;
}

}  // namespace

const char* decode_undo_file(const unsigned char* data, size_t size,
                             UndoFile* undo) {
  if (size > UNDO_FILE_LIMIT) return "it is far too long for an undo file";
  if (size < UNDO_V1_HEADER_SIZE + UNDO_TRAILER_SIZE ||
      memcmp(data + UNDO_MAGIC_OFFSET, UNDO_MAGIC, UNDO_MAGIC_LENGTH) != 0) {
    return "it is not an undo file of these tools";
  }
  size_t body = size - UNDO_TRAILER_SIZE;
  if (crc32(data, body) != decode_u32(data + body)) {
    return "its checksum does not match its contents";
  }
  // Past the checksum only a writer's own fault can show, or another
  // version of the format.
  unsigned version = data[UNDO_VERSION_OFFSET];
  if (version != 1 && version != UNDO_VERSION) return UNDO_UNKNOWN_VERSION;
  size_t header_size = version == 1 ? UNDO_V1_HEADER_SIZE : UNDO_HEADER_SIZE;
  if (size < header_size + UNDO_TRAILER_SIZE) {
    return "its length does not match its header";
  }
  unsigned writer = data[UNDO_WRITER_OFFSET];
  unsigned run_tool = data[UNDO_RUN_TOOL_OFFSET];
  unsigned direction = data[UNDO_DIRECTION_OFFSET];
  // Only kinundo 1.0.0 wrote reversed files.
  if (!is_writer(writer) || !is_run_tool(run_tool) ||
      direction > (version == 1 ? 1u : 0u)) {
    return "its header names no tool of these";
  }
  uint64_t entry_count = decode_u32(data + UNDO_ENTRY_COUNT_OFFSET);
  uint64_t argument_count = version == 1
                                ? decode_u16(data + UNDO_ARGUMENT_COUNT_OFFSET)
                                : decode_u32(data + UNDO_ARGUMENT_COUNT_OFFSET);
  uint64_t arguments_length =
      decode_u32(data + (version == 1 ? UNDO_V1_ARGUMENTS_LENGTH_OFFSET
                                      : UNDO_ARGUMENTS_LENGTH_OFFSET));
  if (header_size + arguments_length + entry_count * UNDO_ENTRY_SIZE != body) {
    return "its length does not match its header";
  }

  UndoFile parsed;
  parsed.writer = static_cast<UndoTool>(writer);
  parsed.run_tool = static_cast<UndoTool>(run_tool);
  parsed.indiv_length = decode_u64(data + UNDO_INDIV_LENGTH_OFFSET);
  const bool reversed = direction == 1;

  const unsigned char* p = data + header_size;
  const unsigned char* end = p + arguments_length;
  if (!decode_arguments(p, end, &parsed.run_arguments) ||
      parsed.run_arguments.size() != argument_count) {
    return "its arguments do not match its header";
  }
  p = end;

  parsed.entries.resize(static_cast<size_t>(entry_count));
  unsigned previous_rin = 0;
  for (UndoEntry& e : parsed.entries) {
    e.rin = decode_u16(p + UNDO_ENTRY_RIN_OFFSET);
    memcpy(reversed ? e.new_id : e.old_id, p + UNDO_ENTRY_OLD_OFFSET,
           ID_LENGTH);
    memcpy(reversed ? e.old_id : e.new_id, p + UNDO_ENTRY_NEW_OFFSET,
           ID_LENGTH);
    e.rest_checksum = decode_u32(p + UNDO_ENTRY_CHECKSUM_OFFSET);
    // RIN 0 is the header, which no run writes.
    if (e.rin <= previous_rin) return "its RINs are not in ascending order";
    previous_rin = e.rin;
    p += UNDO_ENTRY_SIZE;
  }
  *undo = std::move(parsed);
  return nullptr;
}

UndoReadResult read_undo_file(UndoFile* undo, FILE* err,
                              const char* no_memory) {
  // Never waiting: a pipe or a device under the name is refused.
  ScopedFile file;
  SystemResult opened = open_regular_file(UNDO_FILE_NAME, "rb", &file);
  const char* memory_message =
      no_memory != nullptr ? no_memory : MSG_UNDO_NO_MEMORY;
  if (opened.failed()) {
    if (opened.step == STEP_OPEN && opened.error == ENOENT) return UNDO_MISSING;
    if (opened.step == STEP_OPEN && opened.error == ENOMEM) {
      fprintf(err, memory_message, UNDO_FILE_NAME);
    } else {
      DatabaseOpen words;
      words.err = err;
      print_open_failure(opened, UNDO_FILE_NAME, words);
    }
    return UNDO_UNREADABLE;
  }
  try {
    std::string bytes;
    int error = 0;
    bool whole = read_all(file.get(), &bytes, &error);
    // Only read; a failed close loses nothing.
    file.close();
    if (!whole) {
      fprintf(err, MSG_READ, error, UNDO_FILE_NAME);
      return UNDO_UNREADABLE;
    }
    const unsigned char* data =
        reinterpret_cast<const unsigned char*>(bytes.data());
    const char* damage = decode_undo_file(data, bytes.size(), undo);
    if (damage == UNDO_UNKNOWN_VERSION) {
      fprintf(err, MSG_UNDO_VERSION, UNDO_FILE_NAME,
              unsigned{data[UNDO_VERSION_OFFSET]});
      return UNDO_UNREADABLE;
    }
    if (damage != nullptr) {
      fprintf(err, MSG_UNDO_DAMAGED, UNDO_FILE_NAME, damage);
      return UNDO_UNREADABLE;
    }
  } catch (const std::bad_alloc&) {
    fprintf(err, memory_message, UNDO_FILE_NAME);
    return UNDO_UNREADABLE;
  }
  return UNDO_READ;
}

bool prepare_undo_file(const UndoFile& undo, const char* no_memory, FILE* err) {
  bool made = false;
  SystemResult written = write_temporary(undo, &made);
  if (!written.failed()) return true;
  if (made) abandon_undo_file();
  if (written.step == STEP_MEMORY) {
    fprintf(err, no_memory, INDIV_NAME);
  } else {
    report_undo_write(written, err);
  }
  return false;
}

void abandon_undo_file() { remove_file(UNDO_TEMP_NAME); }

bool commit_undo_file(EarlierUndoFile* earlier, FILE* err) {
  earlier->exists = false;
  // A name left by a run that was stopped before it could forget it.
  remove_file(UNDO_EARLIER_NAME);
  // A second name keeps KINUNDO.DAT in place at every moment; where the
  // file system has none, a rename keeps it aside all the same, leaving a
  // moment without an undo file before any ID is written.
  bool moved = false;
  SystemResult kept = link_file(UNDO_FILE_NAME, UNDO_EARLIER_NAME);
  if (kept.failed() && kept.error != ENOENT) {
    kept = replace_file(UNDO_FILE_NAME, UNDO_EARLIER_NAME);
    moved = !kept.failed();
  }
  if (!kept.failed()) {
    earlier->exists = true;
  } else if (kept.error != ENOENT) {
    abandon_undo_file();
    report_undo_write(kept, err);
    return false;
  }
  SystemResult renamed = replace_file(UNDO_TEMP_NAME, UNDO_FILE_NAME);
  if (renamed.failed()) {
    abandon_undo_file();
    if (moved) {
      replace_file(UNDO_EARLIER_NAME, UNDO_FILE_NAME);
    } else if (earlier->exists) {
      remove_file(UNDO_EARLIER_NAME);
    }
    report_undo_write(renamed, err);
    return false;
  }
  SystemResult synced = sync_directory(".");
  if (synced.failed()) {
    // The new file is in place but not known to stay: the earlier one goes
    // back, since no ID of the run is written.
    put_back_earlier_undo_file(*earlier);
    report_undo_write(synced, err);
    return false;
  }
  return true;
}

bool put_back_earlier_undo_file(const EarlierUndoFile& earlier) {
  SystemResult back = earlier.exists
                          ? replace_file(UNDO_EARLIER_NAME, UNDO_FILE_NAME)
                          : remove_file(UNDO_FILE_NAME);
  if (back.failed()) return false;
  return !sync_directory(".").failed();
}

void forget_earlier_undo_file(const EarlierUndoFile& earlier) {
  // A name left behind costs nothing: the next run removes it first.
  if (earlier.exists) remove_file(UNDO_EARLIER_NAME);
}

bool save_undo_file(const UndoFile& undo, FILE* err) {
  EarlierUndoFile earlier;
  if (!prepare_undo_file(undo, MSG_UNDO_NO_MEMORY, err) ||
      !commit_undo_file(&earlier, err)) {
    return false;
  }
  forget_earlier_undo_file(earlier);
  return true;
}

}  // namespace kin
