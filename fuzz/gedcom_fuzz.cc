// Reads a GEDCOM file made from the fuzzer's bytes, whole and again in
// blocks, and matches it to the sample family, checking that no input
// crashes either, that the blocks change nothing, and that what is read is
// sound: every link in range, every name valid UTF-8 with no control
// character.
//
// Input layout:
//   byte 0     the character set given, over the header: bits 0 to 2 pick
//              none, ANSEL, ANSI, IBMPC, CP850, UTF-8, ASCII or a name not
//              known
//   byte 1     the size of the blocks of the second read, less one
//   the rest   the file

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "familydb/familydb.h"
#include "gedcom/gedcom.h"
#include "kinlist/names.h"
#include "tests/sample_family.h"
#include "tests/testdb.h"

namespace {

// Indexed by three bits of the input, so it must keep eight entries.
const char* const CHARSETS[8] = {"",      "ANSEL", "ANSI",  "IBMPC",
                                 "CP850", "UTF-8", "ASCII", "EBCDIC"};

[[noreturn]] void fail(const std::string& what) {
  fprintf(stderr, "gedcom_fuzz: %s\n", what.c_str());
  abort();
}

// Valid UTF-8 with no control character: what the decoders promise.
bool readable_utf8(std::string_view text) {
  // Decodes one character a turn. For 0xC3 0xA9, n is 2, the mask 0x1F leaves 3, and the second
  // byte makes it (3 << 6) | 0x29 = 0xE9, which passes.
  for (size_t i = 0; i < text.size();) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    // 0 marks a byte that cannot start a character: a continuation byte, 0xC0 or 0xC1, which could
    // only begin overlong forms, or one above 0xF4.
    size_t n = b < 0x80                 ? 1
               : b >= 0xC2 && b <= 0xDF ? 2
               : b >= 0xE0 && b <= 0xEF ? 3
               : b >= 0xF0 && b <= 0xF4 ? 4
                                        : 0;
    if (n == 0 || i + n > text.size()) return false;
    uint32_t c = n == 1 ? b : b & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      unsigned char t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // A longer form than needed is refused: 0xE0 0x80 0xAF decodes to 0x2F, below the 0x800 where
    // three bytes begin.
    bool shortest = n == 1 || (n == 2 && c >= 0x80) || (n == 3 && c >= 0x800) ||
                    (n == 4 && c >= 0x10000);
    // The lead byte alone does not bound the value: 0xF4 0x90 0x80 0x80 gives 0x110000, and 0xED
    // can lead into the surrogates.
    if (!shortest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      return false;
    }
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    i += n;
  }
  return true;
}

// Both markers pass here; callers checking a list entry refuse GEDCOM_NONE themselves, since a
// listed link must name something.
bool link_ok(uint32_t link, size_t size) {
  return link == kin::GEDCOM_NONE || link == kin::GEDCOM_DANGLING ||
         link < size;
}

void check_sound(const kin::GedcomFile& f) {
  // xref_begin holds one entry more than there are xrefs, the last being the end of the text, so
  // it must not be empty here.
  size_t xrefs = f.xref_begin.size() - 1;
  if (f.xref_begin.back() != f.xref_text.size()) fail("xref text");
  for (const kin::GedcomIndividual& ind : f.individuals) {
    if (ind.xref >= xrefs) fail("an individual's xref");
    if (!link_ok(ind.parents, f.families.size())) fail("a FAMC link");
    // Added in 64 bits, so that a large start plus a count cannot wrap to a small sum and pass.
    // The loop below indexes links on the strength of this test.
    if (uint64_t{ind.spouse_begin} + ind.spouse_count > f.links.size()) {
      fail("the FAMS links");
    }
    for (uint32_t k = 0; k < ind.spouse_count; ++k) {
      uint32_t link = f.links[ind.spouse_begin + k];
      if (link == kin::GEDCOM_NONE || !link_ok(link, f.families.size())) {
        fail("a FAMS link");
      }
    }
    // Must come before gedcom_name, which is given this range to read.
    if (uint64_t{ind.name_begin} + ind.name_size > f.names.size()) {
      fail("a name's place");
    }
    if (!readable_utf8(kin::gedcom_name(f, ind))) fail("a name's text");
    if (ind.sex != 0 && ind.sex != 'M' && ind.sex != 'F') fail("a sex");
  }
  for (const kin::GedcomFamily& fam : f.families) {
    if (fam.xref >= xrefs) fail("a family's xref");
    if (!link_ok(fam.husband, f.individuals.size()) ||
        !link_ok(fam.wife, f.individuals.size())) {
      fail("a HUSB or WIFE link");
    }
    if (uint64_t{fam.child_begin} + fam.child_count > f.links.size()) {
      fail("the CHIL links");
    }
    for (uint32_t k = 0; k < fam.child_count; ++k) {
      uint32_t link = f.links[fam.child_begin + k];
      if (link == kin::GEDCOM_NONE || !link_ok(link, f.individuals.size())) {
        fail("a CHIL link");
      }
    }
  }
}

// Line numbers and list positions count too, so a block boundary may not shift even where a record
// is said to begin. The sizes are compared first because the loops index b by a's length.
bool same_records(const kin::GedcomFile& a, const kin::GedcomFile& b) {
  if (a.individuals.size() != b.individuals.size() ||
      a.families.size() != b.families.size() || a.links != b.links ||
      a.names != b.names || a.xref_text != b.xref_text ||
      a.xref_begin != b.xref_begin || a.charset != b.charset ||
      a.utf16 != b.utf16) {
    return false;
  }
  for (size_t i = 0; i < a.individuals.size(); ++i) {
    const kin::GedcomIndividual &x = a.individuals[i], &y = b.individuals[i];
    if (x.line != y.line || x.xref != y.xref || x.rin != y.rin ||
        x.has_name != y.has_name || x.name_begin != y.name_begin ||
        x.name_size != y.name_size || x.sex != y.sex ||
        x.parents != y.parents || x.spouse_begin != y.spouse_begin ||
        x.spouse_count != y.spouse_count) {
      return false;
    }
  }
  for (size_t i = 0; i < a.families.size(); ++i) {
    const kin::GedcomFamily &x = a.families[i], &y = b.families[i];
    if (x.line != y.line || x.xref != y.xref || x.husband != y.husband ||
        x.wife != y.wife || x.child_begin != y.child_begin ||
        x.child_count != y.child_count) {
      return false;
    }
  }
  return true;
}

// Opened once and kept for the life of the process, as every input needs it.
FILE* null_stream() {
  static FILE* null = fopen("/dev/null", "w");
  if (null == nullptr) fail("no /dev/null");
  return null;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const std::string charset = CHARSETS[data[0] & 7];
  // Gives 1 to 256, never 0, so the loop over the blocks always advances.
  size_t block = data[1] + 1u;
  const uint8_t* bytes = data + 2;
  size_t n = size - 2;

  kin::GedcomFile whole;
  bool whole_ok =
      kin::read_gedcom("FUZZ.GED", charset, bytes, n, &whole, null_stream());

  kin::GedcomFile blocks;
  kin::GedcomReader reader;
  bool blocks_ok =
      kin::start_gedcom("FUZZ.GED", charset, &reader, null_stream());
  // With 10 bytes and blocks of 4, the reader gets 4, 4 and 2. A refused block ends the loop and
  // skips the finish; an empty file goes straight to the finish.
  for (size_t i = 0; blocks_ok && i < n; i += block) {
    size_t k = n - i < block ? n - i : block;
    blocks_ok = kin::read_gedcom_block(&reader, bytes + i, k, null_stream());
  }
  if (blocks_ok)
    blocks_ok = kin::finish_gedcom(&reader, &blocks, null_stream());

  // Refusing the file is a valid outcome, but both ways of reading must agree on it.
  if (whole_ok != blocks_ok) fail("read whole and in blocks, one failed");
  if (!whole_ok) return 0;
  // Once the two results are known to be equal, checking one for soundness covers both.
  if (!same_records(whole, blocks)) fail("the blocks changed the records");
  check_sound(whole);

  // Built on the first input that gets this far, then shared unchanged by later ones.
  static const kin::FamilyTables tables =
      kintest::make_tables(kintest::sample_family());
  kin::NameTable names;
  if (kin::match_names(whole, "FUZZ.GED", tables, &names, null_stream())) {
    // RINs start at 1, so entry 0 belongs to nobody and the size is the count plus one.
    if (names.entries.size() != tables.individual_count + 1u) {
      fail("a name entry per RIN");
    }
    for (unsigned rin = 1; rin <= tables.individual_count; ++rin) {
      std::string column = kin::name_column(names, rin);
      if (!readable_utf8(column)) fail("a name column's text");
      // GEDCOM sets the surname between slashes, which must not reach the column.
      if (column.find('/') != std::string::npos) fail("a slash shown");
    }
  }
  return 0;
}
