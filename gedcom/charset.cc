#include "gedcom/charset.h"

#include <cstring>

#include "platform/utf8_to_utf16.h"

namespace kin {
namespace {

constexpr uint32_t REPLACEMENT = 0xFFFD;

// The upper halves of the code pages, bytes 0x80 to 0xFF; the lower halves
// are ASCII. U+FFFD where the page defines no character.
const uint16_t CP1252_HIGH[128] = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,  // 88
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,  // 98
    0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x00AA, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,  // A8
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x00B9, 0x00BA, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x00BF,  // B8
    0x00C0, 0x00C1, 0x00C2, 0x00C3, 0x00C4, 0x00C5, 0x00C6, 0x00C7,  // C0
    0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,  // C8
    0x00D0, 0x00D1, 0x00D2, 0x00D3, 0x00D4, 0x00D5, 0x00D6, 0x00D7,  // D0
    0x00D8, 0x00D9, 0x00DA, 0x00DB, 0x00DC, 0x00DD, 0x00DE, 0x00DF,  // D8
    0x00E0, 0x00E1, 0x00E2, 0x00E3, 0x00E4, 0x00E5, 0x00E6, 0x00E7,  // E0
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF,  // E8
    0x00F0, 0x00F1, 0x00F2, 0x00F3, 0x00F4, 0x00F5, 0x00F6, 0x00F7,  // F0
    0x00F8, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x00FD, 0x00FE, 0x00FF,  // F8
};

const uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

const uint16_t CP850_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00F8, 0x00A3, 0x00D8, 0x00D7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x00AE, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x00C1, 0x00C2, 0x00C0,  // B0
    0x00A9, 0x2563, 0x2551, 0x2557, 0x255D, 0x00A2, 0x00A5, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x00E3, 0x00C3,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x00A4,  // C8
    0x00F0, 0x00D0, 0x00CA, 0x00CB, 0x00C8, 0x0131, 0x00CD, 0x00CE,  // D0
    0x00CF, 0x2518, 0x250C, 0x2588, 0x2584, 0x00A6, 0x00CC, 0x2580,  // D8
    0x00D3, 0x00DF, 0x00D4, 0x00D2, 0x00F5, 0x00D5, 0x00B5, 0x00FE,  // E0
    0x00DE, 0x00DA, 0x00DB, 0x00D9, 0x00FD, 0x00DD, 0x00AF, 0x00B4,  // E8
    0x00AD, 0x00B1, 0x2017, 0x00BE, 0x00B6, 0x00A7, 0x00F7, 0x00B8,  // F0
    0x00B0, 0x00A8, 0x00B7, 0x00B9, 0x00B3, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// ANSEL's spacing characters, bytes 0xA1 to 0xCF. 0xBE, 0xBF, 0xCD, 0xCE
// and 0xCF are GEDCOM's additions (empty box, black box, midline e,
// midline o, es-zet); 0xC7 and 0xC8 (es-zet, euro) are later ones of the
// library world that exporters use too.
const uint16_t ANSEL_SPACING[0xCF - 0xA1 + 1] = {
    0x0141, 0x00D8, 0x0110, 0x00DE, 0x00C6, 0x0152, 0x02B9,  // A1
    0x00B7, 0x266D, 0x00AE, 0x00B1, 0x01A0, 0x01AF, 0x02BC,  // A8
    0xFFFD, 0x02BB, 0x0142, 0x00F8, 0x0111, 0x00FE, 0x00E6,  // AF
    0x0153, 0x02BA, 0x0131, 0x00A3, 0x00F0, 0xFFFD, 0x01A1,  // B6
    0x01B0, 0x25A1, 0x25A0, 0x00B0, 0x2113, 0x2117, 0x00A9,  // BD
    0x266F, 0x00BF, 0x00A1, 0x00DF, 0x20AC, 0xFFFD, 0xFFFD,  // C4
    0xFFFD, 0xFFFD, 0x0065, 0x006F, 0x00DF,                  // CB
};

// ANSEL's combining marks, bytes 0xE0 to 0xFE; 0 where none is defined.
const uint16_t ANSEL_MARKS[0xFE - 0xE0 + 1] = {
    0x0309,  // E0 hook above
    0x0300,  // E1 grave
    0x0301,  // E2 acute
    0x0302,  // E3 circumflex
    0x0303,  // E4 tilde
    0x0304,  // E5 macron
    0x0306,  // E6 breve
    0x0307,  // E7 dot above
    0x0308,  // E8 diaeresis, umlaut
    0x030C,  // E9 caron, hacek
    0x030A,  // EA ring above
    0xFE20,  // EB ligature, left half
    0xFE21,  // EC ligature, right half
    0x0315,  // ED comma above right
    0x030B,  // EE double acute
    0x0310,  // EF candrabindu
    0x0327,  // F0 cedilla
    0x0328,  // F1 ogonek
    0x0323,  // F2 dot below
    0x0324,  // F3 diaeresis below
    0x0325,  // F4 ring below
    0x0333,  // F5 double low line
    0x0332,  // F6 low line
    0x0326,  // F7 comma below
    0x031C,  // F8 left half ring below
    0x032E,  // F9 breve below
    0xFE22,  // FA double tilde, left half
    0xFE23,  // FB double tilde, right half
    0,       // FC
    0,       // FD
    0x0313,  // FE comma above
};

// The precomposed characters of Unicode for one ANSEL mark on the letters
// A to Z and a to z: `composed[i]` is `letters[i]` with the mark. Made from
// Unicode's canonical compositions; marks without any are left out.
struct Composition {
  unsigned char mark;  // the ANSEL byte
  const char* letters;
  const char16_t* composed;
};
const Composition COMPOSITIONS[] = {
    {0xE0, "AEIOUYaeiouy",
     u"\u1EA2\u1EBA\u1EC8\u1ECE\u1EE6\u1EF6\u1EA3\u1EBB\u1EC9\u1ECF\u1EE7"
     u"\u1EF7"},
    {0xE1, "AEINOUWYaeinouwy",
     u"\u00C0\u00C8\u00CC\u01F8\u00D2\u00D9\u1E80\u1EF2\u00E0\u00E8\u00EC"
     u"\u01F9\u00F2\u00F9\u1E81\u1EF3"},
    {0xE2, "ACEGIKLMNOPRSUWYZacegiklmnoprsuwyz",
     u"\u00C1\u0106\u00C9\u01F4\u00CD\u1E30\u0139\u1E3E\u0143\u00D3\u1E54"
     u"\u0154\u015A\u00DA\u1E82\u00DD\u0179\u00E1\u0107\u00E9\u01F5\u00ED"
     u"\u1E31\u013A\u1E3F\u0144\u00F3\u1E55\u0155\u015B\u00FA\u1E83\u00FD"
     u"\u017A"},
    {0xE3, "ACEGHIJOSUWYZaceghijosuwyz",
     u"\u00C2\u0108\u00CA\u011C\u0124\u00CE\u0134\u00D4\u015C\u00DB\u0174"
     u"\u0176\u1E90\u00E2\u0109\u00EA\u011D\u0125\u00EE\u0135\u00F4\u015D"
     u"\u00FB\u0175\u0177\u1E91"},
    {0xE4, "AEINOUVYaeinouvy",
     u"\u00C3\u1EBC\u0128\u00D1\u00D5\u0168\u1E7C\u1EF8\u00E3\u1EBD\u0129"
     u"\u00F1\u00F5\u0169\u1E7D\u1EF9"},
    {0xE5, "AEGIOUYaegiouy",
     u"\u0100\u0112\u1E20\u012A\u014C\u016A\u0232\u0101\u0113\u1E21\u012B"
     u"\u014D\u016B\u0233"},
    {0xE6, "AEGIOUaegiou",
     u"\u0102\u0114\u011E\u012C\u014E\u016C\u0103\u0115\u011F\u012D\u014F"
     u"\u016D"},
    {0xE7, "ABCDEFGHIMNOPRSTWXYZabcdefghmnoprstwxyz",
     u"\u0226\u1E02\u010A\u1E0A\u0116\u1E1E\u0120\u1E22\u0130\u1E40\u1E44"
     u"\u022E\u1E56\u1E58\u1E60\u1E6A\u1E86\u1E8A\u1E8E\u017B\u0227\u1E03"
     u"\u010B\u1E0B\u0117\u1E1F\u0121\u1E23\u1E41\u1E45\u022F\u1E57\u1E59"
     u"\u1E61\u1E6B\u1E87\u1E8B\u1E8F\u017C"},
    {0xE8, "AEHIOUWXYaehiotuwxy",
     u"\u00C4\u00CB\u1E26\u00CF\u00D6\u00DC\u1E84\u1E8C\u0178\u00E4\u00EB"
     u"\u1E27\u00EF\u00F6\u1E97\u00FC\u1E85\u1E8D\u00FF"},
    {0xE9, "ACDEGHIKLNORSTUZacdeghijklnorstuz",
     u"\u01CD\u010C\u010E\u011A\u01E6\u021E\u01CF\u01E8\u013D\u0147\u01D1"
     u"\u0158\u0160\u0164\u01D3\u017D\u01CE\u010D\u010F\u011B\u01E7\u021F"
     u"\u01D0\u01F0\u01E9\u013E\u0148\u01D2\u0159\u0161\u0165\u01D4\u017E"},
    {0xEA, "AUauwy", u"\u00C5\u016E\u00E5\u016F\u1E98\u1E99"},
    {0xEE, "OUou", u"\u0150\u0170\u0151\u0171"},
    {0xF0, "CDEGHKLNRSTcdeghklnrst",
     u"\u00C7\u1E10\u0228\u0122\u1E28\u0136\u013B\u0145\u0156\u015E\u0162"
     u"\u00E7\u1E11\u0229\u0123\u1E29\u0137\u013C\u0146\u0157\u015F\u0163"},
    {0xF1, "AEIOUaeiou",
     u"\u0104\u0118\u012E\u01EA\u0172\u0105\u0119\u012F\u01EB\u0173"},
    {0xF2, "ABDEHIKLMNORSTUVWYZabdehiklmnorstuvwyz",
     u"\u1EA0\u1E04\u1E0C\u1EB8\u1E24\u1ECA\u1E32\u1E36\u1E42\u1E46\u1ECC"
     u"\u1E5A\u1E62\u1E6C\u1EE4\u1E7E\u1E88\u1EF4\u1E92\u1EA1\u1E05\u1E0D"
     u"\u1EB9\u1E25\u1ECB\u1E33\u1E37\u1E43\u1E47\u1ECD\u1E5B\u1E63\u1E6D"
     u"\u1EE5\u1E7F\u1E89\u1EF5\u1E93"},
    {0xF3, "Uu", u"\u1E72\u1E73"},
    {0xF4, "Aa", u"\u1E00\u1E01"},
    {0xF7, "STst", u"\u0218\u021A\u0219\u021B"},
    {0xF9, "Hh", u"\u1E2A\u1E2B"},
};

// A character of the text for people to read; see append_text.
void put_char(uint32_t code_point, std::string* utf8) {
  if (code_point == '\t') {
    code_point = ' ';
  } else if (code_point < 0x20 || (code_point >= 0x7F && code_point <= 0x9F)) {
    code_point = REPLACEMENT;
  }
  append_utf8(code_point, utf8);
}

uint32_t ansel_mark(unsigned char byte) {
  return byte >= 0xE0 && byte <= 0xFE ? ANSEL_MARKS[byte - 0xE0] : 0;
}

uint32_t ansel_character(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte == 0x8D) return 0x200D;  // joiner
  if (byte == 0x8E) return 0x200C;  // non-joiner
  if (byte >= 0xA1 && byte <= 0xCF) return ANSEL_SPACING[byte - 0xA1];
  return REPLACEMENT;
}

// The precomposed character of `letter` with the ANSEL mark `mark`, or 0.
uint32_t composed(unsigned char mark, uint32_t letter) {
  if (letter == 0 || letter >= 0x80) return 0;
  for (const Composition& c : COMPOSITIONS) {
    if (c.mark != mark) continue;
    const char* at = strchr(c.letters, static_cast<int>(letter));
    return at == nullptr ? 0 : c.composed[at - c.letters];
  }
  return 0;
}

void append_ansel(const unsigned char* bytes, size_t size, std::string* utf8) {
  size_t i = 0;
  while (i < size) {
    size_t marks = i;
    while (i < size && ansel_mark(bytes[i]) != 0) ++i;
    if (i == size) {
      // Marks at the end, with no letter to go on.
      put_char(REPLACEMENT, utf8);
      return;
    }
    uint32_t letter = ansel_character(bytes[i++]);
    size_t mark_count = i - 1 - marks;
    uint32_t one = mark_count == 1 ? composed(bytes[marks], letter) : 0;
    if (one != 0) {
      append_utf8(one, utf8);
      continue;
    }
    put_char(letter, utf8);
    for (size_t m = marks; m < marks + mark_count; ++m) {
      append_utf8(ansel_mark(bytes[m]), utf8);
    }
  }
}

// Reads the UTF-8 sequence at `bytes`, as Unicode's table of well-formed
// byte sequences has it: true with its code point when one is there. In
// either case *taken is its length, or where it is broken the length of its
// longest well-formed start (at least 1), which one U+FFFD stands for: the
// next character starts at the first byte that cannot continue it.
bool utf8_sequence(const unsigned char* bytes, size_t size,
                   uint32_t* code_point, size_t* taken) {
  Utf8Lead lead = utf8_lead(bytes[0]);
  *taken = 1;
  if (lead.length == 0) return false;
  uint32_t value = lead.value;
  for (size_t k = 1; k < lead.length; ++k) {
    if (k >= size) return false;
    unsigned char b = bytes[k];
    unsigned char low = k == 1 ? lead.low : 0x80;
    unsigned char high = k == 1 ? lead.high : 0xBF;
    if (b < low || b > high) return false;
    value = (value << 6) | (b & 0x3Fu);
    *taken = k + 1;
  }
  *code_point = value;
  return true;
}

void append_utf8_text(const unsigned char* bytes, size_t size,
                      std::string* utf8) {
  size_t i = 0;
  while (i < size) {
    uint32_t code_point = REPLACEMENT;
    size_t taken = 1;
    if (!utf8_sequence(bytes + i, size - i, &code_point, &taken)) {
      code_point = REPLACEMENT;
    }
    put_char(code_point, utf8);
    i += taken;
  }
}

void put_unit(Utf16Decoder* decoder, uint32_t unit, std::string* utf8) {
  if (decoder->high_surrogate != 0) {
    uint32_t high = decoder->high_surrogate;
    decoder->high_surrogate = 0;
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
      append_utf8(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00), utf8);
      return;
    }
    append_utf8(REPLACEMENT, utf8);
  }
  if (unit >= 0xD800 && unit <= 0xDBFF) {
    decoder->high_surrogate = unit;
    return;
  }
  append_utf8(unit, utf8);  // a lone low surrogate gives U+FFFD there
}

uint32_t unit_of(const Utf16Decoder& decoder, unsigned char first,
                 unsigned char second) {
  return decoder.big_endian ? (uint32_t{first} << 8) | second
                            : (uint32_t{second} << 8) | first;
}

std::string upper_trimmed(const std::string& name) {
  size_t begin = name.find_first_not_of(" \t");
  if (begin == std::string::npos) return std::string();
  size_t end = name.find_last_not_of(" \t") + 1;
  std::string text = name.substr(begin, end - begin);
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace

const char CHARSET_NAMES[] =
    "ANSEL, ASCII, ANSI, IBMPC, IBM PC, CP850, UTF-8, UNICODE";

bool charset_named(const std::string& name, Charset* charset) {
  struct Named {
    const char* name;
    Charset charset;
  };
  static const Named NAMES[] = {
      {"ANSEL", CHARSET_ANSEL},    {"ASCII", CHARSET_ASCII},
      {"US-ASCII", CHARSET_ASCII}, {"ANSI", CHARSET_CP1252},
      {"CP1252", CHARSET_CP1252},  {"WINDOWS-1252", CHARSET_CP1252},
      {"IBMPC", CHARSET_CP437},    {"IBM PC", CHARSET_CP437},
      {"CP437", CHARSET_CP437},    {"IBM437", CHARSET_CP437},
      {"CP850", CHARSET_CP850},    {"IBM850", CHARSET_CP850},
      {"UTF-8", CHARSET_UTF8},     {"UTF8", CHARSET_UTF8},
      {"UNICODE", CHARSET_UTF8},
  };
  std::string key = upper_trimmed(name);
  for (const Named& n : NAMES) {
    if (key == n.name) {
      *charset = n.charset;
      return true;
    }
  }
  return false;
}

void append_utf8(uint32_t code_point, std::string* utf8) {
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
    code_point = REPLACEMENT;
  }
  if (code_point < 0x80) {
    *utf8 += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    *utf8 += static_cast<char>(0xC0 | (code_point >> 6));
    *utf8 += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    *utf8 += static_cast<char>(0xE0 | (code_point >> 12));
    *utf8 += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *utf8 += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    *utf8 += static_cast<char>(0xF0 | (code_point >> 18));
    *utf8 += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    *utf8 += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    *utf8 += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

void append_text(Charset charset, const unsigned char* bytes, size_t size,
                 std::string* utf8) {
  const uint16_t* high = nullptr;
  switch (charset) {
    case CHARSET_ANSEL:
      append_ansel(bytes, size, utf8);
      return;
    case CHARSET_UTF8:
      append_utf8_text(bytes, size, utf8);
      return;
    case CHARSET_ASCII:
      break;
    case CHARSET_CP1252:
      high = CP1252_HIGH;
      break;
    case CHARSET_CP437:
      high = CP437_HIGH;
      break;
    case CHARSET_CP850:
      high = CP850_HIGH;
      break;
  }
  for (size_t i = 0; i < size; ++i) {
    unsigned char b = bytes[i];
    if (b < 0x80) {
      put_char(b, utf8);
    } else {
      put_char(high == nullptr ? REPLACEMENT : high[b - 0x80], utf8);
    }
  }
}

void utf16_to_utf8(Utf16Decoder* decoder, const unsigned char* bytes,
                   size_t size, std::string* utf8) {
  size_t i = 0;
  if (decoder->pending_byte >= 0 && size > 0) {
    unsigned char first = static_cast<unsigned char>(decoder->pending_byte);
    decoder->pending_byte = -1;
    put_unit(decoder, unit_of(*decoder, first, bytes[0]), utf8);
    i = 1;
  }
  for (; i + 1 < size; i += 2) {
    put_unit(decoder, unit_of(*decoder, bytes[i], bytes[i + 1]), utf8);
  }
  if (i < size) decoder->pending_byte = bytes[i];
}

void finish_utf16(Utf16Decoder* decoder, std::string* utf8) {
  if (decoder->high_surrogate != 0) append_utf8(REPLACEMENT, utf8);
  if (decoder->pending_byte >= 0) append_utf8(REPLACEMENT, utf8);
  decoder->high_surrogate = 0;
  decoder->pending_byte = -1;
}

}  // namespace kin
