// The keys as the program reads them: texts of one or two bytes.  Characters are their CP932
// bytes; these are the others a front end sends.
#pragma once

#include <string_view>

namespace platform {

inline constexpr std::string_view kKeyEnter = "\r";
inline constexpr std::string_view kKeyEscape = "\x1b";
inline constexpr std::string_view kKeyBackspace = "\b";
inline constexpr std::string_view kKeyUp{"\0H", 2};    // the cursor keys: a byte 0 first
inline constexpr std::string_view kKeyDown{"\0P", 2};

}  // namespace platform
