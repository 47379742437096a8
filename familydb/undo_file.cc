#include "familydb/undo_file.h"

#include <zlib.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

#include "familydb/coding.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_file_for_testing.h"
#include "platform/file_name.h"
#include "platform/file_read.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

// Far more than the largest file a run can write (65,535 entries and a
// command line), so that a stray huge file is refused before it is read.
constexpr size_t UNDO_FILE_LIMIT = 64u << 20;

// A line of the console that a message names a run in.
constexpr size_t SCREEN_LINE = 80;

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

}  // namespace

void print_undo_no_memory(const char* name, FILE* err) {
  fprintf(err, "Not enough memory to read \"%s\"!", name);
}

uint32_t crc32(const unsigned char* data, size_t size, uint32_t crc) {
  // zlib's, of the same polynomial, takes at most an unsigned int at a time.
  uLong c = crc;
  while (size > 0) {
    const uInt n = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
    c = ::crc32(c, data, n);
    data += n;
    size -= n;
  }
  return static_cast<uint32_t>(c);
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

SystemResult write_undo_file(FILE* file, const UndoFile& undo) {
  int error = 0;
  try {
    encode_in_pieces(undo, UNDO_VERSION, false, [&](const std::string& piece) {
      if (error != 0) return;
      errno = 0;
      if (fwrite(piece.data(), 1, piece.size(), file) != piece.size()) {
        error = errno != 0 ? errno : EIO;
      }
    });
  } catch (const std::bad_alloc&) {
    return system_failure(STEP_MEMORY, ENOMEM);
  }
  if (error != 0) return system_failure(STEP_WRITE, error);
  return system_ok();
}

std::string encode_undo_file_version1(const UndoFile& undo, bool reversed) {
  std::string out;
  encode_in_pieces(undo, 1, reversed,
                   [&out](const std::string& piece) { out += piece; });
  return out;
}

const char UNDO_UNKNOWN_VERSION[] =
    "it is of a version these tools do not know";

std::string printable_text(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    if (c == '\\') {
      shown += "\\\\";
    } else if (c >= 0x20 && c < 0x7f) {
      shown += static_cast<char>(c);
    } else {
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02x", c);
      shown += escape;
    }
  }
  return shown;
}

std::string run_command_line(const UndoFile& undo) {
  const std::vector<std::string>& args = undo.run_arguments;
  const std::string name =
      undo.run_tool == TOOL_KINCLEAR ? "kinclear" : "kinmark";
  // Escaped one at a time, and only as far as a line reaches, so that a run
  // of 65,536 switches costs no more than one of a few.
  std::string whole = name;
  size_t i = 0;
  while (i < args.size() && whole.size() <= SCREEN_LINE) {
    whole += " " + printable_text(args[i++]);
  }
  if (whole.size() <= SCREEN_LINE) return whole;
  auto left_out = [&args](size_t shown) {
    return " ... (" + std::to_string(args.size() - shown) + " more switches)";
  };
  // As many switches as fit with the count of those left out; the whole
  // line does not fit, so the loop ends before the last.
  std::string cut = name;
  size_t shown = 0;
  for (;;) {
    const std::string next = " " + printable_text(args[shown]);
    if (cut.size() + next.size() + left_out(shown + 1).size() > SCREEN_LINE) {
      return cut + left_out(shown);
    }
    cut += next;
    ++shown;
  }
}

std::string field_text_apart(const unsigned char* field, const unsigned char* a,
                             const unsigned char* b) {
  auto text = [](const unsigned char* f) {
    return std::string(reinterpret_cast<const char*>(f), id_length(f));
  };
  std::string shown = text(field);
  if (shown != text(a) && (b == nullptr || shown != text(b))) return shown;
  size_t n = ID_LENGTH;
  while (n > 0 && field[n - 1] == 0) --n;
  return std::string(reinterpret_cast<const char*>(field), n);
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

UndoReadResult read_undo_bytes(const char* name, std::string* bytes, FILE* err,
                               NoMemoryMessage no_memory) {
  // Never waiting: a pipe or a device under the name is refused, and so is
  // a link, which may lead anywhere.
  NameKind kind = ENTRY_ABSENT;
  SystemResult looked = look_at_name(name, &kind);
  if (looked.failed()) {
    fprintf(err, MSG_OPEN, looked.error, name);
    return UNDO_UNREADABLE;
  }
  if (kind == ENTRY_ABSENT) return UNDO_MISSING;
  ScopedFile file;
  SystemResult opened = kind == ENTRY_REGULAR
                            ? open_regular_file(name, "rb", &file)
                            : system_failure(STEP_FILE_TYPE, 0);
  if (opened.failed()) {
    if (opened.step == STEP_OPEN && opened.error == ENOENT) return UNDO_MISSING;
    DatabaseOpen words;
    words.err = err;
    words.no_memory = no_memory;
    print_open_failure(opened, name, words);
    return UNDO_UNREADABLE;
  }
  try {
    bytes->clear();
    int error = 0;
    bool whole = read_all(file.get(), bytes, &error);
    // Only read; a failed close loses nothing.
    file.close();
    if (!whole) {
      fprintf(err, MSG_READ, error, name);
      return UNDO_UNREADABLE;
    }
  } catch (const std::bad_alloc&) {
    no_memory(name, err);
    return UNDO_UNREADABLE;
  }
  return UNDO_READ;
}

bool decode_read_undo_file(const char* name, const std::string& bytes,
                           UndoFile* undo, FILE* err) {
  const unsigned char* data =
      reinterpret_cast<const unsigned char*>(bytes.data());
  const char* damage = decode_undo_file(data, bytes.size(), undo);
  if (damage == UNDO_UNKNOWN_VERSION) {
    fprintf(err, "\"%s\" is of version %u, which these tools cannot read!",
            name, unsigned{data[UNDO_VERSION_OFFSET]});
    return false;
  }
  if (damage != nullptr) {
    fprintf(err, "\"%s\" is damaged: %s!", name, damage);
    return false;
  }
  return true;
}

UndoReadResult read_undo_file(UndoFile* undo, FILE* err,
                              NoMemoryMessage no_memory, const char* name) {
  std::string bytes;
  UndoReadResult read = read_undo_bytes(name, &bytes, err, no_memory);
  if (read != UNDO_READ) return read;
  try {
    if (!decode_read_undo_file(name, bytes, undo, err)) return UNDO_UNREADABLE;
  } catch (const std::bad_alloc&) {
    no_memory(name, err);
    return UNDO_UNREADABLE;
  }
  return UNDO_READ;
}

}  // namespace kin
