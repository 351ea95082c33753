// The script reader of korva-sim.
#include "frontend/headless/script.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "platform/cp932.h"

namespace headless {
namespace {

struct Token {
  std::string text;
  bool quoted = false;
  int line = 0, column = 0;
};

bool Tokenize(const std::string& source, std::vector<Token>& tokens, std::string& error) {
  int line = 1, column = 1;
  size_t i = 0;
  auto advance = [&](size_t n) {
    for (size_t k = 0; k < n && i < source.size(); ++k, ++i) {
      if (source[i] == '\n') {
        ++line;
        column = 1;
      } else if ((static_cast<unsigned char>(source[i]) & 0xC0) != 0x80) {
        ++column;
      }
    }
  };
  while (i < source.size()) {
    char c = source[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      advance(1);
      continue;
    }
    if (c == '#') {
      while (i < source.size() && source[i] != '\n') advance(1);
      continue;
    }
    Token token{{}, false, line, column};
    if (c == '"') {
      token.quoted = true;
      advance(1);
      bool closed = false;
      while (i < source.size()) {
        char d = source[i];
        if (d == '\\' && i + 1 < source.size() && (source[i + 1] == '"' || source[i + 1] == '\\')) {
          token.text += source[i + 1];
          advance(2);
          continue;
        }
        if (d == '"') {
          closed = true;
          advance(1);
          break;
        }
        token.text += d;
        advance(1);
      }
      if (!closed) {
        error = std::to_string(token.line) + ":" + std::to_string(token.column) + ": unterminated text";
        return false;
      }
    } else {
      while (i < source.size() && source[i] != ' ' && source[i] != '\t' && source[i] != '\r' &&
             source[i] != '\n' && source[i] != '"' && source[i] != '#') {
        token.text += source[i];
        advance(1);
      }
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

bool ParseNumber(const std::string& s, double& value) {
  if (s.empty()) return false;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(v)) return false;  // "inf" and "nan" are no times
  value = v;
  return true;
}

bool ParseByte(const std::string& s, int& value) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (!end || *end != '\0' || v < 0 || v > 255) return false;
  value = static_cast<int>(v);
  return true;
}

class Parser {
 public:
  Parser(std::vector<Token> tokens, std::string& error) : tokens_(std::move(tokens)), error_(error) {}

  bool ParseSteps(std::vector<Step>& steps, bool untilEnd) {
    while (pos_ < tokens_.size()) {
      const Token& t = tokens_[pos_];
      if (!t.quoted && t.text == "END") {
        if (!untilEnd) return Fail(t, "END without WHEN or REPEAT");
        ++pos_;
        return true;
      }
      if (!ParseStep(steps)) return false;
    }
    if (untilEnd) return Fail(tokens_.empty() ? Token{} : tokens_.back(), "missing END");
    return true;
  }

 private:
  bool Fail(const Token& t, const std::string& message) {
    error_ = std::to_string(t.line) + ":" + std::to_string(t.column) + ": " + message;
    return false;
  }

  // The steps of the WHEN or REPEAT at `at` up to its END.  Each level is a call here and in
  // the runner: a limit keeps both off the stack's end.
  bool ParseBody(const Token& at, std::vector<Step>& body) {
    if (depth_ >= kMaxNesting) {
      return Fail(at, "WHEN and REPEAT nest at most " + std::to_string(kMaxNesting) + " deep");
    }
    ++depth_;
    bool ok = ParseSteps(body, true);
    --depth_;
    return ok;
  }

  bool PeekNumber(double& value) {
    if (pos_ < tokens_.size() && !tokens_[pos_].quoted && ParseNumber(tokens_[pos_].text, value)) {
      ++pos_;
      return true;
    }
    return false;
  }

  bool NeedNumber(const Token& at, double& value) {
    if (!PeekNumber(value)) return Fail(pos_ < tokens_.size() ? tokens_[pos_] : at, "a number is expected");
    return true;
  }

  bool NeedText(const Token& at, std::string& text) {
    if (pos_ >= tokens_.size() || !tokens_[pos_].quoted) {
      return Fail(pos_ < tokens_.size() ? tokens_[pos_] : at, "a quoted text is expected");
    }
    text = tokens_[pos_++].text;
    return true;
  }

  static Step Make(Step::Kind kind, const Token& t) {
    Step s;
    s.kind = kind;
    s.line = t.line;
    s.column = t.column;
    return s;
  }

  bool ParseStep(std::vector<Step>& steps) {
    const Token t = tokens_[pos_++];
    if (t.quoted) {
      // Each character typed as one key.
      size_t p = 0;
      while (p < t.text.size()) {
        size_t from = p;
        char32_t c = platform::NextUtf8(t.text, p);
        std::string key = platform::EncodeChar(c);
        if (key.empty() || c == 0xFFFD) {
          return Fail(t, "the character \"" + t.text.substr(from, p - from) + "\" has no CP932 form");
        }
        Step s = Make(Step::Kind::kKey, t);
        s.text = key;
        steps.push_back(std::move(s));
      }
      return true;
    }
    const std::string& w = t.text;
    auto key = [&](std::string bytes) {
      Step s = Make(Step::Kind::kKey, t);
      s.text = std::move(bytes);
      steps.push_back(std::move(s));
      return true;
    };
    if (w == "ENTER") return key("\r");
    if (w == "ESC") return key("\x1b");
    if (w == "BS") return key("\b");
    if (w == "SPACE") return key(" ");
    if (w == "UP") return key(std::string("\0H", 2));
    if (w == "DOWN") return key(std::string("\0P", 2));
    if (w == "KEY") {
      if (pos_ >= tokens_.size() || tokens_[pos_].quoted) return Fail(t, "KEY needs byte values");
      const Token& v = tokens_[pos_++];
      std::string bytes;
      size_t comma = v.text.find(',');
      int b1 = 0, b2 = 0;
      if (!ParseByte(v.text.substr(0, comma), b1)) return Fail(v, "a byte value 0-255 is expected");
      bytes += static_cast<char>(b1);
      if (comma != std::string::npos) {
        if (!ParseByte(v.text.substr(comma + 1), b2)) return Fail(v, "a byte value 0-255 is expected");
        bytes += static_cast<char>(b2);
      }
      return key(bytes);
    }
    if (w == "WAIT") {
      Step s = Make(Step::Kind::kWait, t);
      if (!NeedNumber(t, s.seconds)) return false;
      if (s.seconds < 0) return Fail(t, "WAIT needs a time of 0 or more");
      steps.push_back(std::move(s));
      return true;
    }
    if (w == "UNTIL") {
      Step s = Make(Step::Kind::kUntil, t);
      if (!NeedText(t, s.text)) return false;
      s.seconds = 120;
      PeekNumber(s.seconds);
      steps.push_back(std::move(s));
      return true;
    }
    if (w == "MOUSE") {
      Step s = Make(Step::Kind::kMouse, t);
      double dy = 0;
      if (!NeedNumber(t, dy)) return false;
      if (dy < INT_MIN || dy > INT_MAX) return Fail(t, "MOUSE needs a motion of at most 2147483647 either way");
      s.amount = static_cast<int>(dy);
      steps.push_back(std::move(s));
      return true;
    }
    if (w == "PRESS") return steps.push_back(Make(Step::Kind::kPress, t)), true;
    if (w == "RELEASE") return steps.push_back(Make(Step::Kind::kRelease, t)), true;
    if (w == "CLICK") return steps.push_back(Make(Step::Kind::kClick, t)), true;
    if (w == "SCREEN") return steps.push_back(Make(Step::Kind::kScreen, t)), true;
    if (w == "SHOT") {
      if (pos_ >= tokens_.size()) return Fail(t, "SHOT needs a file name");
      Step s = Make(Step::Kind::kShot, t);
      s.text = tokens_[pos_++].text;
      steps.push_back(std::move(s));
      return true;
    }
    if (w == "WHEN") {
      Step s = Make(Step::Kind::kWhen, t);
      if (!NeedText(t, s.text)) return false;
      if (pos_ < tokens_.size() && !tokens_[pos_].quoted && tokens_[pos_].text == "OFF") {
        ++pos_;
        s.kind = Step::Kind::kWhenOff;
      } else if (!ParseBody(t, s.body)) {
        return false;
      }
      steps.push_back(std::move(s));
      return true;
    }
    if (w == "REPEAT") {
      Step s = Make(Step::Kind::kRepeat, t);
      double n = 0;
      if (!NeedNumber(t, n)) return false;
      if (n < 0) return Fail(t, "REPEAT needs a count of 0 or more");
      if (n > INT_MAX) return Fail(t, "REPEAT needs a count of at most 2147483647");
      s.amount = static_cast<int>(n);
      if (!ParseBody(t, s.body)) return false;
      steps.push_back(std::move(s));
      return true;
    }
    if (w == "RIGHT" || w == "WRONG") {
      Step s = Make(w == "RIGHT" ? Step::Kind::kRight : Step::Kind::kWrong, t);
      PeekNumber(s.seconds);
      steps.push_back(std::move(s));
      return true;
    }
    return Fail(t, "unknown word \"" + w + "\"");
  }

  static constexpr int kMaxNesting = 100;

  std::vector<Token> tokens_;
  size_t pos_ = 0;
  int depth_ = 0;
  std::string& error_;
};

}  // namespace

bool ParseScript(const std::string& source, std::vector<Step>& steps, std::string& error) {
  std::vector<Token> tokens;
  if (!Tokenize(source, tokens, error)) return false;
  Parser parser(std::move(tokens), error);
  return parser.ParseSteps(steps, false);
}

}  // namespace headless
