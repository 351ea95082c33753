// Little-endian integers in byte images: the records of the quiz and player data files and
// the DOS transfer area store theirs this way.
#pragma once

#include <cstdint>

namespace platform {

// `Byte` is any one-byte type (char, uint8_t) of the image.
template <typename Byte>
uint16_t GetLe16(const Byte* at) {
  static_assert(sizeof(Byte) == 1);
  return static_cast<uint16_t>(static_cast<uint8_t>(at[0]) | static_cast<uint8_t>(at[1]) << 8);
}

template <typename Byte>
uint32_t GetLe32(const Byte* at) {
  static_assert(sizeof(Byte) == 1);
  return static_cast<uint32_t>(static_cast<uint8_t>(at[0])) | static_cast<uint32_t>(static_cast<uint8_t>(at[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(at[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(at[3])) << 24;
}

template <typename Byte>
void PutLe16(Byte* at, uint16_t value) {
  static_assert(sizeof(Byte) == 1);
  at[0] = static_cast<Byte>(value & 0xFF);
  at[1] = static_cast<Byte>(value >> 8);
}

template <typename Byte>
void PutLe32(Byte* at, uint32_t value) {
  static_assert(sizeof(Byte) == 1);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<Byte>((value >> (8 * i)) & 0xFF);
}

}  // namespace platform
