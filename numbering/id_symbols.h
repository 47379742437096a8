// The characters that the descendant numbering adds to an ID, one per step
// down from the individual it was reached from. kinlist reads them back, so
// they are defined here once.

#ifndef NUMBERING_ID_SYMBOLS_H_
#define NUMBERING_ID_SYMBOLS_H_

#include <cstdint>

namespace kin {

// Stands between the ancestor number (or the base's 1) and the letters and
// symbols after it, while ancestors are numbered.
constexpr char ID_SEPARATOR = '.';

// Child positions run across all of one individual's marriages: "1" to "9",
// then "a" on (code 87 + position). Position 168 has code 255; a later
// position has no symbol of one byte that is not a zero byte or a control
// character.
constexpr uint64_t LAST_CHILD_POSITION = 168;
// The k-th marriage of a chain has the letter with code 64 + k: "A" on, up to
// code 255 for the 191st.
constexpr uint64_t LAST_MARRIAGE_LETTER = 191;

// REQUIRES: 1 <= position <= LAST_CHILD_POSITION.
constexpr unsigned char child_symbol(uint64_t position) {
  return static_cast<unsigned char>(position <= 9 ? '0' + position
                                                  : 87 + position);
}

// REQUIRES: 1 <= index <= LAST_MARRIAGE_LETTER.
constexpr unsigned char marriage_letter(uint64_t index) {
  return static_cast<unsigned char>(64 + index);
}

}  // namespace kin

#endif  // NUMBERING_ID_SYMBOLS_H_
