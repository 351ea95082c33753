// Decoding of terminal input: escape sequences, UTF-8 text and SGR mouse reports.
#include "frontend/tty/tty_input.h"

#include <cstdint>
#include <cstdlib>

#include "platform/cp932.h"
#include "platform/keys.h"

namespace tty {

namespace {

constexpr char kEsc = 0x1B;
const std::string kUp(platform::kKeyUp);
const std::string kDown(platform::kKeyDown);
const std::string kEnter(platform::kKeyEnter);
const std::string kEscape(platform::kKeyEscape);
const std::string kBackspace(platform::kKeyBackspace);

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of the UTF-8 sequence a lead byte starts, 0 for a byte that cannot start one.
size_t Utf8Length(uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// The key of an SS3 sequence (ESC O x): cursor keys and the keypad in application mode.
std::string Ss3Key(char c) {
  switch (c) {
    case 'A': return kUp;
    case 'B': return kDown;
    case 'M': return kEnter;
    case 'j': return "*";
    case 'k': return "+";
    case 'l': return ",";
    case 'm': return "-";
    case 'n': return ".";
    case 'o': return "/";
    default:
      if (c >= 'p' && c <= 'y') return std::string(1, static_cast<char>('0' + (c - 'p')));
      return {};
  }
}

}  // namespace

void InputDecoder::Key(std::string key, std::vector<InputEvent>& out) {
  out.push_back(InputEvent{InputEvent::Kind::kKey, std::move(key), 0, false});
}

void InputDecoder::Mouse(std::string_view params, char final, std::vector<InputEvent>& out) {
  // params: "<b;x;y"
  int values[3] = {0, 0, 0};
  int n = 0;
  bool digits = false;
  for (size_t i = 1; i < params.size(); ++i) {
    char c = params[i];
    if (c >= '0' && c <= '9') {
      if (n < 3 && values[n] < 100000) values[n] = values[n] * 10 + (c - '0');
      digits = true;
    } else if (c == ';') {
      if (++n > 2) return;
      digits = false;
    } else {
      return;
    }
  }
  if (n != 2 || !digits) return;
  int b = values[0], row = values[2];
  if (row >= 1) {
    if (lastMouseRow_ >= 0 && row != lastMouseRow_)
      out.push_back(InputEvent{InputEvent::Kind::kMouseMove, {}, (row - lastMouseRow_) * kMouseUnitsPerRow,
                               false});
    lastMouseRow_ = row;
  }
  bool wheel = (b & 64) != 0, motion = (b & 32) != 0;
  if (wheel || motion || (b & 3) != 0) return;
  bool down = final == 'M';
  if (down != buttonDown_) {
    buttonDown_ = down;
    out.push_back(InputEvent{InputEvent::Kind::kMouseButton, {}, 0, down});
  }
}

bool InputDecoder::DecodeOne(std::vector<InputEvent>& out, bool final) {
  auto b0 = static_cast<uint8_t>(pending_[0]);

  if (b0 == kEsc) {
    if (pending_.size() == 1) {
      if (!final) return false;
      Key(kEscape, out);
      pending_.erase(0, 1);
      return true;
    }
    char b1 = pending_[1];
    if (b1 == '[') {
      size_t i = 2;
      while (i < pending_.size()) {
        auto c = static_cast<uint8_t>(pending_[i]);
        if (c >= 0x40 && c <= 0x7E) break;          // final byte
        if (c < 0x20 || c > 0x3F) { i = std::string::npos; break; }  // not a sequence
        ++i;
      }
      if (i == std::string::npos || (i >= pending_.size() && final)) {
        // Not a sequence after all (or cut off): the ESC key, then the bytes as typed.
        Key(kEscape, out);
        pending_.erase(0, 1);
        return true;
      }
      if (i >= pending_.size()) return false;
      std::string_view params(pending_.data() + 2, i - 2);
      char f = pending_[i];
      if (!params.empty() && params[0] == '<' && (f == 'M' || f == 'm')) {
        Mouse(params, f, out);
      } else if (f == 'A') {
        Key(kUp, out);
      } else if (f == 'B') {
        Key(kDown, out);
      }  // other keys (left, right, function keys, ...) mean nothing to the program
      pending_.erase(0, i + 1);
      return true;
    }
    if (b1 == 'O') {
      if (pending_.size() < 3) {
        if (!final) return false;
        Key(kEscape, out);
        pending_.erase(0, 1);
        return true;
      }
      std::string key = Ss3Key(pending_[2]);
      if (!key.empty()) Key(std::move(key), out);
      pending_.erase(0, 3);
      return true;
    }
    // ESC followed by anything else: the ESC key; what follows is decoded on its own.
    Key(kEscape, out);
    pending_.erase(0, 1);
    return true;
  }

  if (b0 < 0x80) {
    pending_.erase(0, 1);
    if (b0 == '\r') {
      Key(kEnter, out);
    } else if (b0 == '\n') {
      if (!lastWasCr_) Key(kEnter, out);  // a terminal sending CR LF for Enter gives one key
    } else if (b0 == 0x7F || b0 == 0x08) {
      Key(kBackspace, out);
    } else if (b0 >= 0x20 && b0 < 0x7F) {
      Key(std::string(1, static_cast<char>(b0)), out);
    }  // other control bytes are dropped
    return true;
  }

  size_t length = Utf8Length(b0);
  if (length == 0) {  // a stray continuation byte or an invalid lead
    pending_.erase(0, 1);
    return true;
  }
  size_t have = 1;
  while (have < length && have < pending_.size() && IsContinuation(static_cast<uint8_t>(pending_[have])))
    ++have;
  if (have < length) {
    if (have == pending_.size() && !final) return false;
    pending_.erase(0, have);  // broken or cut-off character: dropped
    return true;
  }
  size_t pos = 0;
  char32_t c = platform::NextUtf8(std::string_view(pending_).substr(0, length), pos);
  pending_.erase(0, length);
  if (c < 0xA0 || c == 0xFFFD) return true;  // C1 controls, and what is not a character
  std::string key = platform::EncodeChar(c);
  if (!key.empty()) Key(std::move(key), out);  // characters CP932 cannot hold are dropped
  return true;
}

void InputDecoder::Feed(std::string_view bytes, double now, std::vector<InputEvent>& out) {
  if (bytes.empty()) return;
  if (pending_.empty()) pendingSince_ = now;
  pending_.append(bytes);
  while (!pending_.empty() && Step(out, false)) pendingSince_ = now;
}

bool InputDecoder::Step(std::vector<InputEvent>& out, bool final) {
  size_t before = pending_.size();
  bool cr = pending_[0] == '\r';
  if (!DecodeOne(out, final)) return false;
  lastWasCr_ = cr && before - pending_.size() == 1;
  return true;
}

void InputDecoder::Expire(double now, std::vector<InputEvent>& out) {
  if (pending_.empty() || now < pendingSince_ + escapeTimeout_) return;
  while (!pending_.empty()) Step(out, true);
}

double InputDecoder::Deadline() const { return pending_.empty() ? -1 : pendingSince_ + escapeTimeout_; }

}  // namespace tty
