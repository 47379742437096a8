// The undo file's names on disk while a run writes IDs, kept as a journal
// is kept: how a writing run puts its new KINUNDO.DAT in place and takes it
// back, and how the next run, or kinundo, completes what a run that was
// stopped (a kill, a crash, a failure it could not take back) left.
//
// A writing run, holding the exclusive lock on INDIV2.DAT:
//   1. writes KINUNDO.TMP whole and syncs it;
//   2. keeps the earlier KINUNDO.DAT as KINUNDO.OLD: a second name of it,
//      or where the file system has none, the file renamed; where there
//      was none, an empty KINUNDO.OLD says so;
//   3. renames KINUNDO.TMP to KINUNDO.DAT and syncs the directory;
//   4. writes its ID fields and syncs INDIV2.DAT;
//   5. removes KINUNDO.OLD.
// So while KINUNDO.OLD stands beside a KINUNDO.DAT of other bytes, the run
// that KINUNDO.DAT records was under way, and the ID fields it lists say
// how far it got: none written, all of them, or some.

#ifndef FAMILYDB_UNDO_JOURNAL_H_
#define FAMILYDB_UNDO_JOURNAL_H_

#include <cstddef>
#include <cstdio>

#include "familydb/undo_file.h"

namespace kin {

// Which words a name that holds no regular file is refused in.
enum UndoNameWords : unsigned char {
  WRITER_WORDS,  // kinmark, kinclear: "...; nothing was written!"
  READER_WORDS,  // kinundo, kinlist
};

// What stands under KINUNDO.OLD, measured against KINUNDO.DAT.
enum EarlierRecord : unsigned char {
  EARLIER_NONE,    // nothing: no run is under way
  EARLIER_MARKER,  // an empty file: the run under way had no earlier file
  EARLIER_SAME,    // KINUNDO.DAT's own bytes: the run was stopped before it
                   // put its undo file in place
  EARLIER_FILE,    // the undo file of the run before the one under way
};

// The undo files as they stand.
struct UndoOnDisk {
  UndoReadResult current = UNDO_MISSING;  // KINUNDO.DAT
  UndoFile undo;                          // its contents, when UNDO_READ
  EarlierRecord earlier = EARLIER_NONE;   // KINUNDO.OLD
  bool temporary = false;                 // KINUNDO.TMP stands
};

// Checks that KINUNDO.DAT, KINUNDO.OLD and KINUNDO.TMP are each a regular
// file or absent; nothing else is ever renamed or removed. Reads
// KINUNDO.OLD when it stands, and KINUNDO.DAT when `read_current` is set
// or KINUNDO.OLD is a record of its own. False after the message when a
// name holds something else, a file cannot be read, or KINUNDO.DAT is
// needed and damaged.
bool look_at_undo_files(UndoNameWords words, NoMemoryMessage no_memory,
                        bool read_current, UndoOnDisk* disk,
                        FILE* err = stderr);

// How far the run that an undo file records got, as INDIV2.DAT shows it.
enum RunWritten : unsigned char {
  RUN_NOT_WRITTEN,  // every listed field holds its ID from before the run
  RUN_WRITTEN,      // every listed field holds the run's ID
  RUN_IN_PART,      // anything else: some of each, a field cut off inside,
                    // or one written since by someone else
};

// `field(i)` gives the ten bytes that the ID field of undo.entries[i]'s RIN
// holds now, or null where INDIV2.DAT does not reach it.
template <typename Field>
RunWritten run_written(const UndoFile& undo, Field field) {
  bool all_before = true;
  bool all_after = true;
  for (size_t i = 0; i < undo.entries.size(); ++i) {
    const unsigned char* now = field(i);
    FieldState state =
        now == nullptr ? FIELD_OTHER : field_state(now, undo.entries[i]);
    all_before = all_before && state == FIELD_BEFORE;
    all_after = all_after && state == FIELD_AFTER;
    if (!all_before && !all_after) return RUN_IN_PART;
  }
  // A file of no entries lists nothing that a run wrote.
  return all_before ? RUN_NOT_WRITTEN : RUN_WRITTEN;
}

// What completing the recovery does.
enum Recovery : unsigned char {
  RECOVERY_NONE,      // no run was under way
  RECOVERY_FORGET,    // the run finished, or never put its undo file in
                      // place: KINUNDO.OLD goes
  RECOVERY_PUT_BACK,  // the run wrote nothing: KINUNDO.OLD goes back as
                      // KINUNDO.DAT, or for an empty one, both go
  // The run wrote part of its fields, or someone wrote since: KINUNDO.DAT
  // stands, and a new writing run would take the half-written fields for
  // the state before it.
  RECOVERY_INTERRUPTED,
};

// The undo file that records the last run once the recovery is done.
enum RunRecord : unsigned char {
  RECORD_NONE,     // there is none
  RECORD_CURRENT,  // KINUNDO.DAT
  RECORD_EARLIER,  // KINUNDO.OLD, the earlier file, which goes back
};

struct UndoJudgement {
  Recovery recovery = RECOVERY_NONE;
  RunRecord record = RECORD_NONE;
};

// The one judgement of which run made the IDs, the same for the tools that
// complete the recovery on disk and for kinlist, which only reads and
// judges in memory. `written` is run_written of KINUNDO.DAT's run, and
// counts only where KINUNDO.DAT was read and KINUNDO.OLD is a record of its
// own (EARLIER_MARKER or EARLIER_FILE).
UndoJudgement judge_undo_files(const UndoOnDisk& disk, RunWritten written);

// Looks at the undo files as look_at_undo_files does and judges them from
// the ID fields of INDIV2.DAT open as `indiv`, changing nothing on disk:
// what recover_interrupted_run completes, and all that kinlist, which holds
// the shared lock only, does of the recovery. False after the message.
// REQUIRES: `indiv` is at its start with nothing in its buffer, and is left
// so.
bool judge_undo_files_on_disk(FILE* indiv, UndoNameWords words,
                              NoMemoryMessage no_memory, bool read_current,
                              UndoOnDisk* disk, UndoJudgement* judged,
                              FILE* err = stderr);

// Who completes a recovery. When the run was interrupted, KINUNDO.OLD
// stays, so that every writing run stops until kinundo has taken the run
// back or finished it: a writing tool stops there, and kinundo goes on
// with its own work on KINUNDO.DAT and forgets KINUNDO.OLD only once that
// work is on disk, so that a kinundo that refuses or fails leaves the
// stop in place.
enum RecoveringTool : unsigned char { RECOVERY_BY_WRITER, RECOVERY_BY_KINUNDO };

// Completes the recovery of a run that was stopped while KINUNDO.OLD stood,
// as judge_undo_files judges it from INDIV2.DAT open as `indiv`, and syncs
// the directory; prints nothing on standard output. `*interrupted`, where
// given, tells whether the run was interrupted, KINUNDO.OLD left standing
// (what kinundo must forget once its work is done). False after
// the message when a name holds something else than a regular file, an
// undo file cannot be read, the recovery cannot be done (nothing is changed
// then but what the message says), or, for a writer, when the run was
// interrupted. A failed allocation is told in `no_memory`'s words.
// REQUIRES: the caller holds the exclusive lock; `indiv` is at its start
// with nothing in its buffer, and is left so.
bool recover_interrupted_run(FILE* indiv, RecoveringTool tool,
                             NoMemoryMessage no_memory,
                             bool* interrupted = nullptr, FILE* err = stderr);

// How a writing run keeps the earlier undo file while it puts its own in
// place.
enum EarlierKept : unsigned char {
  EARLIER_LINKED,  // KINUNDO.OLD is a second name of the earlier file
  EARLIER_MOVED,   // the earlier file was renamed to KINUNDO.OLD
  EARLIER_MARKED,  // there was none: KINUNDO.OLD is empty
};

struct EarlierUndoFile {
  EarlierKept kept = EARLIER_MARKED;
  bool committed = false;  // the run's file is in place as KINUNDO.DAT
};

// Where a put-back of the earlier undo file left the names.
enum UndoPutBack : unsigned char {
  UNDO_PUT_BACK,       // as before the run, and the directory synced
  UNDO_BACK_UNSYNCED,  // as before the run, but the directory's sync failed
  UNDO_NOT_PUT_BACK,   // a rename or a removal failed
};

// Writes `undo` under UNDO_TEMP_NAME and syncs it, for a run that must know
// before its first write that the undo file can be saved. On failure
// writes the message on `err` (`no_memory`'s, naming INDIV2.DAT, when an
// allocation failed),
// removes the temporary file and returns false.
bool prepare_undo_file(const UndoFile& undo, NoMemoryMessage no_memory,
                       FILE* err = stderr);

// Keeps the earlier KINUNDO.DAT as KINUNDO.OLD, renames the prepared file
// into its place and syncs the directory, so that once this returns true
// the new file survives a crash. On failure removes the prepared file, puts
// the earlier one back, writes the message and where the names stand, and
// returns false.
// REQUIRES: the recovery found no KINUNDO.OLD (recover_interrupted_run).
bool commit_undo_file(EarlierUndoFile* earlier, FILE* err = stderr);

// Puts the earlier undo file back in place of the committed one, or
// removes the committed one when there was none, and syncs the directory:
// for a run that ends with no field of its own written.
UndoPutBack put_back_earlier_undo_file(const EarlierUndoFile& earlier);

// Ends a failed run's message with where the undo files stand after
// put_back_earlier_undo_file: nothing more when they are as before the run
// (" INDIV2.DAT is as it was." when `say_as_it_was`, for a run that wrote
// fields and put them back), else what is on disk and what to do.
void print_put_back_ending(UndoPutBack back, const EarlierUndoFile& earlier,
                           bool say_as_it_was, FILE* err);

// The sentence that ends a failed run's message when it put back every
// field it wrote.
void print_as_it_was(FILE* err);

// Removes KINUNDO.OLD once the run's IDs are written, or once kinundo has
// written those of an interrupted run. One left behind is removed by the
// next run's recovery, which finds the run finished (or, after kinundo,
// put back).
void forget_earlier_undo_file();

// Removes a prepared temporary file that is not to be committed.
void abandon_undo_file();

}  // namespace kin

#endif  // FAMILYDB_UNDO_JOURNAL_H_
