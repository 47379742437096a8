// Little-endian numbers in both database files and in the undo file, read
// and written byte by byte: fields stand at odd offsets (husband_next at 23)
// and the host's byte order is unknown. Every such read and write of the
// tools goes through here.

#ifndef FAMILYDB_CODING_H_
#define FAMILYDB_CODING_H_

#include <cstdint>
#include <string>

namespace kin {

inline uint16_t decode_u16(const unsigned char* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t decode_u32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

inline uint64_t decode_u64(const unsigned char* p) {
  return static_cast<uint64_t>(decode_u32(p)) |
         static_cast<uint64_t>(decode_u32(p + 4)) << 32;
}

inline void encode_u16(unsigned char* p, uint16_t value) {
  p[0] = static_cast<unsigned char>(value & 0xff);
  p[1] = static_cast<unsigned char>(value >> 8);
}

// Appending forms, for files built as a string of bytes.
inline void append_u8(std::string* out, unsigned value) {
  out->push_back(static_cast<char>(value & 0xff));
}

inline void append_u16(std::string* out, unsigned value) {
  append_u8(out, value);
  append_u8(out, value >> 8);
}

inline void append_u32(std::string* out, uint32_t value) {
  append_u16(out, value & 0xffff);
  append_u16(out, value >> 16);
}

inline void append_u64(std::string* out, uint64_t value) {
  append_u32(out, static_cast<uint32_t>(value & 0xffffffffu));
  append_u32(out, static_cast<uint32_t>(value >> 32));
}

}  // namespace kin

#endif  // FAMILYDB_CODING_H_
