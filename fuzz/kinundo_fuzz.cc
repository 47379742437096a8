// The undo file from the fuzzer's bytes, as a KINUNDO.DAT copied in from
// elsewhere could be: decoding it, the checks kinundo makes before it
// writes, and the whole of kinundo, recovery included, on an INDIV2.DAT of
// the fuzzer's bytes too.
//
// Input layout:
//   byte 0     shaping, one bit each:
//                0x01 kinundo --redo
//                0x02 an empty KINUNDO.OLD beside it, as a run with no
//                     earlier undo file leaves while it is under way
//                0x04 a KINUNDO.OLD of its own beside it, an earlier undo
//                     file that lists RIN 1 (0x02 wins)
//                0x08 no KINUNDO.DAT
//                0x10 kinundo --keep-edited
//   bytes 1-2  the length of INDIV2.DAT, little-endian
//   then       INDIV2.DAT, and the rest is KINUNDO.DAT
//
// Invariants: a file that decodes is encoded again to the same bytes; every
// write that the checks let through is to a RIN that the file lists, inside
// INDIV2.DAT, from the field as it is to the direction's ID, and every ID
// that --keep-edited keeps is listed, edited since the run and not written;
// and a whole run exits 0 or 1, changes INDIV2.DAT only in ID fields of
// listed RINs and nothing at all when it fails, with --keep-edited never an
// ID edited since the run, keeps its length, leaves no file open, and
// leaves no KINUNDO.OLD when it succeeds.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "familydb/layout.h"
#include "familydb/undo_file.h"
#include "familydb/undo_file_for_testing.h"
#include "fuzz/fuzz_harness.h"
#include "kinundo/kinundo.h"

namespace {

using kin::ID_LENGTH;
using kin::ID_OFFSET;
using kin::INDIV_RECORD_SIZE;

FILE* nowhere = nullptr;

// An earlier undo file: RIN 1 from "E" to "1".
std::string earlier_undo_file() {
  kin::UndoFile undo;
  kin::UndoEntry e;
  e.rin = 1;
  e.old_id[0] = 'E';
  e.new_id[0] = '1';
  undo.entries.push_back(e);
  return kin::encode_undo_file(undo);
}

bool listed(const kin::UndoFile& undo, size_t rin) {
  for (const kin::UndoEntry& e : undo.entries) {
    if (e.rin == rin) return true;
  }
  return false;
}

// The entries of `undo` decoded from `bytes`, encoded again as they were.
void check_round_trip(const std::string& bytes, const kin::UndoFile& undo) {
  const unsigned version =
      static_cast<unsigned char>(bytes[kin::UNDO_VERSION_OFFSET]);
  const bool reversed = bytes[kin::UNDO_DIRECTION_OFFSET] == 1;
  const std::string again = version == 1
                                ? kin::encode_undo_file_version1(undo, reversed)
                                : kin::encode_undo_file(undo);
  if (again != bytes)
    kinfuzz::fail("kinundo", "decoded file encodes otherwise");
}

// The listed entry of RIN `rin`, which the undo file lists.
const kin::UndoEntry& entry_of(const kin::UndoFile& undo, unsigned rin) {
  for (const kin::UndoEntry& e : undo.entries) {
    if (e.rin == rin) return e;
  }
  kinfuzz::fail("kinundo", "RIN " + std::to_string(rin) + " is not listed");
}

// Whether the field of a listed RIN in `indiv` is neither of its entry's
// IDs nor a mix of them: an ID that --keep-edited keeps.
bool edited_since(const std::string& indiv, const kin::UndoEntry& e) {
  if (kin::id_field_end(e.rin) > static_cast<long long>(indiv.size())) {
    return false;
  }
  const size_t at = static_cast<size_t>(kin::id_field_position(e.rin));
  return kin::field_state(
             reinterpret_cast<const unsigned char*>(indiv.data()) + at, e) ==
         kin::FIELD_OTHER;
}

// kinundo's checks on the decoded file, in process: what they let through.
void check_writes(const std::string& indiv, const kin::UndoFile& undo,
                  const kin::UndoRequest& request) {
  kinfuzz::write_file("CHECK.DAT", indiv);
  FILE* file = fopen("CHECK.DAT", "rb");
  if (file == nullptr) kinfuzz::fail("kinundo", "CHECK.DAT cannot be opened");
  kin::UndoPlan plan;
  const long long length = static_cast<long long>(indiv.size());
  const bool fits =
      kin::check_undo(file, length, undo, request, &plan, nowhere);
  fclose(file);
  // A refusal writes nothing, whatever the lists hold so far.
  if (!fits) return;
  const bool redo = request.redo;
  if (!request.keep_edited && !plan.kept.empty()) {
    kinfuzz::fail("kinundo", "an ID kept without --keep-edited");
  }
  for (const kin::UndoEntry& k : plan.kept) {
    const kin::UndoEntry& e = entry_of(undo, k.rin);
    if (!edited_since(indiv, e)) {
      kinfuzz::fail("kinundo", "RIN " + std::to_string(k.rin) +
                                   " kept, but not edited since the run");
    }
    for (const kin::UndoEntry& w : plan.to_write) {
      if (w.rin == k.rin) kinfuzz::fail("kinundo", "a kept ID is written");
    }
  }
  unsigned previous = 0;
  for (const kin::UndoEntry& w : plan.to_write) {
    if (w.rin <= previous) kinfuzz::fail("kinundo", "writes out of order");
    previous = w.rin;
    if (!listed(undo, w.rin)) {
      kinfuzz::fail("kinundo", "a write to RIN " + std::to_string(w.rin) +
                                   ", which the undo file does not list");
    }
    if (kin::id_field_end(w.rin) > length) {
      kinfuzz::fail("kinundo", "a write beyond the end of INDIV2.DAT");
    }
    const size_t at = static_cast<size_t>(kin::id_field_position(w.rin));
    if (memcmp(w.old_id, indiv.data() + at, ID_LENGTH) != 0) {
      kinfuzz::fail("kinundo", "a write from a field the file does not hold");
    }
    for (const kin::UndoEntry& e : undo.entries) {
      if (e.rin == w.rin &&
          memcmp(w.new_id, redo ? e.new_id : e.old_id, ID_LENGTH) != 0) {
        kinfuzz::fail("kinundo", "a write of another ID than the listed one");
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kinfuzz::enter_scratch_dir();
  nowhere = fopen("/dev/null", "w");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kinfuzz::Input in{data, size};
  const uint8_t flags = in.byte();
  const size_t indiv_size = in.u16();
  const std::string indiv = in.take(indiv_size);
  const std::string bytes = in.rest();
  kin::UndoRequest request;
  request.redo = (flags & 0x01) != 0;
  request.keep_edited = (flags & 0x10) != 0;

  kin::UndoFile undo;
  const bool decoded = kin::decode_undo_file(
                           reinterpret_cast<const unsigned char*>(bytes.data()),
                           bytes.size(), &undo) == nullptr;
  if (decoded) {
    check_round_trip(bytes, undo);
    check_writes(indiv, undo, request);
  }

  // The whole tool.
  kinfuzz::remove_undo_files();
  kinfuzz::write_file("INDIV2.DAT", indiv);
  if ((flags & 0x08) == 0) kinfuzz::write_file("KINUNDO.DAT", bytes);
  kin::UndoFile earlier;
  if (flags & 0x02) {
    kinfuzz::write_file("KINUNDO.OLD", "");
  } else if (flags & 0x04) {
    const std::string old = earlier_undo_file();
    kinfuzz::write_file("KINUNDO.OLD", old);
    kin::decode_undo_file(reinterpret_cast<const unsigned char*>(old.data()),
                          old.size(), &earlier);
  }
  char name[] = "kinundo";
  char redo_switch[] = "--redo";
  char keep_switch[] = "--keep-edited";
  std::vector<char*> argv = {name};
  if (request.redo) argv.push_back(redo_switch);
  if (request.keep_edited) argv.push_back(keep_switch);
  const int argc = static_cast<int>(argv.size());
  argv.push_back(nullptr);
  kinfuzz::start_run();
  const int status = kin::kinundo_main(argc, argv.data());
  fflush(stdout);
  fflush(stderr);
  kinfuzz::check_indiv("kinundo", status, true, indiv, 0xffff);

  std::string after;
  kinfuzz::read_file("INDIV2.DAT", &after);
  for (size_t i = 0; i < indiv.size() && i < after.size(); ++i) {
    if (indiv[i] == after[i]) continue;
    const size_t rin = i / INDIV_RECORD_SIZE;
    const size_t offset = i % INDIV_RECORD_SIZE;
    const bool in_field = offset >= ID_OFFSET && offset < ID_OFFSET + ID_LENGTH;
    const bool own = (flags & 0x08) == 0 && decoded && listed(undo, rin);
    if (!in_field || !(own || listed(earlier, rin))) {
      kinfuzz::fail("kinundo", "INDIV2.DAT byte " + std::to_string(i) +
                                   " changed, which no undo file lists");
    }
    // Unless the earlier undo file came back, KINUNDO.DAT's entries are
    // the ones the edits are measured against.
    if (request.keep_edited && own && !listed(earlier, rin) &&
        edited_since(indiv, entry_of(undo, static_cast<unsigned>(rin)))) {
      kinfuzz::fail("kinundo", "RIN " + std::to_string(rin) +
                                   ", edited since the run, was written");
    }
  }
  std::string left;
  if (status == 0 && kinfuzz::read_file("KINUNDO.OLD", &left)) {
    kinfuzz::fail("kinundo", "exit status 0, but KINUNDO.OLD is left");
  }
  return 0;
}
