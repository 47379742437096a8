#include "kinundo/kinundo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "familydb/id_changes.h"
#include "familydb/messages.h"
#include "familydb/open_database.h"
#include "familydb/undo_file.h"
#include "familydb/undo_journal.h"
#include "frontend/command_line.h"
#include "frontend/process.h"
#include "platform/file_name.h"
#include "platform/scoped_file.h"
#include "platform/stop_signals.h"

namespace kin {
namespace {

// Each takes the word of the direction: "undo" or "redo".
const char MSG_NO_UNDO_FILE[] = "Nothing to %s: there is no %s.";
// Each takes the run's command line.
const char MSG_UNDID[] = "Undid %s: restored the IDs of %u individuals.\n";
const char MSG_REDID[] = "Redid %s: wrote the IDs of %u individuals again.\n";
const char MSG_ALREADY_UNDONE[] =
    "Nothing to undo: the IDs are already as they were before %s.\n";
const char MSG_ALREADY_REDONE[] =
    "Nothing to redo: the IDs are already those of %s.\n";
// The same with --keep-edited, where IDs were kept: then the number of
// them follows the command line.
const char MSG_UNDID_KEEPING[] =
    "Undid %s: restored the IDs of %u individuals, kept %u edited since.\n";
const char MSG_REDID_KEEPING[] =
    "Redid %s: wrote the IDs of %u individuals again, kept %u edited "
    "since.\n";
const char MSG_ALREADY_UNDONE_KEEPING[] =
    "Nothing to undo: the IDs are already as they were before %s, but for %u "
    "edited since.\n";
const char MSG_ALREADY_REDONE_KEEPING[] =
    "Nothing to redo: the IDs are already those of %s, but for %u edited "
    "since.\n";
const char MSG_NO_MEMORY_CHECK[] =
    "Not enough memory to check the IDs of \"%s\"!";
// Each begins with the database file's name and the undo file's.
const char MSG_SHORTER[] =
    "\"%s\" has changed since \"%s\" was written: it holds %lld bytes, "
    "fewer than the %llu it had!";
const char MSG_RECORD_CHANGED[] =
    "\"%s\" has changed since \"%s\" was written: RIN %u differs outside "
    "its ID field!";
const char MSG_ID_CHANGED[] =
    "\"%s\" has changed since \"%s\" was written: the ID of RIN %u is "
    "neither the one before the run nor the one after it!";
// What ends MSG_ID_CHANGED: the way on, in the direction asked for.
const char MSG_KEEP_EDITED_HINT[] =
    " kinundo --keep-edited puts back the others and keeps it.";
const char MSG_KEEP_EDITED_HINT_REDO[] =
    " kinundo --redo --keep-edited puts back the others and keeps it.";

const char REDO_SWITCH[] = "--redo";
const char KEEP_EDITED_SWITCH[] = "--keep-edited";

// kinundo's words wherever a step has no memory: each is part of checking
// the IDs against the undo file.
void print_no_memory_to_check(const char* name, FILE* err) {
  fprintf(err, MSG_NO_MEMORY_CHECK, name);
}

// Whether the name holds nothing at all. Anything else, a name that cannot
// be looked at included, is for the checks under the lock to judge.
bool absent(const char* name) {
  NameKind kind = ENTRY_ABSENT;
  return !look_at_name(name, &kind).failed() && kind == ENTRY_ABSENT;
}

}  // namespace

const char KINUNDO_USAGE_TEXT[] =
    "KINUNDO - undo the last run of kinmark or kinclear in a VELDRA "
    "database.\n"
    "Usage: kinundo [--redo] [--keep-edited]\n"
    "       Restores the IDs that the last run of kinmark or kinclear in the\n"
    "       current directory changed, as KINUNDO.DAT lists them.  Running it\n"
    "       again changes nothing more.\n"
    "       --redo        = Write that run's IDs again instead.\n"
    "       --keep-edited = Keep each ID edited since the run; restore the "
    "others.\n"
    "       --help        = Show this text.\n"
    "       --version     = Show the version.\n"
    "Manual: man kinundo, or man\\kinundo.txt in the Windows zip.";

bool check_undo(FILE* file, long long length, const UndoFile& undo,
                const UndoRequest& request, UndoPlan* plan, FILE* err) {
  if (length < 0 ||
      static_cast<unsigned long long>(length) < undo.indiv_length) {
    fprintf(err, MSG_SHORTER, INDIV_NAME, UNDO_FILE_NAME, length,
            static_cast<unsigned long long>(undo.indiv_length));
    return false;
  }
  std::vector<unsigned char> block;
  unsigned block_first = 0, block_records = 0;
  for (const UndoEntry& e : undo.entries) {
    // The file is as long as when the run wrote it, so a record beyond its
    // end can only be listed by an undo file of another database.
    if (id_field_end(e.rin) > length) {
      fprintf(err, MSG_RECORD_CHANGED, INDIV_NAME, UNDO_FILE_NAME,
              unsigned{e.rin});
      return false;
    }
    if (e.rin >= block_first + block_records) {
      // The records from this one on that the file holds, read as the
      // writing run read them.
      long long last =
          (length - static_cast<long long>(ID_OFFSET + ID_LENGTH)) /
          static_cast<long long>(INDIV_RECORD_SIZE);
      unsigned whole = static_cast<unsigned>(
          std::min<long long>(last - e.rin + 1, RECORD_BLOCK));
      block.resize(whole * INDIV_RECORD_SIZE);
      SystemResult read = read_record_block(file, e.rin, whole, block.data());
      if (read.failed()) {
        fprintf(err, MSG_READ, read.error, INDIV_NAME);
        return false;
      }
      block_first = e.rin;
      block_records = whole;
    }
    const unsigned char* record =
        &block[(e.rin - block_first) * INDIV_RECORD_SIZE];
    if (record_rest_checksum(record) != e.rest_checksum) {
      fprintf(err, MSG_RECORD_CHANGED, INDIV_NAME, UNDO_FILE_NAME,
              unsigned{e.rin});
      return false;
    }
    const unsigned char* field = record + ID_OFFSET;
    const bool edited = field_state(field, e) == FIELD_OTHER;
    if (edited && !request.keep_edited) {
      fprintf(err, MSG_ID_CHANGED, INDIV_NAME, UNDO_FILE_NAME, unsigned{e.rin});
      fputs(request.redo ? MSG_KEEP_EDITED_HINT_REDO : MSG_KEEP_EDITED_HINT,
            err);
      return false;
    }
    const unsigned char* target = request.redo ? e.new_id : e.old_id;
    if (memcmp(field, target, ID_LENGTH) == 0) continue;
    UndoEntry change = e;
    memcpy(change.old_id, field, ID_LENGTH);
    memcpy(change.new_id, target, ID_LENGTH);
    (edited ? plan->kept : plan->to_write).push_back(change);
  }
  return true;
}

namespace {

// The switches of a run into *request, each at most once and in any order.
// False for anything else, which the usage text answers.
bool parse_switches(int argc, const char* const* argv, UndoRequest* request) {
  for (int i = 1; i < argc; ++i) {
    bool* given = strcmp(argv[i], REDO_SWITCH) == 0 ? &request->redo
                  : strcmp(argv[i], KEEP_EDITED_SWITCH) == 0
                      ? &request->keep_edited
                      : nullptr;
    if (given == nullptr || *given) return false;
    *given = true;
  }
  return true;
}

// The ID that a kept field holds, as its line shows it: the text up to the
// zero byte, as the genealogy application shows it, or "(empty)". Where
// that text reads as the ID before the run or as the run's, the bytes
// after it are what was edited, and the field is shown to its last
// non-zero byte.
std::string kept_id_text(const UndoEntry& kept, const UndoEntry& listed) {
  const std::string shown =
      field_text_apart(kept.old_id, listed.old_id, listed.new_id);
  return shown.empty() ? "(empty)" : printable_text(shown);
}

// kept_id_text of each of plan.kept, made before any write so that no
// allocation can fail once the IDs are written.
std::vector<std::string> kept_id_texts(const UndoFile& undo,
                                       const UndoPlan& plan) {
  std::vector<std::string> texts;
  texts.reserve(plan.kept.size());
  size_t listed = 0;
  for (const UndoEntry& kept : plan.kept) {
    // Both lists are in ascending RIN order.
    while (undo.entries[listed].rin != kept.rin) ++listed;
    texts.push_back(kept_id_text(kept, undo.entries[listed]));
  }
  return texts;
}

// The lines of a run that did its work: each ID kept, then the outcome.
void print_outcome(const UndoRequest& request, const UndoPlan& plan,
                   const std::vector<std::string>& kept_texts,
                   const std::string& run) {
  for (size_t i = 0; i < plan.kept.size(); ++i) {
    printf("kept RIN %u: %s, edited since the run\n",
           unsigned{plan.kept[i].rin}, kept_texts[i].c_str());
  }
  const unsigned n = static_cast<unsigned>(plan.to_write.size());
  const unsigned m = static_cast<unsigned>(plan.kept.size());
  if (m > 0 && n == 0) {
    printf(
        request.redo ? MSG_ALREADY_REDONE_KEEPING : MSG_ALREADY_UNDONE_KEEPING,
        run.c_str(), m);
  } else if (m > 0) {
    printf(request.redo ? MSG_REDID_KEEPING : MSG_UNDID_KEEPING, run.c_str(), n,
           m);
  } else if (n == 0) {
    printf(request.redo ? MSG_ALREADY_REDONE : MSG_ALREADY_UNDONE, run.c_str());
  } else {
    printf(request.redo ? MSG_REDID : MSG_UNDID, run.c_str(), n);
  }
}

int run_kinundo(int argc, const char* const* argv) {
  UndoRequest request;
  if (!parse_switches(argc, argv, &request)) {
    return answer_bare_command_line(argc, argv, "kinundo", KINUNDO_USAGE_TEXT);
  }
  const char* direction = request.redo ? "redo" : "undo";

  // Without an undo file, and without the record of a run under way that
  // may put one back, there is nothing to do, whatever state INDIV2.DAT is
  // in; the files are read only under the lock, below.
  if (absent(UNDO_FILE_NAME) && absent(UNDO_EARLIER_NAME)) {
    fprintf(stderr, MSG_NO_UNDO_FILE, direction, UNDO_FILE_NAME);
    return 1;
  }
  // Locked until the close, as the writing tools lock it, so that no run of
  // them comes between the check and the writes, nor replaces the undo file
  // meanwhile.
  DatabaseOpen how;
  how.mode = "r+b";
  how.lock = EXCLUSIVE_LOCK;
  how.no_memory = print_no_memory_to_check;
  ScopedFile file(open_database(INDIV_NAME, how));
  if (!file) return 1;
  // A run that was stopped is completed first: then KINUNDO.DAT records the
  // run whose IDs the file holds, or part of them. Where it was stopped
  // part of the way, KINUNDO.OLD keeps kinmark and kinclear from burying
  // its half-written fields until this run's IDs are on disk.
  bool interrupted = false;
  if (!recover_interrupted_run(file.get(), RECOVERY_BY_KINUNDO,
                               print_undo_no_memory, &interrupted)) {
    return 1;
  }
  UndoFile undo;
  UndoReadResult read = read_undo_file(&undo, stderr);
  if (read != UNDO_READ) {
    if (read == UNDO_MISSING) {
      fprintf(stderr, MSG_NO_UNDO_FILE, direction, UNDO_FILE_NAME);
    }
    return 1;
  }
  long long length = 0;
  SystemResult measured = file_length(file.get(), &length);
  if (measured.failed()) {
    fprintf(stderr, MSG_READ, measured.error, INDIV_NAME);
    return 1;
  }
  UndoPlan plan;
  std::vector<std::string> kept_texts;
  std::string run;
  try {
    if (!check_undo(file.get(), length, undo, request, &plan)) return 1;
    kept_texts = kept_id_texts(undo, plan);
    run = run_command_line(undo);
  } catch (const std::bad_alloc&) {
    print_no_memory_to_check(INDIV_NAME, stderr);
    return 1;
  }
  // The fields are written under the lock and with the stop signals held,
  // and put back to what they held now when a write fails. Synced even when
  // nothing is written: a kinundo stopped after its writes may have left
  // them unsynced.
  if (!hold_signals_for_store(stderr)) return 1;
  IdWriteReport report;
  SystemResult written = write_id_changes(file.get(), plan.to_write, &report);
  // Each message is written before the hold ends, which may end the
  // process.
  if (written.failed()) {
    report_id_write_failure(written, report, nullptr, stderr);
    release_stop_signals();
    return 1;
  }
  if (!plan.to_write.empty() && written_file_replaced(file.get())) {
    print_replaced_while_written(stderr);
    release_stop_signals();
    return 1;
  }
  // A removal that fails, or a stop before it, leaves a KINUNDO.OLD that
  // the next recovery judges from the fields now written.
  if (interrupted) forget_earlier_undo_file();
  release_stop_signals();
  print_outcome(request, plan, kept_texts, run);
  return 0;
}

}  // namespace

int kinundo_main(int argc, const char* const* argv) {
  return run_with_memory_message(run_kinundo, argc, argv,
                                 print_no_memory_to_check);
}

}  // namespace kin
