#include "gedcom/charset.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#if __has_include(<iconv.h>)
#include <iconv.h>
#define KIN_HAVE_ICONV 1
#endif

namespace kin {
namespace {

// UTF-8 of code points, built by hand so that the expectations do not
// rest on the encoder under test.
std::string u8(std::initializer_list<uint32_t> code_points) {
  std::string text;
  for (uint32_t c : code_points) {
    if (c < 0x80) {
      text += static_cast<char>(c);
    } else if (c < 0x800) {
      text += static_cast<char>(0xC0 | (c >> 6));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += static_cast<char>(0xE0 | (c >> 12));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      text += static_cast<char>(0xF0 | (c >> 18));
      text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      text += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return text;
}

const uint32_t FFFD = 0xFFFD;

std::string decode(Charset charset, const std::string& bytes) {
  std::string text;
  append_text(charset, reinterpret_cast<const unsigned char*>(bytes.data()),
              bytes.size(), &text);
  return text;
}

TEST(AppendUtf8, EncodesEachLengthAndRefusesWhatIsNoCharacter) {
  struct Case {
    uint32_t code_point;
    std::string bytes;
  } cases[] = {
      {0x41, "A"},
      {0xE4, "\xC3\xA4"},
      {0x7FF, "\xDF\xBF"},
      {0x20AC, "\xE2\x82\xAC"},
      {0x1F600, "\xF0\x9F\x98\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
      {0xD800, "\xEF\xBF\xBD"},    // a surrogate
      {0x110000, "\xEF\xBF\xBD"},  // beyond Unicode
  };
  for (const Case& c : cases) {
    std::string text;
    append_utf8(c.code_point, &text);
    EXPECT_EQ(text, c.bytes) << std::hex << c.code_point;
  }
}

TEST(CharsetNamed, KnowsTheHeaderNamesAndTheCommonOthers) {
  struct Case {
    const char* name;
    bool known;
    Charset charset;
  } cases[] = {
      {"ANSEL", true, CHARSET_ANSEL},
      {"ansel", true, CHARSET_ANSEL},
      {" ANSEL ", true, CHARSET_ANSEL},  // blanks around it
      {"ASCII", true, CHARSET_ASCII},
      {"ANSI", true, CHARSET_CP1252},
      {"Windows-1252", true, CHARSET_CP1252},
      {"IBMPC", true, CHARSET_CP437},
      {"IBM PC", true, CHARSET_CP437},
      {"CP437", true, CHARSET_CP437},
      {"CP850", true, CHARSET_CP850},
      {"ibm850", true, CHARSET_CP850},
      {"UTF-8", true, CHARSET_UTF8},
      {"UTF8", true, CHARSET_UTF8},
      // UTF-16 is told by the bytes; in a file of single bytes the name can
      // only mean UTF-8.
      {"UNICODE", true, CHARSET_UTF8},
      {"MACINTOSH", false, CHARSET_ANSEL},
      {"IBM  PC", false, CHARSET_ANSEL},
      {"", false, CHARSET_ANSEL},
  };
  for (const Case& c : cases) {
    Charset charset = CHARSET_ANSEL;
    EXPECT_EQ(charset_named(c.name, &charset), c.known) << c.name;
    EXPECT_EQ(charset, c.charset) << c.name;
  }
}

TEST(Ansel, EachSpacingCharacter) {
  struct Case {
    unsigned char byte;
    uint32_t code_point;  // FFFD where ANSEL has none
  } cases[] = {
      {0x8D, 0x200D},  // zero width joiner
      {0x8E, 0x200C},  // zero width non-joiner
      {0xA1, 0x0141},  // L with stroke
      {0xA2, 0x00D8},  // O with stroke
      {0xA3, 0x0110},  // D with stroke
      {0xA4, 0x00DE},  // thorn
      {0xA5, 0x00C6},  // AE
      {0xA6, 0x0152},  // OE
      {0xA7, 0x02B9},  // soft sign
      {0xA8, 0x00B7},  // middle dot
      {0xA9, 0x266D},  // music flat
      {0xAA, 0x00AE},  // registered sign
      {0xAB, 0x00B1},  // plus or minus
      {0xAC, 0x01A0},  // O with horn
      {0xAD, 0x01AF},  // U with horn
      {0xAE, 0x02BC},  // alif
      {0xAF, FFFD},    // not defined
      {0xB0, 0x02BB},  // ayn
      {0xB1, 0x0142},  // l with stroke
      {0xB2, 0x00F8},  // o with stroke
      {0xB3, 0x0111},  // d with stroke
      {0xB4, 0x00FE},  // thorn
      {0xB5, 0x00E6},  // ae
      {0xB6, 0x0153},  // oe
      {0xB7, 0x02BA},  // hard sign
      {0xB8, 0x0131},  // dotless i
      {0xB9, 0x00A3},  // pound sign
      {0xBA, 0x00F0},  // eth
      {0xBB, FFFD},    // not defined
      {0xBC, 0x01A1},  // o with horn
      {0xBD, 0x01B0},  // u with horn
      {0xBE, 0x25A1},  // empty box
      {0xBF, 0x25A0},  // black box
      {0xC0, 0x00B0},  // degree sign
      {0xC1, 0x2113},  // script l
      {0xC2, 0x2117},  // sound recording copyright
      {0xC3, 0x00A9},  // copyright sign
      {0xC4, 0x266F},  // music sharp
      {0xC5, 0x00BF},  // inverted question mark
      {0xC6, 0x00A1},  // inverted exclamation mark
      {0xC7, 0x00DF},  // es-zet
      {0xC8, 0x20AC},  // euro sign
      {0xC9, FFFD},    // not defined
      {0xCC, FFFD},    // not defined
      {0xCD, 0x0065},  // midline e
      {0xCE, 0x006F},  // midline o
      {0xCF, 0x00DF},  // es-zet
      {0xD0, FFFD},    // not defined
      {0xDF, FFFD},    // not defined
      {0xFC, FFFD},    // not defined
      {0xFD, FFFD},    // not defined
      {0xFF, FFFD},    // not defined
      {0x80, FFFD},    // not defined
      {0xA0, FFFD},    // not defined
  };
  for (const Case& c : cases) {
    std::string bytes = "x";
    bytes += static_cast<char>(c.byte);
    EXPECT_EQ(decode(CHARSET_ANSEL, bytes), u8({'x', c.code_point}))
        << std::hex << unsigned{c.byte};
  }
}

TEST(Ansel, EachCombiningMarkFollowsItsLetter) {
  struct Case {
    unsigned char byte;
    uint32_t mark;
  } cases[] = {
      {0xE0, 0x0309}, {0xE1, 0x0300}, {0xE2, 0x0301}, {0xE3, 0x0302},
      {0xE4, 0x0303}, {0xE5, 0x0304}, {0xE6, 0x0306}, {0xE7, 0x0307},
      {0xE8, 0x0308}, {0xE9, 0x030C}, {0xEA, 0x030A}, {0xEB, 0xFE20},
      {0xEC, 0xFE21}, {0xED, 0x0315}, {0xEE, 0x030B}, {0xEF, 0x0310},
      {0xF0, 0x0327}, {0xF1, 0x0328}, {0xF2, 0x0323}, {0xF3, 0x0324},
      {0xF4, 0x0325}, {0xF5, 0x0333}, {0xF6, 0x0332}, {0xF7, 0x0326},
      {0xF8, 0x031C}, {0xF9, 0x032E}, {0xFA, 0xFE22}, {0xFB, 0xFE23},
      {0xFE, 0x0313},
  };
  for (const Case& c : cases) {
    // No letter has a precomposed form with "q" and any of these marks,
    // nor does a digit.
    for (char letter : {'q', '7'}) {
      std::string bytes;
      bytes += static_cast<char>(c.byte);
      bytes += letter;
      EXPECT_EQ(decode(CHARSET_ANSEL, bytes),
                u8({static_cast<uint32_t>(letter), c.mark}))
          << std::hex << unsigned{c.byte};
    }
  }
}

TEST(Ansel, ComposesWhereUnicodeHasTheCharacter) {
  struct Case {
    const char* bytes;
    std::string text;
    const char* what;
  } cases[] = {
      {"M\xE8uller", u8({'M', 0xFC, 'l', 'l', 'e', 'r'}), "umlaut"},
      {"\xE8O", u8({0xD6}), "capital letter"},
      {"Dvo\xE9r\xE2"
       "ak",
       u8({'D', 'v', 'o', 0x159, 0xE1, 'k'}), "caron, acute"},
      {"Fran\xF0"
       "cois",
       u8({'F', 'r', 'a', 'n', 0xE7, 'o', 'i', 's'}), "cedilla"},
      {"\xEA"
       "A",
       u8({0xC5}), "ring above"},
      {"Erd\xEEos", u8({'E', 'r', 'd', 0x151, 's'}), "double acute"},
      {"\xE2z", u8({0x17A}), "beyond Latin-1"},
      {"\xF2"
       "d",
       u8({0x1E0D}), "Latin Extended Additional"},
      // Two marks: the letter, then both marks in their order.
      {"\xE3\xF2"
       "e",
       u8({'e', 0x302, 0x323}), "two marks"},
      // A letter outside A to Z stays with its mark.
      {"\xE2\xB2", u8({0xF8, 0x301}), "o with stroke"},
      {"\xE2 ", u8({' ', 0x301}), "a spacing accent"},
      // The ligature halves around two letters.
      {"\xEBt\xECs", u8({'t', 0xFE20, 's', 0xFE21}), "ligature"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(CHARSET_ANSEL, c.bytes), c.text) << c.what;
  }
}

TEST(Ansel, MalformedBytesGiveTheReplacementCharacter) {
  struct Case {
    std::string bytes;
    std::string text;
    const char* what;
  } cases[] = {
      {"ab\xE8", u8({'a', 'b', FFFD}), "a mark at the end"},
      {"\xE8\xE2", u8({FFFD}), "marks with no letter"},
      {"\xE8\x1b", u8({FFFD, 0x308}), "a mark on a control character"},
      {"\xE8\x80", u8({FFFD, 0x308}), "a mark on an undefined byte"},
      {"a\x1b[2Jb", u8({'a', FFFD, '[', '2', 'J', 'b'}), "an escape"},
      {"a\tb", "a b", "a tab"},
      {std::string("a\0b", 3), u8({'a', FFFD, 'b'}), "a zero byte"},
      {"a\x7F", u8({'a', FFFD}), "delete"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(CHARSET_ANSEL, c.bytes), c.text) << c.what;
  }
}

TEST(Utf8, PassesWellFormedTextAndReplacesEachBrokenSequenceOnce) {
  struct Case {
    std::string bytes;
    std::string text;
    const char* what;
  } cases[] = {
      {"J\xC3\xB6rg \xE2\x82\xAC \xF0\x9F\x98\x80",
       u8({'J', 0xF6, 'r', 'g', ' ', 0x20AC, ' ', 0x1F600}), "well formed"},
      {"\x80", u8({FFFD}), "a lone continuation byte"},
      {"\xC0\x80", u8({FFFD, FFFD}), "an overlong zero"},
      {"\xE0\x80\x80", u8({FFFD, FFFD, FFFD}), "an overlong three bytes"},
      {"\xED\xA0\x80", u8({FFFD, FFFD, FFFD}), "a surrogate"},
      {"\xF4\x90\x80\x80", u8({FFFD, FFFD, FFFD, FFFD}), "above U+10FFFF"},
      {"\xE2\x82", u8({FFFD}), "cut off at the end"},
      {"\xE2\x82"
       "A",
       u8({FFFD, 'A'}), "cut off before a letter"},
      {"\xF0\x9F\x98"
       "A",
       u8({FFFD, 'A'}), "four bytes cut off"},
      {"\xFF\xFE", u8({FFFD, FFFD}), "bytes that never occur"},
      {"\xC2\x85", u8({FFFD}), "a C1 control character"},
      {"\x1b]0;x\x07", u8({FFFD, ']', '0', ';', 'x', FFFD}), "controls"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode(CHARSET_UTF8, c.bytes), c.text) << c.what;
  }
}

TEST(Ascii, BytesAboveSevenBitsAreNotDefined) {
  EXPECT_EQ(decode(CHARSET_ASCII, "M\xFCller \x1b"),
            u8({'M', FFFD, 'l', 'l', 'e', 'r', ' ', FFFD}));
}

// The code pages, byte by byte, as the system's iconv has them: a byte that
// iconv refuses, or that it turns into a control character, is U+FFFD.
TEST(CodePages, EqualTheSystemsIconvTables) {
#ifndef KIN_HAVE_ICONV
  GTEST_SKIP() << "no iconv on this system to compare the code pages with";
#else
  struct Page {
    Charset charset;
    const char* iconv_name;
  } pages[] = {
      {CHARSET_CP437, "CP437"},
      {CHARSET_CP850, "CP850"},
      {CHARSET_CP1252, "CP1252"},
  };
  for (const Page& page : pages) {
    iconv_t cd = iconv_open("UTF-8", page.iconv_name);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
      GTEST_SKIP() << "iconv has no " << page.iconv_name;
    }
    for (unsigned b = 0x20; b <= 0xFF; ++b) {
      if (b == 0x7F) continue;
      char in[1] = {static_cast<char>(b)};
      char out[8] = {};
      char* in_at = in;
      char* out_at = out;
      size_t in_left = 1, out_left = sizeof out;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      size_t done = iconv(cd, &in_at, &in_left, &out_at, &out_left);
      std::string expected(out, out_at);
      bool control = expected.size() == 2 &&
                     static_cast<unsigned char>(expected[0]) == 0xC2 &&
                     static_cast<unsigned char>(expected[1]) < 0xA0;
      if (done == static_cast<size_t>(-1) || control) expected = u8({FFFD});
      std::string bytes(1, static_cast<char>(b));
      EXPECT_EQ(decode(page.charset, bytes), expected)
          << page.iconv_name << " byte 0x" << std::hex << b;
    }
    iconv_close(cd);
  }
#endif
}

TEST(CodePages, ControlCharactersAreReplaced) {
  for (Charset charset : {CHARSET_CP437, CHARSET_CP850, CHARSET_CP1252}) {
    EXPECT_EQ(decode(charset, "a\x01\x1b\x7F\tb"),
              u8({'a', FFFD, FFFD, FFFD, ' ', 'b'}));
  }
}

std::string utf16(Utf16Decoder decoder, const std::string& bytes,
                  size_t block) {
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += block) {
    size_t n = std::min(block, bytes.size() - i);
    utf16_to_utf8(&decoder, reinterpret_cast<const unsigned char*>(&bytes[i]),
                  n, &text);
  }
  finish_utf16(&decoder, &text);
  return text;
}

// Units as little-endian bytes; big-endian swaps each pair.
std::string units(std::initializer_list<uint16_t> list, bool big_endian) {
  std::string bytes;
  for (uint16_t u : list) {
    char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>(u >> 8);
    bytes += big_endian ? hi : lo;
    bytes += big_endian ? lo : hi;
  }
  return bytes;
}

TEST(Utf16, BothByteOrdersInBlocksOfAnySize) {
  struct Case {
    std::vector<uint16_t> units;
    std::string text;
    const char* what;
  } cases[] = {
      {{'0', ' ', 'H', 0xFC, 0x20AC},
       u8({'0', ' ', 'H', 0xFC, 0x20AC}),
       "one unit each"},
      {{0xD83D, 0xDE00}, u8({0x1F600}), "a surrogate pair"},
      {{0xD83D, 'A'}, u8({FFFD, 'A'}), "a high surrogate alone"},
      {{'A', 0xDE00}, u8({'A', FFFD}), "a low surrogate alone"},
      {{'A', 0xD83D}, u8({'A', FFFD}), "a high surrogate at the end"},
      {{'\r', '\n', 0x1B}, "\r\n\x1b", "controls pass before the lines"},
  };
  for (const Case& c : cases) {
    for (bool big_endian : {false, true}) {
      std::string bytes;
      for (uint16_t u : c.units) bytes += units({u}, big_endian);
      for (size_t block : {1, 2, 3, 1000}) {
        Utf16Decoder decoder;
        decoder.big_endian = big_endian;
        EXPECT_EQ(utf16(decoder, bytes, block), c.text)
            << c.what << (big_endian ? ", big-endian" : ", little-endian")
            << ", blocks of " << block;
      }
    }
  }
}

TEST(Utf16, AnOddLastByteIsReplaced) {
  Utf16Decoder decoder;
  EXPECT_EQ(utf16(decoder, std::string("A\0B", 3), 1), u8({'A', FFFD}));
}

}  // namespace
}  // namespace kin
