// The character sets that GEDCOM files are written in, and their decoding
// into UTF-8. Everything here turns bytes into text for people to read:
// a byte that its set does not define, a broken sequence or a control
// character becomes U+FFFD, the replacement character, so that no input can
// put a terminal's control sequences into a listing or leave invalid UTF-8
// in it.

#ifndef GEDCOM_CHARSET_H_
#define GEDCOM_CHARSET_H_

#include <cstddef>
#include <cstdint>
#include <string>

namespace kin {

// The sets a file's text can be decoded from. UTF-16 is no member: it is
// told by the file's first bytes and turned into UTF-8 before the lines are
// read (utf16_to_utf8), whatever the header names.
enum Charset : uint8_t {
  CHARSET_ANSEL,   // "ANSEL", the default of GEDCOM 5.5
  CHARSET_ASCII,   // "ASCII": bytes above 0x7F are not defined
  CHARSET_CP1252,  // "ANSI": Windows code page 1252
  CHARSET_CP437,   // "IBMPC", "IBM PC": DOS code page 437
  CHARSET_CP850,   // "CP850": DOS code page 850, Western Europe
  CHARSET_UTF8,    // "UTF-8"; also "UNICODE" in a file of single bytes
};

// The names that charset_named knows, for messages.
extern const char CHARSET_NAMES[];

// The set that `name` names, as a header's CHAR line or a user gives it:
// the names of CHARSET_NAMES and a few common others (CP1252,
// WINDOWS-1252, CP437, UTF8, UTF-16...), in any letter case, blanks around
// it ignored. False for any other name.
bool charset_named(const std::string& name, Charset* charset);

// Appends the UTF-8 of one code point; a surrogate or a value above
// U+10FFFF gives U+FFFD.
void append_utf8(uint32_t code_point, std::string* utf8);

// Appends the UTF-8 text of `size` bytes in `charset`: a tab as a blank,
// every other control character (U+0000 to U+001F, U+007F to U+009F) and
// every byte that the set leaves undefined as U+FFFD. In ANSEL, where a
// combining mark stands before the letter it marks, the letter comes first
// and its marks follow in their order, as Unicode has them; a letter of
// A to Z or a to z with exactly one mark that Unicode has a precomposed
// character for is that character ("a" with a diaeresis is U+00E4), so
// that consoles without combining marks show it. Marks with no letter
// after them give one U+FFFD.
void append_text(Charset charset, const unsigned char* bytes, size_t size,
                 std::string* utf8);

// UTF-16 in either byte order, turned into UTF-8 as it arrives in blocks
// of any size: a unit split between two blocks, or a surrogate pair, is
// joined. An unpaired surrogate gives U+FFFD. Control characters pass
// unchanged: this is the file's text before it is split into lines.
struct Utf16Decoder {
  bool big_endian = false;
  int pending_byte = -1;        // the first byte of a unit split by a block
  uint32_t high_surrogate = 0;  // waiting for its low half; 0 for none
};
void utf16_to_utf8(Utf16Decoder* decoder, const unsigned char* bytes,
                   size_t size, std::string* utf8);
// At the end of the file: a lone last byte or a high surrogate with nothing
// after it gives U+FFFD.
void finish_utf16(Utf16Decoder* decoder, std::string* utf8);

}  // namespace kin

#endif  // GEDCOM_CHARSET_H_
