// CP932 (Shift-JIS with the NEC and IBM extensions): the byte form of every text at run time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// A lead byte starts a double-byte character: 0x81-0x9F and 0xE0-0xFC.
inline bool IsLeadByte(uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
// A trail byte may follow a lead byte: 0x40-0x7E and 0x80-0xFC.
inline bool IsTrailByte(uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// Unicode scalar value of a double-byte code (lead << 8 | trail), or 0 when the code is unassigned.
char32_t DecodeDoubleByte(uint16_t code);
// Unicode scalar value of a single byte: ASCII as is, 0xA1-0xDF half-width katakana; 0 for others.
char32_t DecodeSingleByte(uint8_t b);
// CP932 bytes of one Unicode scalar value; empty when CP932 cannot hold it.
std::string EncodeChar(char32_t c);

// UTF-8 to CP932. Characters CP932 cannot hold become "?" unless `dropUnmappable` is set.
std::string Utf8ToCp932(std::string_view utf8, bool dropUnmappable = false);
// CP932 to UTF-8. A lone or unassigned byte becomes "?".
std::string Cp932ToUtf8(std::string_view cp932);
// True when every character of the UTF-8 text has a CP932 form.
bool Cp932CanHold(std::string_view utf8);

// Decodes one UTF-8 character at `pos` (< s.size()), advancing it.  False on a malformed
// sequence (a stray byte, a cut sequence, an overlong form, a surrogate, a code past
// U+10FFFF); `pos` then stands after the bytes taken.
bool NextUtf8Strict(std::string_view s, size_t& pos, char32_t& c);
// The same, with U+FFFD for a malformed sequence.
char32_t NextUtf8(std::string_view s, size_t& pos);
// Strict UTF-8 text into scalar values; false when any sequence is malformed.
bool DecodeUtf8(std::string_view text, std::u32string& out);

// The full-width form of a half-width katakana or sign (bytes 0xA1-0xDF, U+FF61-U+FF9F in
// the same order): "ｱ" 0xB1 gives "ア".  0 for any other byte.
char32_t FullWidthKana(uint8_t b);
void AppendUtf8(std::string& out, char32_t c);

}  // namespace platform

// Program text literals are written in UTF-8 and held as CP932: "テキスト"_sj is converted once per literal.
const std::string& operator""_sj(const char* utf8, size_t length);
