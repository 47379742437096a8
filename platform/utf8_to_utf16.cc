#include "platform/utf8_to_utf16.h"

namespace kin {

namespace {

constexpr wchar_t REPLACEMENT = 0xFFFD;

size_t put_code_point(uint32_t code_point, wchar_t* out) {
  if (code_point < 0x10000) {
    out[0] = static_cast<wchar_t>(code_point);
    return 1;
  }
  code_point -= 0x10000;
  out[0] = static_cast<wchar_t>(0xD800 + (code_point >> 10));
  out[1] = static_cast<wchar_t>(0xDC00 + (code_point & 0x3FF));
  return 2;
}

// Takes `byte` as the first of a sequence: writes what it completes or
// refuses, and returns the units written.
size_t start_sequence(Utf8Decoder* d, unsigned char byte, wchar_t* out) {
  const Utf8Lead lead = utf8_lead(byte);
  d->lowest = lead.low;
  d->highest = lead.high;
  if (lead.length == 1) {
    out[0] = static_cast<wchar_t>(byte);
    return 1;
  }
  if (lead.length == 0) {
    out[0] = REPLACEMENT;
    return 1;
  }
  d->needed = static_cast<int>(lead.length - 1);
  d->code_point = lead.value;
  return 0;
}

}  // namespace

Utf8Lead utf8_lead(unsigned char lead) {
  Utf8Lead l;
  if (lead < 0x80) {
    l.length = 1;
    l.value = lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    l.length = 2;
    l.value = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    l.length = 3;
    l.value = lead & 0x0Fu;
    if (lead == 0xE0) l.low = 0xA0;   // no overlong forms
    if (lead == 0xED) l.high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    l.length = 4;
    l.value = lead & 0x07u;
    if (lead == 0xF0) l.low = 0x90;
    if (lead == 0xF4) l.high = 0x8F;  // nothing above U+10FFFF
  }
  return l;
}

size_t decode_utf8(Utf8Decoder* d, const char* bytes, size_t size,
                   wchar_t* out) {
  size_t written = 0;
  for (size_t i = 0; i < size; ++i) {
    const unsigned char byte = static_cast<unsigned char>(bytes[i]);
    if (d->needed == 0) {
      written += start_sequence(d, byte, out + written);
      continue;
    }
    if (byte < d->lowest || byte > d->highest) {
      // The open sequence ends here, short; the byte may begin another.
      d->needed = 0;
      out[written++] = REPLACEMENT;
      written += start_sequence(d, byte, out + written);
      continue;
    }
    d->lowest = 0x80;
    d->highest = 0xBF;
    d->code_point = (d->code_point << 6) | (byte & 0x3Fu);
    if (--d->needed == 0)
      written += put_code_point(d->code_point, out + written);
  }
  return written;
}

size_t finish_utf8(Utf8Decoder* d, wchar_t* out) {
  const bool open = d->needed != 0;
  *d = Utf8Decoder();
  if (!open) return 0;
  out[0] = REPLACEMENT;
  return 1;
}

size_t console_units(const char* bytes, size_t size, wchar_t* out) {
  Utf8Decoder decoder;
  size_t written = 0;
  size_t start = 0;
  // Each piece up to a line break is decoded whole; the break itself is
  // written here. A byte of one unit at most gives two with its CR, and no
  // sequence gives more units than it has bytes, so 2 * size is room enough.
  for (size_t i = 0; i < size; ++i) {
    if (bytes[i] != '\n') continue;
    written += decode_utf8(&decoder, bytes + start, i - start, out + written);
    written += finish_utf8(&decoder, out + written);
    if (written == 0 || out[written - 1] != L'\r') out[written++] = L'\r';
    out[written++] = L'\n';
    start = i + 1;
  }
  written += decode_utf8(&decoder, bytes + start, size - start, out + written);
  return written + finish_utf8(&decoder, out + written);
}

}  // namespace kin
