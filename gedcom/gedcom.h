// A GEDCOM file as far as the names of a family need it: for each
// individual its cross-reference, its RIN line, its first NAME, its SEX and
// its FAMC and FAMS links; for each family its HUSB, WIFE and CHIL. Every
// other line is read only for its form and passed over. Knows nothing of
// the database files: matching these records to RINs is the caller's.
//
// The reader takes the file's bytes in blocks of any size, so that its
// memory is that of what it keeps, not of the file: the records above, the
// names as UTF-8 and the cross-references, in a few arrays.
//
// The form it reads: lines ended by CR, LF or CR LF; blanks before the
// level number; level numbers 0 to 99, each at most one above the line
// before; an optional cross-reference (@X1@) and a tag of letters, digits
// and "_"; a value after one blank. Blank lines are passed over, and
// nothing after "0 TRLR" is read. CONC and CONT lines under the first NAME
// continue it (CONT with a blank, since a name is shown on one line).
//
// The character set: a byte-order mark decides (UTF-8, or UTF-16 in either
// order, which zero bytes among the first two also show); otherwise the
// set that the caller names overrides the header's CHAR line; otherwise the
// CHAR line; otherwise ANSEL, the default of GEDCOM 5.5.

#ifndef GEDCOM_GEDCOM_H_
#define GEDCOM_GEDCOM_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "gedcom/charset.h"

namespace kin {

// No such line in the record.
inline constexpr uint32_t GEDCOM_NONE = 0xFFFFFFFFu;
// A link whose value names no record of its kind (or is no @X@ at all).
inline constexpr uint32_t GEDCOM_DANGLING = 0xFFFFFFFEu;

struct GedcomIndividual {
  uint32_t line = 0;  // of its "0 @X@ INDI" line
  uint32_t xref = 0;  // its cross-reference (gedcom_xref)
  // The value of its first RIN line where that is a decimal number (blanks
  // around it allowed) below GEDCOM_DANGLING; GEDCOM_NONE otherwise.
  uint32_t rin = GEDCOM_NONE;
  bool has_name = false;
  uint32_t name_begin = 0;  // its first NAME as UTF-8 (gedcom_name)
  uint32_t name_size = 0;
  char sex = 0;  // 'M' or 'F' by its first SEX line; 0 for none or other
  // The family of its first FAMC line: an index into families, or
  // GEDCOM_NONE or GEDCOM_DANGLING.
  uint32_t parents = GEDCOM_NONE;
  // Its FAMS lines in their order: links[spouse_begin ...], each an index
  // into families or GEDCOM_DANGLING.
  uint32_t spouse_begin = 0;
  uint32_t spouse_count = 0;
};

struct GedcomFamily {
  uint32_t line = 0;
  uint32_t xref = 0;
  // By its first HUSB and WIFE lines: an index into individuals, or
  // GEDCOM_NONE or GEDCOM_DANGLING.
  uint32_t husband = GEDCOM_NONE;
  uint32_t wife = GEDCOM_NONE;
  // Its CHIL lines in their order: links[child_begin ...], each an index
  // into individuals or GEDCOM_DANGLING.
  uint32_t child_begin = 0;
  uint32_t child_count = 0;
};

struct GedcomFile {
  std::vector<GedcomIndividual> individuals;  // in the file's order
  std::vector<GedcomFamily> families;
  std::vector<uint32_t> links;
  std::string names;  // every individual's name, one after the other
  // Every cross-reference that the file defines or links to, without its
  // @s: number x runs from xref_begin[x] to xref_begin[x + 1].
  std::string xref_text;
  std::vector<uint32_t> xref_begin;
  Charset charset = CHARSET_ANSEL;  // the set its names were read in
  bool utf16 = false;               // its bytes were UTF-16
};

std::string_view gedcom_name(const GedcomFile& file,
                             const GedcomIndividual& individual);
std::string_view gedcom_xref(const GedcomFile& file, uint32_t xref);

// Text of the file (a cross-reference, a value) for a message: its ASCII
// characters, and U+FFFD for every other byte and every control character,
// so that no file can put a terminal's control sequences into a message.
std::string printable_gedcom_text(std::string_view text);

// A name as it is shown: the slashes around the surname taken out, blanks
// at either end dropped and every run of blanks inside made one
// ("Johann /Weber/" is "Johann Weber").
std::string display_name(std::string_view name);

// A read in progress. `label` is the file's name as the user gave it, for
// messages; `charset_name`, when not empty, overrides the header's CHAR
// line.
struct GedcomReaderState;
struct GedcomReader {
  GedcomReader();
  ~GedcomReader();
  GedcomReader(const GedcomReader&) = delete;
  GedcomReader& operator=(const GedcomReader&) = delete;
  std::unique_ptr<GedcomReaderState> state;
};

// Messages go to `err`; each returns false after writing one. A line that
// is not GEDCOM gets "\"LABEL\", line N: not GEDCOM: ...", a character set
// that is not known a message naming it.
bool start_gedcom(const std::string& label, const std::string& charset_name,
                  GedcomReader* reader, FILE* err = stderr);
// REQUIRES: start_gedcom succeeded, and neither call failed since.
bool read_gedcom_block(GedcomReader* reader, const unsigned char* bytes,
                       size_t size, FILE* err = stderr);
// The end of the file: moves what was read into *file, its links resolved.
bool finish_gedcom(GedcomReader* reader, GedcomFile* file, FILE* err = stderr);

// All three at once, on bytes in memory.
bool read_gedcom(const std::string& label, const std::string& charset_name,
                 const unsigned char* bytes, size_t size, GedcomFile* file,
                 FILE* err = stderr);

}  // namespace kin

#endif  // GEDCOM_GEDCOM_H_
