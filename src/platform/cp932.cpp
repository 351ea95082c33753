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

bool NextUtf8Strict(std::string_view s, size_t& pos, char32_t& out) {
  auto b0 = static_cast<uint8_t>(s[pos++]);
  if (b0 < 0x80) {
    out = b0;
    return true;
  }
  int extra;
  char32_t c;
  if ((b0 & 0xE0) == 0xC0) { extra = 1; c = b0 & 0x1F; }
  else if ((b0 & 0xF0) == 0xE0) { extra = 2; c = b0 & 0x0F; }
  else if ((b0 & 0xF8) == 0xF0) { extra = 3; c = b0 & 0x07; }
  else return false;
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size()) return false;
    auto b = static_cast<uint8_t>(s[pos]);
    if ((b & 0xC0) != 0x80) return false;
    c = (c << 6) | (b & 0x3F);
    ++pos;
  }
  // An overlong form (such as C0 AF for "/"), a surrogate or a code past U+10FFFF is not a
  // character: it must not turn into one.
  static constexpr char32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
  if (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  out = c;
  return true;
}

char32_t NextUtf8(std::string_view s, size_t& pos) {
  char32_t c;
  return NextUtf8Strict(s, pos, c) ? c : 0xFFFD;
}

bool DecodeUtf8(std::string_view text, std::u32string& out) {
  out.clear();
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c;
    if (!NextUtf8Strict(text, pos, c)) return false;
    out += c;
  }
  return true;
}

char32_t FullWidthKana(uint8_t b) {
  // 0xA1-0xDF in order: the signs, then the katakana from ヲ, small ones among them.
  static constexpr char16_t kKana[] = {
      0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
      0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
      0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
      0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
      0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
      0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
  static_assert(sizeof kKana / sizeof kKana[0] == 0xDF - 0xA1 + 1);
  return b >= 0xA1 && b <= 0xDF ? kKana[b - 0xA1] : 0;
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
