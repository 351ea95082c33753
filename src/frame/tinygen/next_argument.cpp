// TINYGEN's command-line tokenizer.
#include "frame/tinygen/next_argument.h"

#include <array>
#include <string_view>
#include <vector>

#include "platform/cp932.h"

namespace {

std::string commandTail;
std::array<std::string, kMaxArguments + 1> argumentTable;
int16_t argumentsParsed = 0;

constexpr char kQuote = 34;
constexpr char kLiteralNext = '\'';

bool IsSeparator(const std::string& c) { return c == "\t" || c == " " || c == "," || c == ";"; }
bool IsSwitchCharacter(const std::string& c) { return c == "/" || c == "-"; }
bool IsEndCharacter(const std::string& c) {
  return c.size() == 1 && (c[0] == 0 || c[0] == '<' || c[0] == '>' || c[0] == '|');
}
bool IsLineEnd(const std::string& c) { return c.size() == 1 && c[0] == 0; }

// The line as characters, a 2-byte character counting as one.  A lead byte without a trail
// byte after it (at the end of the tail, or before a code 0, a quote or a blank) stays a
// character of its own, so it never swallows the end of the line or a character that splits.
std::vector<std::string> LineCharacters(std::string_view tail) {
  std::vector<std::string> line;
  line.emplace_back(" ");
  for (size_t i = 0; i < tail.size(); ++i) {
    if (platform::IsLeadByte(static_cast<uint8_t>(tail[i])) && i + 1 < tail.size() &&
        platform::IsTrailByte(static_cast<uint8_t>(tail[i + 1]))) {
      line.emplace_back(tail.substr(i, 2));
      ++i;
    } else {
      line.emplace_back(1, tail[i]);
    }
  }
  line.emplace_back(1, '\0');
  return line;
}

void SplitCommandTail() {
  const std::vector<std::string> line = LineCharacters(commandTail);
  size_t position = 0;
  int16_t slot = 0;  // never above kMaxArguments while text is appended
  while (position < line.size()) {
    const std::string& c = line[position];
    if (c[0] == kQuote && c.size() == 1) {
      // Everything up to the closing quote belongs to the argument; the code 0 that ends
      // the line is never taken into it, even when the quote is not closed.
      ++position;
      while (position < line.size()) {
        const std::string& q = line[position];
        if (q.size() == 1 && q[0] == kQuote) {
          ++position;
          break;
        }
        if (IsLineEnd(q)) break;
        argumentTable[slot] += q;
        ++position;
      }
    } else if (c.size() == 1 && c[0] == kLiteralNext) {
      if (position + 1 < line.size() && !IsLineEnd(line[position + 1])) {
        argumentTable[slot] += line[position + 1];
        position += 2;
      } else {
        position += 1;  // nothing to take literally: the end of the line follows
      }
    } else if (IsSeparator(c)) {
      while (position < line.size() && IsSeparator(line[position])) ++position;
      if (++slot > kMaxArguments) break;
    } else if (IsSwitchCharacter(c)) {
      if (!argumentTable[slot].empty() && ++slot > kMaxArguments) break;
      argumentTable[slot] += kSwitchMarker;
      ++position;
    } else if (IsEndCharacter(c)) {
      break;  // anything behind "<", ">" or "|" is ignored
    } else {
      argumentTable[slot] += c;
      ++position;
    }
  }
}

}  // namespace

void SetCommandTail(std::string tail) {
  commandTail = std::move(tail);
  argumentTable = {};
  argumentsParsed = 0;
}

std::string NextArgument(int16_t& n) {
  if (!argumentsParsed) {
    SplitCommandTail();
    argumentsParsed = -1;
  }
  if (n < 0 || n > kMaxArguments) return {};
  return argumentTable[n];
}

void ResetCommandLine() { SetCommandTail({}); }
