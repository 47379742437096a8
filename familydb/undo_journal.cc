#include "familydb/undo_journal.h"

#include <cerrno>
#include <cstdio>
#include <new>
#include <string>

#include "familydb/messages.h"
#include "familydb/undo_file_for_testing.h"
#include "platform/file_name.h"
#include "platform/file_sync.h"
#include "platform/positioned_write.h"
#include "platform/scoped_file.h"

namespace kin {
namespace {

// Every name an undo file stands under, in the order they are looked at.
const char* const UNDO_NAMES[] = {UNDO_FILE_NAME, UNDO_EARLIER_NAME,
                                  UNDO_TEMP_NAME};

void print_not_regular(const char* name, UndoNameWords words, FILE* err) {
  if (words == WRITER_WORDS) {
    fprintf(err, "\"%s\" is not a regular file; nothing was written!", name);
  } else {
    fprintf(err, MSG_NOT_REGULAR, name);
  }
}

// The undo file's own message for a failed step of putting it in place.
void report_undo_write(const SystemResult& failure, FILE* err) {
  fprintf(err, MSG_WRITE, failure.error, UNDO_FILE_NAME);
}

// Writes the whole file under the temporary name and syncs it. *made tells
// whether the temporary file was made, and so is to be removed on failure.
SystemResult write_temporary(const UndoFile& undo, bool* made) {
  ScopedFile file;
  SystemResult created = create_new_file(UNDO_TEMP_NAME, &file);
  *made = static_cast<bool>(file);
  if (created.failed()) return created;
  SystemResult written = write_undo_file(file.get(), undo);
  if (written.failed()) return written;
  SystemResult synced = sync_file(file.get());
  if (synced.failed()) return synced;
  return file.close();
}

// How far KINUNDO.DAT's run got, read field by field from `indiv`. Fails
// with the step of a read that failed.
SystemResult run_written_on_disk(FILE* indiv, const UndoFile& undo,
                                 RunWritten* written) {
  SystemResult failure;
  unsigned char field[ID_LENGTH];
  *written = run_written(undo, [&](size_t i) -> const unsigned char* {
    if (failure.failed()) return nullptr;
    size_t got = 0;
    failure = positioned_read(indiv, field, ID_LENGTH,
                              id_field_position(undo.entries[i].rin), &got);
    return got == ID_LENGTH ? field : nullptr;
  });
  if (failure.failed()) return failure;
  // After positioned reads the stream's position is not known; the caller
  // reads the file through its stream from the start.
  errno = 0;
  if (fseek(indiv, 0, SEEK_SET) != 0) return system_failure(STEP_SEEK, errno);
  return system_ok();
}

// Carries out a judgement. KINUNDO.OLD is removed last wherever KINUNDO.DAT
// goes too, so that a stop in between leaves a state the next recovery
// completes.
SystemResult complete_recovery(const UndoOnDisk& disk,
                               const UndoJudgement& judged) {
  switch (judged.recovery) {
    case RECOVERY_NONE:
      return system_ok();
    case RECOVERY_FORGET:
      return remove_file(UNDO_EARLIER_NAME);
    case RECOVERY_INTERRUPTED:
      return system_ok();  // KINUNDO.OLD stays until kinundo's work is done
    case RECOVERY_PUT_BACK:
      if (disk.earlier == EARLIER_FILE) {
        return replace_file(UNDO_EARLIER_NAME, UNDO_FILE_NAME);
      }
      if (disk.current == UNDO_READ) {
        SystemResult removed = remove_file(UNDO_FILE_NAME);
        if (removed.failed()) return removed;
      }
      return remove_file(UNDO_EARLIER_NAME);
  }
  return system_ok();
}

}  // namespace

bool look_at_undo_files(UndoNameWords words, NoMemoryMessage no_memory,
                        bool read_current, UndoOnDisk* disk, FILE* err) {
  NameKind kinds[3] = {};
  for (size_t i = 0; i < 3; ++i) {
    SystemResult looked = look_at_name(UNDO_NAMES[i], &kinds[i]);
    if (looked.failed()) {
      fprintf(err, MSG_OPEN, looked.error, UNDO_NAMES[i]);
      return false;
    }
    if (kinds[i] == ENTRY_OTHER) {
      print_not_regular(UNDO_NAMES[i], words, err);
      return false;
    }
  }
  *disk = UndoOnDisk();
  disk->temporary = kinds[2] != ENTRY_ABSENT;
  const bool earlier_there = kinds[1] != ENTRY_ABSENT;
  if (!read_current && !earlier_there) return true;
  try {
    std::string current, earlier;
    disk->current = read_undo_bytes(UNDO_FILE_NAME, &current, err, no_memory);
    if (disk->current == UNDO_UNREADABLE) return false;
    UndoReadResult old = UNDO_MISSING;
    if (earlier_there) {
      old = read_undo_bytes(UNDO_EARLIER_NAME, &earlier, err, no_memory);
      if (old == UNDO_UNREADABLE) return false;
    }
    if (old == UNDO_READ) {
      disk->earlier = earlier.empty() ? EARLIER_MARKER
                      : disk->current == UNDO_READ && earlier == current
                          ? EARLIER_SAME
                          : EARLIER_FILE;
    }
    // Where KINUNDO.OLD is the same file, nothing needs KINUNDO.DAT's
    // contents: a damaged one is as good as any for a run that replaces it.
    const bool needed = read_current || (disk->earlier != EARLIER_NONE &&
                                         disk->earlier != EARLIER_SAME);
    if (disk->current == UNDO_READ && needed &&
        !decode_read_undo_file(UNDO_FILE_NAME, current, &disk->undo, err)) {
      disk->current = UNDO_UNREADABLE;
      return false;
    }
  } catch (const std::bad_alloc&) {
    no_memory(UNDO_FILE_NAME, err);
    return false;
  }
  return true;
}

UndoJudgement judge_undo_files(const UndoOnDisk& disk, RunWritten written) {
  const RunRecord current =
      disk.current == UNDO_READ ? RECORD_CURRENT : RECORD_NONE;
  const RunRecord earlier =
      disk.earlier == EARLIER_FILE ? RECORD_EARLIER : RECORD_NONE;
  switch (disk.earlier) {
    case EARLIER_NONE:
      return {RECOVERY_NONE, current};
    case EARLIER_SAME:
      return {RECOVERY_FORGET, current};
    case EARLIER_MARKER:
    case EARLIER_FILE:
      break;
  }
  // A run that renamed the earlier file aside and was stopped before its
  // own took the name wrote nothing.
  if (disk.current != UNDO_READ || written == RUN_NOT_WRITTEN) {
    return {RECOVERY_PUT_BACK, earlier};
  }
  if (written == RUN_WRITTEN) return {RECOVERY_FORGET, current};
  return {RECOVERY_INTERRUPTED, current};
}

bool judge_undo_files_on_disk(FILE* indiv, UndoNameWords words,
                              NoMemoryMessage no_memory, bool read_current,
                              UndoOnDisk* disk, UndoJudgement* judged,
                              FILE* err) {
  if (!look_at_undo_files(words, no_memory, read_current, disk, err)) {
    return false;
  }
  RunWritten written = RUN_NOT_WRITTEN;
  // Only a KINUNDO.OLD of its own makes the fields count.
  if (disk->current == UNDO_READ && disk->earlier != EARLIER_NONE &&
      disk->earlier != EARLIER_SAME) {
    SystemResult read = run_written_on_disk(indiv, disk->undo, &written);
    if (read.failed()) {
      fprintf(err, MSG_READ, read.error, INDIV_NAME);
      return false;
    }
  }
  *judged = judge_undo_files(*disk, written);
  return true;
}

bool recover_interrupted_run(FILE* indiv, RecoveringTool tool,
                             NoMemoryMessage no_memory, bool* interrupted,
                             FILE* err) {
  if (interrupted != nullptr) *interrupted = false;
  UndoOnDisk disk;
  UndoJudgement judged;
  const UndoNameWords words =
      tool == RECOVERY_BY_WRITER ? WRITER_WORDS : READER_WORDS;
  if (!judge_undo_files_on_disk(indiv, words, no_memory, false, &disk, &judged,
                                err)) {
    return false;
  }
  if (judged.recovery == RECOVERY_NONE) return true;
  if (judged.recovery == RECOVERY_INTERRUPTED) {
    if (interrupted != nullptr) *interrupted = true;
    if (tool == RECOVERY_BY_KINUNDO) return true;
    fprintf(err,
            "A run of %s was interrupted: run kinundo to put back what it "
            "wrote, or kinundo --redo to finish it!",
            disk.undo.run_tool == TOOL_KINCLEAR ? "kinclear" : "kinmark");
    return false;
  }
  SystemResult done = complete_recovery(disk, judged);
  if (!done.failed()) done = sync_directory(".");
  if (done.failed()) {
    fprintf(err, "Error #%d trying to put back \"%s\"!", done.error,
            UNDO_EARLIER_NAME);
    return false;
  }
  return true;
}

bool prepare_undo_file(const UndoFile& undo, NoMemoryMessage no_memory,
                       FILE* err) {
  bool made = false;
  SystemResult written = write_temporary(undo, &made);
  if (!written.failed()) return true;
  if (made) abandon_undo_file();
  if (written.step == STEP_MEMORY) {
    no_memory(INDIV_NAME, err);
  } else {
    report_undo_write(written, err);
  }
  return false;
}

void abandon_undo_file() { remove_file(UNDO_TEMP_NAME); }

bool commit_undo_file(EarlierUndoFile* earlier, FILE* err) {
  earlier->committed = false;
  // A second name keeps KINUNDO.DAT in place at every moment. Where the
  // file system has none, a rename keeps it aside all the same, leaving a
  // moment without KINUNDO.DAT, which the next run's recovery fills. A
  // KINUNDO.OLD there already is no run's own, since the recovery takes
  // away every one a run left: it is never replaced.
  earlier->kept = EARLIER_LINKED;
  SystemResult kept = link_file(UNDO_FILE_NAME, UNDO_EARLIER_NAME);
  if (kept.failed() && kept.error != ENOENT && kept.error != EEXIST) {
    earlier->kept = EARLIER_MOVED;
    kept = replace_file(UNDO_FILE_NAME, UNDO_EARLIER_NAME);
  }
  if (kept.failed() && kept.error == ENOENT) {
    // No earlier file: an empty KINUNDO.OLD says so, so that a stop after
    // the rename is not taken for a run that finished.
    earlier->kept = EARLIER_MARKED;
    kept = create_empty_file(UNDO_EARLIER_NAME);
  }
  if (kept.failed()) {
    abandon_undo_file();
    report_undo_write(kept, err);
    return false;
  }
  SystemResult renamed = replace_file(UNDO_TEMP_NAME, UNDO_FILE_NAME);
  if (renamed.failed()) {
    abandon_undo_file();
    UndoPutBack back = put_back_earlier_undo_file(*earlier);
    report_undo_write(renamed, err);
    print_put_back_ending(back, *earlier, false, err);
    return false;
  }
  earlier->committed = true;
  // After the rename, so that the sync makes it stay: only then may a
  // field be written.
  SystemResult synced = sync_directory(".");
  if (synced.failed()) {
    // In place but not known to stay: the earlier file goes back, since no
    // field of the run is written.
    UndoPutBack back = put_back_earlier_undo_file(*earlier);
    report_undo_write(synced, err);
    print_put_back_ending(back, *earlier, false, err);
    return false;
  }
  return true;
}

UndoPutBack put_back_earlier_undo_file(const EarlierUndoFile& earlier) {
  bool back = true;
  if (earlier.kept == EARLIER_MARKED) {
    if (earlier.committed) back = !remove_file(UNDO_FILE_NAME).failed();
    // The marker goes only after the run's file: left alone it says that
    // the run's file is to go. A marker left without a KINUNDO.DAT is
    // removed by the next recovery.
    if (back) remove_file(UNDO_EARLIER_NAME);
  } else if (earlier.kept == EARLIER_LINKED && !earlier.committed) {
    // KINUNDO.DAT was never replaced: only the second name goes, and one
    // left behind is the same file, which the next recovery removes.
    remove_file(UNDO_EARLIER_NAME);
  } else {
    back = !replace_file(UNDO_EARLIER_NAME, UNDO_FILE_NAME).failed();
  }
  if (!back) return UNDO_NOT_PUT_BACK;
  return sync_directory(".").failed() ? UNDO_BACK_UNSYNCED : UNDO_PUT_BACK;
}

void print_as_it_was(FILE* err) {
  fprintf(err, " %s is as it was.", INDIV_NAME);
}

void print_put_back_ending(UndoPutBack back, const EarlierUndoFile& earlier,
                           bool say_as_it_was, FILE* err) {
  const bool had_none = earlier.kept == EARLIER_MARKED;
  switch (back) {
    case UNDO_PUT_BACK:
      if (say_as_it_was) print_as_it_was(err);
      return;
    case UNDO_BACK_UNSYNCED:
      if (had_none) {
        fprintf(err,
                " %s is as it was; the %s of this run is removed, but the "
                "disk did not confirm it.",
                INDIV_NAME, UNDO_FILE_NAME);
      } else {
        fprintf(err,
                " %s is as it was; the earlier %s is back, but the disk did "
                "not confirm it.",
                INDIV_NAME, UNDO_FILE_NAME);
      }
      return;
    case UNDO_NOT_PUT_BACK:
      if (had_none) {
        fprintf(err,
                " %s is as it was; the %s of this run is still there, and "
                "running the same command again removes it.",
                INDIV_NAME, UNDO_FILE_NAME);
      } else {
        fprintf(err,
                " %s is as it was; the earlier %s is kept as %s, and running "
                "the same command again puts it back.",
                INDIV_NAME, UNDO_FILE_NAME, UNDO_EARLIER_NAME);
      }
      return;
  }
}

void forget_earlier_undo_file() { remove_file(UNDO_EARLIER_NAME); }

bool save_undo_file(const UndoFile& undo, FILE* err) {
  EarlierUndoFile earlier;
  if (!prepare_undo_file(undo, print_undo_no_memory, err) ||
      !commit_undo_file(&earlier, err)) {
    return false;
  }
  forget_earlier_undo_file();
  return true;
}

}  // namespace kin
