#include "platform/utf8_to_utf16.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kin {
namespace {

// The UTF-16 of `bytes`, given in two pieces split after `split` bytes.
std::vector<unsigned> decoded(const std::string& bytes, size_t split) {
  std::vector<wchar_t> out(2 * bytes.size() + 1);
  Utf8Decoder decoder;
  size_t n = decode_utf8(&decoder, bytes.data(), split, out.data());
  n += decode_utf8(&decoder, bytes.data() + split, bytes.size() - split,
                   out.data() + n);
  n += finish_utf8(&decoder, out.data() + n);
  return std::vector<unsigned>(out.begin(), out.begin() + n);
}

constexpr unsigned R = 0xFFFD;

// Bytes and the UTF-16 units they are to give.
struct UnitsCase {
  const char* what;
  std::string bytes;
  std::vector<unsigned> units;
};

TEST(Utf8ToUtf16Test, DecodesEveryFormAndReplacesWhatIsNoUtf8) {
  const UnitsCase cases[] = {
      {"ASCII, line ends as they are", "ab\r\n", {'a', 'b', '\r', '\n'}},
      {"two bytes", "M\xC3\xBCller", {'M', 0xFC, 'l', 'l', 'e', 'r'}},
      {"three bytes", "\xE2\x82\xAC", {0x20AC}},
      {"the last of three bytes", "\xEF\xBF\xBF", {0xFFFF}},
      {"four bytes, a surrogate pair", "\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},
      {"the highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"a continuation byte alone", "a\x80z", {'a', R, 'z'}},
      {"overlong two bytes", "\xC0\xAF", {R, R}},
      {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}},
      {"overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}},
      {"a surrogate", "\xED\xA0\x80", {R, R, R}},
      {"beyond U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
      {"bytes that never start one", "\xF5\xFE\xFF", {R, R, R}},
      {"broken off by a letter", std::string("\xE2\x82") + "A", {R, 'A'}},
      {"broken off by a new start", "\xC3\xC3\xBC", {R, 0xFC}},
      {"broken off by the end", "ok\xF0\x9D\x84", {'o', 'k', R}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    // Wherever the text is cut in two, the result is the same.
    for (size_t split = 0; split <= c.bytes.size(); ++split) {
      SCOPED_TRACE(std::string(c.what) + ", cut after " +
                   std::to_string(split));
      EXPECT_EQ(decoded(c.bytes, split), c.units);
    }
  }
}

TEST(Utf8ToUtf16Test, AFinishedDecoderStartsAfresh) {
  Utf8Decoder decoder;
  wchar_t out[8];
  EXPECT_EQ(decode_utf8(&decoder, "\xC3", 1, out), 0u);
  ASSERT_EQ(finish_utf8(&decoder, out), 1u);
  EXPECT_EQ(static_cast<unsigned>(out[0]), 0xFFFDu);
  ASSERT_EQ(decode_utf8(&decoder, "\xBC", 1, out), 1u);
  EXPECT_EQ(static_cast<unsigned>(out[0]), 0xFFFDu);
  EXPECT_EQ(finish_utf8(&decoder, out), 0u);
}

// What a console is given of a text: each line break as CR LF, unless the
// text has its CR already, and a sequence that a line break cuts off
// replaced before the break.
TEST(Utf8ToUtf16Test, ConsoleUnitsEndEachLineInCrLf) {
  const UnitsCase cases[] = {
      {"a line", "\xC3\xBC\n", {0xFC, '\r', '\n'}},
      {"CSV's own CR LF", "a\r\nb\r\n", {'a', '\r', '\n', 'b', '\r', '\n'}},
      {"line breaks alone", "\n\n", {'\r', '\n', '\r', '\n'}},
      {"a sequence cut off by the line break", "\xE2\x82\n", {R, '\r', '\n'}},
      {"a lone CR stays", "a\rb", {'a', '\r', 'b'}},
      {"text without a line break", "\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},
      {"open at the end", "ok\xC3", {'o', 'k', R}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    std::vector<wchar_t> out(2 * c.bytes.size() + 1);
    size_t n = console_units(c.bytes.data(), c.bytes.size(), out.data());
    ASSERT_LE(n, 2 * c.bytes.size()) << c.what;
    EXPECT_EQ(std::vector<unsigned>(out.begin(), out.begin() + n), c.units)
        << c.what;
  }
}

}  // namespace
}  // namespace kin
