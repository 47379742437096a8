// Writes the seed corpus of the fuzz targets into four directories:
//   make_fuzz_corpus KINMARK_DIR KINCLEAR_DIR KINUNDO_DIR GEDCOM_DIR \
//     examples/FAMILY.GED
// The seeds are the sample family, the worked examples of the numbering,
// small generated families and a few damaged databases; for the GEDCOM
// reader the sample's GEDCOM file, in each form of its bytes, and a few
// small files in other sets and of broken forms. The corpus in the
// repository was made with this program; run it again after changing the
// input layout of a target.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "familydb/undo_file.h"
#include "familydb/undo_file_for_testing.h"
#include "tests/family_gen.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"

namespace {

using kintest::Database;
using kintest::Person;

// Switches and shaping of the kinmark target (see kinmark_fuzz.cc).
const unsigned NO_ANCESTORS = 0x01, NO_DESCENDANTS = 0x02, KEEP_IDS = 0x04,
               COUPLE = 0x08, FIX_COUNTS = 0x10, FOLD_LINKS = 0x20,
               NO_MARR = 0x40, BAD_SWITCH = 0x80;

std::string kinmark_seed(unsigned flags, unsigned base,
                         const std::string& indiv, const std::string& marr) {
  std::string s;
  s += static_cast<char>(flags);
  s += static_cast<char>(base & 0xff);
  s += static_cast<char>(base >> 8);
  s += static_cast<char>(indiv.size() & 0xff);
  s += static_cast<char>(indiv.size() >> 8);
  return s + indiv + marr;
}

std::string kinmark_seed(unsigned flags, unsigned base, const Database& db) {
  return kinmark_seed(flags, base, kintest::indiv_file(db),
                      kintest::marr_file(db));
}

Database generated(unsigned people, uint64_t seed) {
  kintest::FamilyShape shape;
  shape.founder_couples = 2;
  shape.generations = 5;
  shape.max_individuals = people;
  shape.max_marriages = people / 2;
  shape.skip_mark_percent = 10;
  shape.old_id_percent = 30;
  return kintest::generate_family(shape, seed);
}

// `text` (UTF-8) as UTF-16, with its byte-order mark or without.
std::string utf16(const std::string& text, bool big_endian, bool mark) {
  std::string bytes;
  auto unit = [&](uint32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += big_endian ? hi : lo;
    bytes += big_endian ? lo : hi;
  };
  if (mark) unit(0xFEFF);
  // The sample file is ASCII apart from its ANSEL bytes, which stand for
  // themselves here as Latin-1 would have them.
  for (unsigned char c : text) unit(c);
  return bytes;
}

void put(const std::string& dir, const std::string& name,
         const std::string& bytes) {
  kintest::write_file(dir + "/" + name, bytes);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    fprintf(stderr,
            "usage: make_fuzz_corpus KINMARK_DIR KINCLEAR_DIR KINUNDO_DIR "
            "GEDCOM_DIR FAMILY.GED\n");
    return 2;
  }
  const std::string mark = argv[1], clear = argv[2], undo = argv[3],
                    gedcom = argv[4];

  const Database sample = kintest::sample_family();
  const std::string sample_indiv = kintest::indiv_file(sample);
  const std::string sample_marr = kintest::marr_file(sample);
  put(mark, "sample", kinmark_seed(0, 1, sample));
  put(mark, "sample-keep-ids", kinmark_seed(KEEP_IDS, 1, sample));
  put(mark, "sample-couple", kinmark_seed(COUPLE, 1, sample));
  put(mark, "sample-no-ancestors", kinmark_seed(NO_ANCESTORS, 3, sample));
  put(mark, "sample-no-phases",
      kinmark_seed(NO_ANCESTORS | NO_DESCENDANTS, 2, sample));
  put(mark, "pedigree-collapse",
      kinmark_seed(0, 1, kintest::pedigree_collapse()));
  put(mark, "pedigree-collapse-skip",
      kinmark_seed(0, 1, kintest::pedigree_collapse('D')));
  const Database example = kintest::worked_example();
  put(mark, "two-marriages", kinmark_seed(0, 1, example));
  put(mark, "two-marriages-a", kinmark_seed(NO_ANCESTORS, 1, example));
  put(mark, "two-marriages-m3", kinmark_seed(COUPLE, 3, example));
  put(mark, "two-marriages-m3-a-o",
      kinmark_seed(COUPLE | NO_ANCESTORS | KEEP_IDS, 3, example));
  put(mark, "generated-30", kinmark_seed(FIX_COUNTS, 1, generated(30, 1)));
  put(mark, "generated-60-fold",
      kinmark_seed(FIX_COUNTS | FOLD_LINKS, 5, generated(60, 2)));

  // Damaged databases.
  put(mark, "short-record",
      kinmark_seed(0, 1, sample_indiv.substr(0, sample_indiv.size() - 1),
                   sample_marr));
  put(mark, "short-marriage",
      kinmark_seed(0, 1, sample_indiv,
                   sample_marr.substr(0, sample_marr.size() - 5)));
  put(mark, "short-header",
      kinmark_seed(0, 1, sample_indiv.substr(0, 50), sample_marr));
  put(mark, "empty-files", kinmark_seed(0, 1, "", ""));
  put(mark, "no-marr", kinmark_seed(NO_MARR, 1, sample));
  put(mark, "bad-switch", kinmark_seed(BAD_SWITCH, 1, sample));
  Database big_count = example;
  big_count.indiv_count_field = " 99";
  put(mark, "count-beyond-file", kinmark_seed(0, 1, big_count));
  Database digit_first = example;
  digit_first.indiv_count_field = "13";  // kinmark reads 3
  put(mark, "digit-in-byte-0", kinmark_seed(0, 1, digit_first));
  Database out_of_range = example;
  out_of_range.people[4].first_marriage = 6;
  put(mark, "link-out-of-range", kinmark_seed(0, 1, out_of_range));
  Database sibling_loop = example;
  sibling_loop.people[3].next_sibling = 3;  // C2 leads back to C1
  put(mark, "sibling-loop", kinmark_seed(0, 1, sibling_loop));
  Database marriage_loop = example;
  marriage_loop.marriages[1].husband_next = 1;
  put(mark, "marriage-loop", kinmark_seed(0, 1, marriage_loop));
  Database full_ids = example;
  for (Person& p : full_ids.people) p.id = "ABCDEFGHIJ";
  put(mark, "ten-byte-ids", kinmark_seed(KEEP_IDS, 1, full_ids));

  // kinclear: a shaping byte (0x01 fix the count, 0x02 no file, 0x04
  // arguments), then INDIV2.DAT.
  auto clear_seed = [](unsigned flags, const std::string& indiv) {
    return std::string(1, static_cast<char>(flags)) + indiv;
  };
  put(clear, "sample", clear_seed(0, sample_indiv));
  put(clear, "sample-args", clear_seed(0x04, sample_indiv));
  put(clear, "no-file", clear_seed(0x02, ""));
  put(clear, "header-only", clear_seed(0, sample_indiv.substr(0, 92)));
  put(clear, "ten-bytes", clear_seed(0, sample_indiv.substr(0, 10)));
  put(clear, "empty", clear_seed(0, ""));
  Database three = example;
  three.indiv_count_field = " 3";
  put(clear, "count-3", clear_seed(0, kintest::indiv_file(three)));
  three.indiv_count_field = " -5";
  put(clear, "count-minus-5", clear_seed(0, kintest::indiv_file(three)));
  three.indiv_count_field = "12";
  put(clear, "digit-in-byte-0", clear_seed(0, kintest::indiv_file(three)));
  three.indiv_count_field = "\t\r\n7";
  put(clear, "white-space", clear_seed(0, kintest::indiv_file(three)));
  three.indiv_count_field = " 99";
  put(clear, "count-beyond-file", clear_seed(0, kintest::indiv_file(three)));
  put(clear, "generated-fixed",
      clear_seed(0x01, kintest::indiv_file(generated(40, 3))));

  // kinundo: a shaping byte (0x01 --redo, 0x02 an empty KINUNDO.OLD, 0x04
  // an earlier one, 0x08 no KINUNDO.DAT, 0x10 --keep-edited), INDIV2.DAT's
  // length in two bytes,
  // INDIV2.DAT, then KINUNDO.DAT: the sample family after a run that gave
  // every fifth person a new ID, with that run's undo file.
  kin::UndoFile run;
  run.run_arguments = {"-r3", "-a"};
  run.indiv_length = sample_indiv.size();
  std::string numbered = sample_indiv;
  for (unsigned rin = 1; rin <= sample.people.size(); rin += 5) {
    const unsigned char* record = reinterpret_cast<const unsigned char*>(
        sample_indiv.data() + rin * kin::INDIV_RECORD_SIZE);
    unsigned char id[kin::ID_LENGTH] = {};
    snprintf(reinterpret_cast<char*>(id), sizeof id, "%u.%u", rin, rin % 7);
    kin::UndoEntry e;
    e.rin = static_cast<uint16_t>(rin);
    memcpy(e.old_id, record + kin::ID_OFFSET, kin::ID_LENGTH);
    memcpy(e.new_id, id, kin::ID_LENGTH);
    e.rest_checksum = kin::record_rest_checksum(record);
    run.entries.push_back(e);
    numbered.replace(kin::id_field_position(rin), kin::ID_LENGTH,
                     reinterpret_cast<const char*>(id), kin::ID_LENGTH);
  }
  const std::string undo_file = kin::encode_undo_file(run);
  auto undo_seed = [](unsigned flags, const std::string& indiv,
                      const std::string& file) {
    std::string s(1, static_cast<char>(flags));
    s += static_cast<char>(indiv.size() & 0xff);
    s += static_cast<char>(indiv.size() >> 8);
    return s + indiv + file;
  };
  put(undo, "after-the-run", undo_seed(0, numbered, undo_file));
  put(undo, "undone", undo_seed(0x01, sample_indiv, undo_file));
  put(undo, "under-way-none-before", undo_seed(0x02, sample_indiv, undo_file));
  put(undo, "under-way-half",
      undo_seed(0x04,
                numbered.substr(0, numbered.size() / 2) +
                    sample_indiv.substr(numbered.size() / 2),
                undo_file));
  put(undo, "between-the-renames", undo_seed(0x0c, sample_indiv, undo_file));
  put(undo, "version-1",
      undo_seed(0, numbered, kin::encode_undo_file_version1(run, false)));
  kin::UndoFile reversed = run;
  reversed.writer = kin::TOOL_KINUNDO;
  put(undo, "version-1-reversed",
      undo_seed(0x01, sample_indiv,
                kin::encode_undo_file_version1(reversed, true)));
  run.run_tool = kin::TOOL_KINCLEAR;
  run.run_arguments.clear();
  put(undo, "kinclear-run", undo_seed(0, numbered, kin::encode_undo_file(run)));
  put(undo, "cut-short",
      undo_seed(0, numbered, undo_file.substr(0, undo_file.size() - 3)));
  put(undo, "file-shorter", undo_seed(0, numbered.substr(0, 500), undo_file));
  // RIN 6's ID typed by hand since the run, and RIN 11's cut off inside.
  std::string edited = numbered;
  edited.replace(kin::id_field_position(6), 4, "MINE");
  edited.replace(kin::id_field_position(11), 2, sample_indiv,
                 kin::id_field_position(11), 2);
  put(undo, "edited-since", undo_seed(0x10, edited, undo_file));
  put(undo, "edited-since-redo", undo_seed(0x11, edited, undo_file));

  // The GEDCOM reader: the set given (0 none, 1 ANSEL, 2 ANSI, 3 IBMPC,
  // 4 CP850, 5 UTF-8, 6 ASCII, 7 one not known), the block size less one,
  // then the file.
  auto gedcom_seed = [](unsigned charset, unsigned block,
                        const std::string& file) {
    return std::string(1, static_cast<char>(charset)) +
           static_cast<char>(block) + file;
  };
  const std::string family = kintest::read_file(argv[5]);
  put(gedcom, "sample", gedcom_seed(0, 255, family));
  put(gedcom, "sample-blocks-of-3", gedcom_seed(0, 2, family));
  put(gedcom, "sample-as-cp850", gedcom_seed(4, 63, family));
  put(gedcom, "sample-utf16le", gedcom_seed(0, 6, utf16(family, false, true)));
  put(gedcom, "sample-utf16be-no-mark",
      gedcom_seed(0, 7, utf16(family, true, false)));
  const std::string small =
      "0 HEAD\r1 CHAR IBM PC\r0 @I1@ INDI\r1 NAME J\x81rgen /M\x81ller/\r"
      "2 CONC  jun.\r2 CONT (Sohn)\r1 SEX M\r1 FAMS @F1@\r1 RIN 1\r"
      "0 @I2@ INDI\r1 NAME Anna\r1 SEX F\r1 FAMS @F1@\r0 @F1@ FAM\r"
      "1 HUSB @I1@\r1 WIFE @I2@\r0 TRLR\r";
  put(gedcom, "cp437-cr", gedcom_seed(0, 255, small));
  put(gedcom, "utf8-mark",
      gedcom_seed(1, 255,
                  "\xEF\xBB\xBF"
                  "0 HEAD\n1 CHAR UTF-8\n0 @P1@ INDI\n"
                  "1 NAME Zo\xC3\xAB /\xF0\x9F\x98\x80/\n0 TRLR\n"));
  put(gedcom, "unknown-set", gedcom_seed(0, 255, "0 HEAD\n1 CHAR KOI8\n"));
  put(gedcom, "level-jump", gedcom_seed(7, 255, "0 HEAD\n1 SOUR\n3 X\n"));
  put(gedcom, "no-head", gedcom_seed(2, 0, "\x89PNG\r\n\x1a\n"));
  return 0;
}
