// UTF-8 turned into UTF-16: what a console that takes wide characters is
// given of text that the tools write as UTF-8 bytes.

#ifndef PLATFORM_UTF8_TO_UTF16_H_
#define PLATFORM_UTF8_TO_UTF16_H_

#include <cstddef>
#include <cstdint>

namespace kin {

// What a lead byte starts, as Unicode's table of well-formed UTF-8 byte
// sequences has it: the sequence's length (0 for a byte that starts none: a
// continuation byte, C0, C1, F5 to FF), the bits of the code point it
// holds, and the range its second byte must lie in (narrower after E0, ED,
// F0 and F4, so that no overlong form, surrogate or code point beyond
// U+10FFFF gets through). Every reader of UTF-8 in the tools goes by it.
struct Utf8Lead {
  size_t length = 0;
  uint32_t value = 0;
  unsigned char low = 0x80, high = 0xBF;
};
Utf8Lead utf8_lead(unsigned char lead);

// The sequence that the bytes so far leave open: its code point as far as
// it has come, how many continuation bytes it still needs, and the range
// the next one must lie in (narrower after E0, ED, F0 and F4, so that no
// overlong form, surrogate or code point beyond U+10FFFF gets through).
struct Utf8Decoder {
  uint32_t code_point = 0;
  int needed = 0;
  unsigned char lowest = 0x80;
  unsigned char highest = 0xBF;
};

// Writes to `out` the UTF-16 code units of `size` more bytes and returns
// how many it wrote; a sequence that the bytes leave open waits in
// `decoder` for the next call. Each byte that cannot be part of a valid
// sequence, and each sequence broken off, gives one U+FFFD, and the byte
// that broke it off is read afresh. `out` is wchar_t because the console
// takes that: 16 bits on Windows, and a unit fits in any wider one.
// REQUIRES: `out` has room for 2 * size units.
size_t decode_utf8(Utf8Decoder* decoder, const char* bytes, size_t size,
                   wchar_t* out);

// At the end of the text: one U+FFFD for a sequence left open (returns 1),
// else nothing (0). `decoder` is then ready for new text.
// REQUIRES: `out` has room for 1 unit.
size_t finish_utf8(Utf8Decoder* decoder, wchar_t* out);

// The UTF-16 of a whole text for a console, as decode_utf8 and finish_utf8
// give it, but with each line break that is not after a carriage return as
// CR LF, as a text-mode stream writes it; a sequence that a line break
// breaks off gives its U+FFFD before the line ends. Returns the units
// written.
// REQUIRES: `out` has room for 2 * size units.
size_t console_units(const char* bytes, size_t size, wchar_t* out);

}  // namespace kin

#endif  // PLATFORM_UTF8_TO_UTF16_H_
