// CP932 tables and conversions.
#include "platform/cp932.h"

#include <algorithm>
#include <mutex>
#include <unordered_map>

namespace platform {
namespace {

struct DoubleByteMapping {
  uint16_t code;
  uint32_t unicode;
};
#include "platform/cp932_table.inc"

}  // namespace

char32_t DecodeDoubleByte(uint16_t code) {
  auto it = std::lower_bound(std::begin(kCp932Decode), std::end(kCp932Decode), code,
                             [](const DoubleByteMapping& m, uint16_t c) { return m.code < c; });
  if (it == std::end(kCp932Decode) || it->code != code) return 0;
  return it->unicode;
}

char32_t DecodeSingleByte(uint8_t b) {
  if (b < 0x80) return b;
  if (b >= 0xA1 && b <= 0xDF) return 0xFF61 + (b - 0xA1);
  return 0;
}

std::string EncodeChar(char32_t c) {
  if (c < 0x80) return std::string(1, static_cast<char>(c));
  if (c >= 0xFF61 && c <= 0xFF9F) return std::string(1, static_cast<char>(0xA1 + (c - 0xFF61)));
  auto it = std::lower_bound(std::begin(kCp932Encode), std::end(kCp932Encode), c,
                             [](const DoubleByteMapping& m, char32_t u) { return m.unicode < u; });
  if (it == std::end(kCp932Encode) || it->unicode != c) return {};
  return std::string{static_cast<char>(it->code >> 8), static_cast<char>(it->code & 0xFF)};
}

char32_t NextUtf8(std::string_view s, size_t& pos) {
  auto b0 = static_cast<uint8_t>(s[pos++]);
  if (b0 < 0x80) return b0;
  int extra;
  char32_t c;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; c = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; c = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; c = b0 & 0x07; }
  else return 0xFFFD;
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size()) return 0xFFFD;
    auto b = static_cast<uint8_t>(s[pos]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    c = (c << 6) | (b & 0x3F);
    ++pos;
  }
  // An overlong form (such as C0 AF for "/"), a surrogate or a code past U+10FFFF is not a
  // character: it must not turn into one.
  static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0xFFFD;
  return c;
}

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string Utf8ToCp932(std::string_view utf8, bool dropUnmappable) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    std::string e = EncodeChar(NextUtf8(utf8, pos));
    if (e.empty()) {
      if (!dropUnmappable) out += '?';
    } else {
      out += e;
    }
  }
  return out;
}

bool Cp932CanHold(std::string_view utf8) {
  size_t pos = 0;
  while (pos < utf8.size()) {
    if (EncodeChar(NextUtf8(utf8, pos)).empty()) return false;
  }
  return true;
}

std::string Cp932ToUtf8(std::string_view cp932) {
  std::string out;
  out.reserve(cp932.size() * 3 / 2);
  for (size_t i = 0; i < cp932.size(); ++i) {
    auto b = static_cast<uint8_t>(cp932[i]);
    if (IsLeadByte(b) && i + 1 < cp932.size()) {
      char32_t c = DecodeDoubleByte(static_cast<uint16_t>((b << 8) | static_cast<uint8_t>(cp932[i + 1])));
      if (c != 0) {
        AppendUtf8(out, c);
        ++i;
        continue;
      }
    }
    char32_t c = DecodeSingleByte(b);
    AppendUtf8(out, c == 0 && b != 0 ? U'?' : c);
  }
  return out;
}

}  // namespace platform

const std::string& operator""_sj(const char* utf8, size_t length) {
  // Keyed by the literal's address: each literal is converted the first time it is used.
  static std::mutex mutex;
  static std::unordered_map<const char*, std::string> cache;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = cache.find(utf8);
  if (it == cache.end()) it = cache.emplace(utf8, platform::Utf8ToCp932({utf8, length})).first;
  return it->second;
}
