// Runs the database check on a database made from the fuzzer's bytes: it
// must read any bytes to their end without a crash or a hang, write
// nothing, hand out its findings in record order and no more of them than
// the records allow, and find a fault that stops kinmark exactly when
// kinmark's loading or link check refuses the database, the fault that
// kinmark's message names among them. The names of the sample family's
// export are matched to the tables as the check read them, as
// kinlist --check --names does: however broken the links, without a
// crash, and without a name where a link lies beyond its file.
//
// Input layout, the kinmark target's (the corpus serves both):
//   byte 0     shaping, one bit each:
//                0x10 rewrite both count fields to the records the files hold
//                0x20 fold every link of records 1 to count into its table
//                0x40 no MARR2.DAT at all
//              the other bits are kinmark's switches and mean nothing here
//   bytes 1-2  kinmark's base number, unused
//   bytes 3-4  the length of INDIV2.DAT, little-endian; MARR2.DAT is the rest

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "familydb/check.h"
#include "familydb/familydb.h"
#include "familydb/layout.h"
#include "fuzz/fuzz_harness.h"
#include "gedcom/gedcom.h"
#include "kinlist/names.h"
#include "tests/gedcom_export.h"
#include "tests/refusal.h"
#include "tests/sample_family.h"

namespace {

// Where kinmark's messages go, to be read back: one file, emptied before
// each run.
FILE* messages = nullptr;
FILE* null_out = nullptr;
kin::GedcomFile* family_ged = nullptr;

std::string kinmark_refusal() {
  rewind(messages);
  if (ftruncate(fileno(messages), 0) != 0) abort();
  kin::FamilyTables tables;
  bool accepted = kin::load_family_tables(true, &tables, nullptr, messages) &&
                  kin::check_family_links(tables, messages);
  fflush(messages);
  long length = ftell(messages);
  std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
  rewind(messages);
  text.resize(fread(&text[0], 1, text.size(), messages));
  return accepted ? std::string() : text;
}

// Where one finding stands in the order of the check's output.
unsigned long long position(const kin::Finding& f) {
  return (static_cast<unsigned long long>(f.file) << 40) |
         (static_cast<unsigned long long>(f.record) << 8) | f.field;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kinfuzz::enter_scratch_dir();
  messages = tmpfile();
  null_out = fopen("/dev/null", "w");
  if (messages == nullptr || null_out == nullptr) abort();
  const std::string text =
      kintest::gedcom_text(kintest::export_gedcom(kintest::sample_family()));
  family_ged = new kin::GedcomFile;
  if (!kin::read_gedcom("FAMILY.GED", "",
                        reinterpret_cast<const unsigned char*>(text.data()),
                        text.size(), family_ged, null_out)) {
    abort();
  }
  return 0;
}

namespace {

// The names matched to the tables; where they are taken, a name is shown
// only for an individual whose links all lie within their files.
void match_family_ged(const kin::FamilyTables& t) {
  kin::NameTable names;
  if (!kin::match_names(*family_ged, "FAMILY.GED", t, &names, null_out)) {
    return;
  }
  for (unsigned r = 1; r <= t.individual_count; ++r) {
    const kin::IndividualEntry& e = t.individuals[r];
    if (names.entries[r].state == kin::NAME_SHOWN &&
        (e.next_sibling > t.individual_count ||
         e.first_marriage > t.marriage_count ||
         e.parents_marriage > t.marriage_count)) {
      kinfuzz::fail("check", "a name beside a link beyond its file, RIN " +
                                 std::to_string(r));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kinfuzz::DatabaseInput input = kinfuzz::write_database_input(data, size);
  const bool with_marr = input.with_marr;

  kinfuzz::start_run();
  kin::CheckedDatabase database;
  if (!kin::load_checked_database(&database, null_out)) {
    // Only a file that cannot be opened stops the check.
    if (with_marr) kinfuzz::fail("check", "the load failed");
    return 0;
  }
  std::string refusal = kinmark_refusal();
  bool refused = !refusal.empty();
  kintest::NamedFault fault;
  if (refused && !kintest::parse_refusal(refusal, &fault)) {
    kinfuzz::fail("check",
                  "kinmark's message is none of its refusals: " + refusal);
  }
  kin::CheckSummary summary;
  unsigned long findings = 0, stopping = 0;
  unsigned long long last = 0;
  bool named = false;
  kin::FindingLines lines;
  lines.out = null_out;
  bool checked = kin::check_database(
      database,
      [&](const kin::Finding& f, const kin::FindingContext& c) {
        if (position(f) < last) kinfuzz::fail("check", "out of record order");
        last = position(f);
        ++findings;
        kin::print_finding(&lines, f, c);
        if (kin::fault_kind(f.fault) == kin::STOPS_KINMARK) {
          ++stopping;
          named =
              named || kintest::names_fault(kin::finding_fields(f, c), fault);
        }
      },
      &summary, null_out);
  if (!checked) kinfuzz::fail("check", "the check failed");
  kin::print_check_summary(&lines, summary);
  fflush(null_out);

  if (findings != summary.faults + summary.notes ||
      stopping != summary.stopping) {
    kinfuzz::fail("check", "the summary does not count the findings");
  }
  // A handful per record at most, and a few per header.
  unsigned long records =
      database.tables.individual_count + database.tables.marriage_count;
  if (findings > 16 * records + 8) {
    kinfuzz::fail("check", std::to_string(findings) + " findings for " +
                               std::to_string(records) + " records");
  }
  if ((stopping > 0) != refused) {
    kinfuzz::fail("check",
                  refused ? "kinmark refuses, but nothing stops it: " + refusal
                          : "a fault stops kinmark, which runs");
  }
  if (refused && !named) {
    kinfuzz::fail("check", "not among the findings: " + refusal);
  }
  match_family_ged(database.tables);
  kinfuzz::check_indiv("check", 1, true, input.indiv, 0);
  kinfuzz::check_marr("check", with_marr, input.marr);
  return 0;
}
