/*
 * Feeds small GEDCOM texts to the reader and compares the records, names and messages that come
 * out with expected ones. read() takes the bytes through start, blocks and finish in the order the
 * reader requires, and hands back success, records and captured messages together. describe()
 * turns the records into text, so that one comparison covers their order, line numbers, names and
 * links. Several tests repeat the same input in different block sizes, down to single bytes,
 * because the result must not depend on where a block ends. display_name is tested apart, on plain
 * strings.
 */
#include "gedcom/gedcom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/test_streams.h"

namespace kin {
namespace {

// The expected messages spell this name out again in quotes, so the two must change together.
const char LABEL[] = "FAMILY.GED";

// The outcome of one read. The file is worth looking at only when ok is true: a failed start or
// block leaves it empty, because finish_gedcom is then not called.
struct Read {
  bool ok = false;
  GedcomFile file;
  std::string err;
};

// Reads `bytes` in blocks of `block` bytes, as a file is read.
Read read(const std::string& bytes, const std::string& charset = "",
          size_t block = 0) {
  Read r;
  kintest::OutputCapture err;
  GedcomReader reader;
  r.ok = start_gedcom(LABEL, charset, &reader, err.stream());
  // Zero stands for the whole text in one block. The added 1 keeps the step above zero for empty
  // input, where the loop does not run and finish_gedcom alone has to report the missing header.
  if (block == 0) block = bytes.size() + 1;
  // Stops at the first failure, since the reader may not be given another block after one. The
  // last block is cut to the bytes that remain.
  for (size_t i = 0; r.ok && i < bytes.size(); i += block) {
    size_t n = std::min(block, bytes.size() - i);
    r.ok = read_gedcom_block(&reader,
                             reinterpret_cast<const unsigned char*>(&bytes[i]),
                             n, err.stream());
  }
  if (r.ok) r.ok = finish_gedcom(&reader, &r.file, err.stream());
  r.err = err.text();
  return r;
}

// The records as one text, a line each, the links by cross-reference:
// "-" for none, "?" for a link to no record of its kind.
std::string describe(const GedcomFile& f) {
  auto xref = [&](uint32_t x) {
    return "@" + std::string(gedcom_xref(f, x)) + "@";
  };
  auto family = [&](uint32_t i) {
    // Both marks are tested before the value is used as an index, since they are the two highest
    // 32-bit numbers and lie outside the array.
    return i == GEDCOM_NONE       ? std::string("-")
           : i == GEDCOM_DANGLING ? std::string("?")
                                  : xref(f.families[i].xref);
  };
  auto individual = [&](uint32_t i) {
    return i == GEDCOM_NONE       ? std::string("-")
           : i == GEDCOM_DANGLING ? std::string("?")
                                  : xref(f.individuals[i].xref);
  };
  std::string s;
  for (const GedcomIndividual& ind : f.individuals) {
    s += xref(ind.xref) + " line " + std::to_string(ind.line);
    if (ind.rin != GEDCOM_NONE) s += " RIN " + std::to_string(ind.rin);
    if (ind.sex != 0) s += std::string(" SEX ") + ind.sex;
    // Tests has_name and not the size, so an individual with an empty NAME line would show "NAME
    // []" and one without the line shows nothing.
    if (ind.has_name) s += " NAME [" + std::string(gedcom_name(f, ind)) + "]";
    s += " FAMC " + family(ind.parents) + " FAMS";
    // The individual's families are the spouse_count entries of the shared links array from
    // spouse_begin on; a count of zero leaves "FAMS" with nothing after it.
    for (uint32_t k = 0; k < ind.spouse_count; ++k) {
      s += " " + family(f.links[ind.spouse_begin + k]);
    }
    s += "\n";
  }
  for (const GedcomFamily& fam : f.families) {
    s += xref(fam.xref) + " line " + std::to_string(fam.line) + " HUSB " +
         individual(fam.husband) + " WIFE " + individual(fam.wife) + " CHIL";
    for (uint32_t k = 0; k < fam.child_count; ++k) {
      s += " " + individual(f.links[fam.child_begin + k]);
    }
    s += "\n";
  }
  return s;
}

// Lines joined with `end`.
std::string lines(const std::vector<std::string>& list,
                  const std::string& end = "\n") {
  std::string text;
  // The last line gets its end too, so a test of a file without one has to cut it off.
  for (const std::string& line : list) text += line + end;
  return text;
}

const std::vector<std::string> SMALL_FILE = {
    "0 HEAD",
    "1 SOUR TEST",
    "1 CHAR ASCII",
    "0 @I1@ INDI",
    "1 NAME Johann /Weber/",
    "2 GIVN Johann",  // under NAME, but no continuation
    "2 CONC  der",
    "2 CONT Alte",
    "1 NAME Hans /Weber/",  // only the first NAME counts
    "1 SEX M",
    "1 BIRT",
    "2 DATE 12 MAR 1820",
    "2 CONC x",  // continues the date, not the name
    "1 FAMC @F1@",
    "1 FAMC @F9@",  // only the first FAMC counts
    "1 FAMS @F2@",
    "1 FAMS @F3@",  // names no record
    "1 RIN 17",
    "1 RIN 18",
    "0 @I2@ INDI",
    "1 SEX f",
    "1 RIN x17",  // no number
    "1 FAMS F2",  // no pointer
    "0 @F1@ FAM",
    "1 CHIL @I1@",
    "0 @F2@ FAM",
    "1 HUSB @I1@",
    "1 WIFE @I2@",
    "1 HUSB @I2@",  // only the first HUSB counts
    "1 CHIL @I9@",  // names no record
    "1 CHIL @F1@",  // names a family
    "0 @S1@ SOUR",
    "1 TITL Church book",
    "0 TRLR",
};

// The name is built from three lines: "Johann /Weber/", then CONC with " der", whose second blank
// belongs to the value, then CONT, which adds a blank before "Alte". The lower-case "f" of the
// second individual counts as F. A link that names no record of its kind stays in its place as "?"
// and is not dropped.
const char SMALL_FILE_RECORDS[] =
    "@I1@ line 4 RIN 17 SEX M NAME [Johann /Weber/ der Alte] FAMC @F1@ FAMS "
    "@F2@ ?\n"
    "@I2@ line 20 SEX F FAMC - FAMS ?\n"
    "@F1@ line 24 HUSB - WIFE - CHIL @I1@\n"
    "@F2@ line 26 HUSB @I1@ WIFE @I2@ CHIL ? ?\n";

TEST(ReadGedcom, KeepsTheLinesOfNamesAndLinks) {
  Read r = read(lines(SMALL_FILE));
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(describe(r.file), SMALL_FILE_RECORDS);
  EXPECT_EQ(r.file.charset, CHARSET_ASCII);
  EXPECT_FALSE(r.file.utf16);
}

TEST(ReadGedcom, AnyLineEndsBlanksAndBlocks) {
  std::vector<std::string> indented;
  for (const std::string& line : SMALL_FILE) indented.push_back("  " + line);
  std::string mixed;
  for (size_t i = 0; i < SMALL_FILE.size(); ++i) {
    const char* ends[] = {"\r\n", "\n", "\r"};
    mixed += SMALL_FILE[i] + ends[i % 3];
  }
  struct Case {
    std::string bytes;
    const char* what;
  } cases[] = {
      {lines(SMALL_FILE, "\r\n"), "CR LF"},
      {lines(SMALL_FILE, "\r"), "CR"},
      {mixed, "mixed line ends"},
      {lines(indented, "\r\n"), "leading blanks"},
      {lines(SMALL_FILE).substr(0, lines(SMALL_FILE).size() - 1),
       "no line end at the end"},
      {lines(SMALL_FILE, "\r\n") + "\x1a", "DOS's end-of-file mark"},
      {lines(SMALL_FILE) + "\x01garbage\n", "anything after TRLR"},
  };
  for (const Case& c : cases) {
    // Blocks of one byte part each CR from its LF, so the reader must remember across calls that a
    // CR has already ended the line. The other sizes cut lines, tags and cross-references at
    // shifting places.
    for (size_t block : {0, 1, 2, 3, 7, 64}) {
      Read r = read(c.bytes, "", block);
      ASSERT_TRUE(r.ok) << c.what << ", blocks of " << block << ": " << r.err;
      EXPECT_EQ(describe(r.file), SMALL_FILE_RECORDS)
          << c.what << ", blocks of " << block;
    }
  }
  // Blank lines are passed over but counted.
  Read r = read("\n0 HEAD\n   \n\t\n0 @I1@ INDI\n");
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(describe(r.file), "@I1@ line 5 FAMC - FAMS\n");
}

TEST(ReadGedcom, LevelNumbersUpTo99) {
  std::string text = "0 HEAD\n0 @N1@ NOTE\n";
  for (int level = 1; level <= 99; ++level) {
    text += std::to_string(level) + " CONT x\n";
  }
  text += "09 CONT x\n0 @I1@ INDI\n01 NAME Anna\n";
  Read r = read(text);
  ASSERT_TRUE(r.ok) << r.err;
  EXPECT_EQ(describe(r.file), "@I1@ line 103 NAME [Anna] FAMC - FAMS\n");
}

// 4294967293 is the largest number kept, because the next two values are GEDCOM_DANGLING and
// GEDCOM_NONE. The number of twenty nines does not fit 64 bits either, so a sum that wrapped round
// could pass for a valid RIN.
TEST(ReadGedcom, TheNumberOfARinLine) {
  struct Case {
    const char* value;
    uint32_t rin;
  } cases[] = {
      {"17", 17},
      {" 17 ", 17},
      {"0017", 17},
      {"4294967293", 4294967293u},
      {"4294967294", GEDCOM_NONE},  // too large to hold
      {"99999999999999999999", GEDCOM_NONE},
      {"17a", GEDCOM_NONE},
      {"-17", GEDCOM_NONE},
      {"", GEDCOM_NONE},
  };
  for (const Case& c : cases) {
    Read r = read(std::string("0 HEAD\n0 @I1@ INDI\n1 RIN ") + c.value + "\n");
    // A RIN that cannot be used does not fail the read; the individual is kept without one.
    ASSERT_TRUE(r.ok) << r.err;
    ASSERT_EQ(r.file.individuals.size(), 1u);
    EXPECT_EQ(r.file.individuals[0].rin, c.rin) << c.value;
  }
}

TEST(ReadGedcom, ALineThatIsNotGedcomIsNamed) {
  const std::string P = "\"FAMILY.GED\", line ";
  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {"", P + "1: not GEDCOM: it does not begin with \"0 HEAD\""},
      {"0 @I1@ INDI\n", P + "1: not GEDCOM: it does not begin with \"0 HEAD\""},
      {"\n\n1 HEAD\n", P + "3: not GEDCOM: it does not begin with \"0 HEAD\""},
      {"\x89PNG\r\n\x1a\n",
       P + "1: not GEDCOM: the line does not begin with a level number and a "
           "blank"},
      {"0 HEAD\nNAME x\n",
       P + "2: not GEDCOM: the line does not begin with a level number and a "
           "blank"},
      {"0 HEAD\n1NAME x\n",
       P + "2: not GEDCOM: the line does not begin with a level number and a "
           "blank"},
      {"0 HEAD\n100 NAME x\n", P + "2: not GEDCOM: a level number above 99"},
      {"0 HEAD\n1 SOUR x\n3 VERS 1\n",
       P + "3: not GEDCOM: a level number more than one above the line "
           "before"},
      {"0 HEAD\n1\n", P + "2: not GEDCOM: no tag after the level number"},
      {"0 HEAD\n0 @I1@\n", P + "2: not GEDCOM: no tag after the level number"},
      {"0 HEAD\n0 @I1 INDI\n",
       P + "2: not GEDCOM: a cross-reference that is not @X@ and a blank"},
      {"0 HEAD\n0 @@ INDI\n",
       P + "2: not GEDCOM: a cross-reference that is not @X@ and a blank"},
      {"0 HEAD\n0 @I1@INDI\n",
       P + "2: not GEDCOM: a cross-reference that is not @X@ and a blank"},
      {"0 HEAD\r\n1 NA-ME x\r\n",
       P + "2: not GEDCOM: a tag of other characters than letters, digits "
           "and _"},
      {"0 HEAD\n0 INDI\n",
       P + "2: not GEDCOM: an INDI or FAM record without its "
           "cross-reference"},
      {"0 HEAD\n0 @I1@ INDI\n0 @I1@ FAM\n",
       P + "3: not GEDCOM: a second record with the cross-reference @I1@"},
      {"0 HEAD\n0 @X\x1b@ NOTE\n0 @X\x1b@ INDI\n",
       P + "3: not GEDCOM: a second record with the cross-reference "
           "@X\xEF\xBF\xBD@"},
      {"0 HEAD\n1 CHAR MACINTOSH\n",
       P + "2: unknown character set \"MACINTOSH\" (known: ANSEL, ASCII, "
           "ANSI, IBMPC, IBM PC, CP850, UTF-8, UNICODE)"},
      {"0 HEAD\r1 CHAR \x1b[31m\r",
       P + "2: unknown character set \"\xEF\xBF\xBD[31m\" (known: ANSEL, "
           "ASCII, ANSI, IBMPC, IBM PC, CP850, UTF-8, UNICODE)"},
      {"0 HEAD\n1 NOTE " + std::string(1048576, 'x') + "\n",
       P + "2: not GEDCOM: a line of more than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    for (size_t block : {0, 1}) {
      // Leaves out only the case of the overlong line, which would take over a million calls in
      // single bytes.
      if (block == 1 && c.bytes.size() > 100) continue;
      Read r = read(c.bytes, "", block);
      EXPECT_FALSE(r.ok) << c.message;
      // Compares the whole captured text, so a second message after the first would fail the test
      // as well.
      EXPECT_EQ(r.err, c.message);
    }
  }
}

// The byte 9B tells the two PC sets apart: a cent sign under IBMPC, an o with a stroke under
// CP850. In ANSEL the umlaut E8 comes before its letter, so "E8 u" must be turned round and joined
// into the single character C3 BC. The set given by the caller may be in lower case, and it also
// rescues a file whose own CHAR line names an unknown set.
TEST(ReadGedcom, TheCharacterSetOfTheNames) {
  struct Case {
    std::string start;      // bytes before "0 HEAD"
    std::string char_line;  // the header's CHAR line, if any
    std::string given;      // the caller's set
    std::string name;       // the bytes of the NAME line
    std::string shown;
    const char* what;
  } cases[] = {
      {"", "", "", "M\xE8uller", "M\xC3\xBCller", "no CHAR line: ANSEL"},
      {"", "ANSEL", "", "M\xE8uller", "M\xC3\xBCller", "ANSEL"},
      {"", "ANSI", "", "M\xFCller", "M\xC3\xBCller", "ANSI"},
      {"", "IBMPC", "", "M\x81ller", "M\xC3\xBCller", "IBMPC"},
      {"", "IBM PC", "", "S\x9B", "S\xC2\xA2", "IBM PC"},
      {"", "IBMPC", "CP850", "S\x9B", "S\xC3\xB8", "CP850 over IBMPC"},
      {"", "UTF-8", "", "M\xC3\xBCller", "M\xC3\xBCller", "UTF-8"},
      {"", "UNICODE", "", "M\xC3\xBCller", "M\xC3\xBCller",
       "UNICODE in single bytes"},
      {"", "ASCII", "", "M\xFCller", "M\xEF\xBF\xBDller", "ASCII"},
      {"", "UTF-8", "ansel", "M\xE8uller", "M\xC3\xBCller", "ANSEL over UTF-8"},
      {"", "MACINTOSH", "ANSI", "M\xFCller", "M\xC3\xBCller",
       "a set given over one not known"},
      {"\xEF\xBB\xBF", "ANSEL", "", "M\xC3\xBCller", "M\xC3\xBCller",
       "a UTF-8 byte-order mark over CHAR"},
      {"\xEF\xBB\xBF", "ANSEL", "ANSI", "M\xC3\xBCller", "M\xC3\xBCller",
       "a UTF-8 byte-order mark over the set given"},
  };
  for (const Case& c : cases) {
    std::string text = c.start + "0 HEAD\r\n";
    // An empty char_line leaves the line out altogether, which is how the ANSEL default is
    // reached.
    if (!c.char_line.empty()) text += "1 CHAR " + c.char_line + "\r\n";
    text += "0 @I1@ INDI\r\n1 NAME " + c.name + "\r\n0 TRLR\r\n";
    Read r = read(text, c.given);
    ASSERT_TRUE(r.ok) << c.what << ": " << r.err;
    ASSERT_EQ(r.file.individuals.size(), 1u) << c.what;
    EXPECT_EQ(gedcom_name(r.file, r.file.individuals[0]), c.shown) << c.what;
  }
}

// The failure comes from start_gedcom, before any byte is read, so the message has neither file
// name nor line number.
TEST(ReadGedcom, ASetGivenThatIsNotKnown) {
  Read r = read("0 HEAD\n", "KOI8-R");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.err,
            "unknown character set \"KOI8-R\" (known: ANSEL, ASCII, ANSI, "
            "IBMPC, IBM PC, CP850, UTF-8, UNICODE)");
}

// UTF-16 units of UTF-8 text, in either byte order.
std::string to_utf16(const std::string& utf8, bool big_endian) {
  // Decodes to code points first, then writes units. The input must be well-formed UTF-8, as
  // nothing here checks it. For C3 BC the lead byte gives 3 and the next byte 3C, so (3 << 6) | 3C
  // is FC, the u with two dots.
  std::u32string points;
  for (size_t i = 0; i < utf8.size();) {
    // Without the cast, a byte from 80 up would be negative where char is signed, and would pass
    // for a single ASCII byte.
    unsigned char b = static_cast<unsigned char>(utf8[i]);
    int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    char32_t c = n == 1 ? b : n == 2 ? b & 0x1F : n == 3 ? b & 0x0F : b & 0x07;
    for (int k = 1; k < n; ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    points += c;
    i += n;
  }
  std::string bytes;
  auto unit = [&](uint32_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += big_endian ? hi : lo;
    bytes += big_endian ? lo : hi;
  };
  for (char32_t c : points) {
    if (c < 0x10000) {
      unit(c);
    } else {
      // Code points from 10000 up need two units. For U+1F600 the rest is F600: its upper bits,
      // 3D, give D83D and its lower ten, 200, give DE00.
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    }
  }
  return bytes;
}

TEST(ReadGedcom, Utf16InBothByteOrders) {
  const std::string text =
      "0 HEAD\r\n1 CHAR UNICODE\r\n0 @I1@ INDI\r\n1 NAME J\xC3\xBCrgen "
      "/\xF0\x9F\x98\x80/\r\n1 RIN 5\r\n0 TRLR\r\n";
  for (bool big_endian : {false, true}) {
    for (bool mark : {true, false}) {
      std::string bytes = to_utf16(text, big_endian);
      // EF BB BF decodes to U+FEFF, which becomes the bytes FF FE or FE FF. Without the mark, the
      // reader has to tell the order from the zero byte beside the first "0".
      if (mark) bytes = to_utf16("\xEF\xBB\xBF", big_endian) + bytes;
      // Blocks of 1 and 3 bytes cut through units and through the surrogate pair in the name, so
      // half a unit must be carried to the next call. With 1, even the first two bytes, which
      // decide the byte order, come in separate calls.
      for (size_t block : {0, 1, 3}) {
        // The set given does not count against the bytes.
        Read r = read(bytes, "ANSEL", block);
        std::string what = std::string(big_endian ? "big" : "little") +
                           "-endian" + (mark ? "" : ", no mark") +
                           ", blocks of " + std::to_string(block);
        ASSERT_TRUE(r.ok) << what << ": " << r.err;
        EXPECT_TRUE(r.file.utf16) << what;
        EXPECT_EQ(describe(r.file),
                  "@I1@ line 3 RIN 5 NAME [J\xC3\xBCrgen /\xF0\x9F\x98\x80/] "
                  "FAMC - FAMS\n")
            << what;
      }
    }
  }
}

TEST(ReadGedcom, MalformedUtf16GivesTheReplacementCharacter) {
  std::string bytes = to_utf16("0 HEAD\r\n0 @I1@ INDI\r\n1 NAME A", false);
  // Little-endian D83D, followed by the unit for "B". That "B" is not the missing low half, so it
  // must survive beside the replacement character.
  bytes += std::string("\x3D\xD8", 2);  // a high surrogate, alone
  bytes += to_utf16("B\r\n0 TRLR\r\n", false);
  bytes += "x";  // an odd last byte, after the end
  Read r = read(bytes);
  ASSERT_TRUE(r.ok) << r.err;
  // The expected text is split before "B" because the compiler would otherwise read it as a
  // further digit of the escape \xBD.
  EXPECT_EQ(describe(r.file),
            "@I1@ line 2 NAME [A\xEF\xBF\xBD"
            "B] FAMC - FAMS\n");
}

// Taking out the slashes can leave new blanks at an end: "Johann //" becomes "Johann " and must
// still lose the last one. The surname keeps its place in the name, so "/Weber/ Johann" is not
// turned round.
TEST(DisplayName, TakesTheSlashesOut) {
  struct Case {
    const char* name;
    const char* shown;
  } cases[] = {
      {"Johann /Weber/", "Johann Weber"},
      {"/Weber/ Johann", "Weber Johann"},
      {"Anna Maria /Weber/ geb. Schmidt", "Anna Maria Weber geb. Schmidt"},
      {"Johann //", "Johann"},
      {"  Johann   /Weber/  ", "Johann Weber"},
      {"/Weber/", "Weber"},
      {"Johann", "Johann"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(display_name(c.name), c.shown);
}

}  // namespace
}  // namespace kin
