// The terminal's input bytes as the program's keys and the mouse driver's events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/tty/tty_input.h"
#include "platform/cp932.h"

namespace {

using tty::InputDecoder;
using tty::InputEvent;
using Kind = InputEvent::Kind;

InputEvent Key(std::string bytes) { return {Kind::kKey, std::move(bytes), 0, false}; }
InputEvent Move(int dy) { return {Kind::kMouseMove, {}, dy, false}; }
InputEvent Button(bool down) { return {Kind::kMouseButton, {}, 0, down}; }
const InputEvent kUp = Key(std::string("\0H", 2));
const InputEvent kDown = Key(std::string("\0P", 2));
const InputEvent kEsc = Key("\x1b");

std::string Show(const std::vector<InputEvent>& events) {
  std::string out;
  for (const InputEvent& e : events) {
    if (e.kind == Kind::kMouseMove) {
      out += "[move " + std::to_string(e.dy) + "]";
    } else if (e.kind == Kind::kMouseButton) {
      out += e.down ? "[press]" : "[release]";
    } else {
      out += "[";
      for (unsigned char c : e.key) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X", c);
        out += hex;
      }
      out += "]";
    }
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<std::string> reads;  // what each read() returned, 1 ms apart
  std::vector<InputEvent> expected;  // after the escape timeout has passed
};

class InputTable : public ::testing::TestWithParam<Case> {};

TEST_P(InputTable, DecodesToKeys) {
  const Case& c = GetParam();
  InputDecoder decoder;
  std::vector<InputEvent> events;
  double now = 0;
  for (const std::string& bytes : c.reads) {
    decoder.Feed(bytes, now, events);
    now += 0.001;
  }
  decoder.Expire(now + 1, events);
  EXPECT_EQ(Show(events), Show(c.expected)) << c.name;
  EXPECT_LT(decoder.Deadline(), 0) << c.name << ": something is left pending";
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, InputTable,
    ::testing::Values(
        // Cursor keys in both of the terminal's modes, with modifiers, and keys that mean nothing.
        Case{"cursor up", {"\x1b[A"}, {kUp}},
        Case{"cursor down", {"\x1b[B"}, {kDown}},
        Case{"cursor keys in application mode", {"\x1bOA\x1bOB"}, {kUp, kDown}},
        Case{"ctrl+up", {"\x1b[1;5A"}, {kUp}},
        Case{"left, right, delete, F5, F1", {"\x1b[C\x1b[D\x1b[3~\x1b[15~\x1bOP"}, {}},
        Case{"keypad in application mode", {"\x1bOx\x1bOu\x1bOM"}, {Key("8"), Key("5"), Key("\r")}},
        Case{"a sequence split over reads", {"\x1b", "[", "B"}, {kDown}},
        // ESC on its own, before a sequence, before a character, cut-off sequences.
        Case{"ESC alone", {"\x1b"}, {kEsc}},
        Case{"ESC then cursor up", {"\x1b\x1b[A"}, {kEsc, kUp}},
        Case{"ESC then a letter", {"\x1bx"}, {kEsc, Key("x")}},
        Case{"ESC [ cut off", {"\x1b["}, {kEsc, Key("[")}},
        Case{"ESC O cut off", {"\x1bO"}, {kEsc, Key("O")}},
        // Control keys.
        Case{"Enter as CR", {"\r"}, {Key("\r")}},
        Case{"Enter as CR LF", {"\r\n"}, {Key("\r")}},
        Case{"Enter as LF", {"\n"}, {Key("\r")}},
        Case{"two Enters", {"\r\r"}, {Key("\r"), Key("\r")}},
        Case{"back space as DEL and BS", {"\x7f\x08"}, {Key("\b"), Key("\b")}},
        Case{"other control bytes", {"\t\x01\x1a"}, {}},
        // UTF-8 of one, two and three bytes; half-width katakana; the NEC and IBM rows.
        Case{"ASCII", {"a1 Z"}, {Key("a"), Key("1"), Key(" "), Key("Z")}},
        Case{"two-byte UTF-8", {"§×"}, {Key("\x81\x98"), Key("\x81\x7e")}},
        Case{"three-byte UTF-8", {"あ漢"}, {Key("\x82\xa0"), Key("\x8a\xbf")}},
        Case{"half-width katakana", {"ｽﾃｰｼﾞ"},
             {Key("\xbd"), Key("\xc3"), Key("\xb0"), Key("\xbc"), Key("\xde")}},
        Case{"full-width digits and letters", {"１Ａ"}, {Key("\x82\x50"), Key("\x82\x60")}},
        Case{"NEC row 13", {"①㈱"}, {Key("\x87\x40"), Key("\x87\x8a")}},
        Case{"an input method's text of several characters", {"日本語です"},
             {Key("\x93\xfa"), Key("\x96\x7b"), Key("\x8c\xea"), Key("\x82\xc5"), Key("\x82\xb7")}},
        Case{"a character split over reads", {"\xe3", "\x81", "\x82"}, {Key("\x82\xa0")}},
        Case{"text around a cursor key", {"aあ\x1b[Bい"}, {Key("a"), Key("\x82\xa0"), kDown, Key("\x82\xa2")}},
        // What CP932 cannot hold, and what is not UTF-8, is dropped.
        Case{"characters CP932 cannot hold", {"é€😀ü"}, {}},
        Case{"held and unheld mixed", {"aé語😀b"}, {Key("a"), Key("\x8c\xea"), Key("b")}},
        Case{"invalid bytes", {"\xff\xc0\x80x"}, {Key("x")}},
        Case{"a broken character", {"\xe3\x81y"}, {Key("y")}},
        Case{"a cut-off character", {"\xe3\x81"}, {}},
        Case{"an encoded surrogate", {"\xed\xa0\x80z"}, {Key("z")}},
        Case{"overlong forms of /, A and あ", {"\xc0\xaf\xe0\x81\x81\xf0\x83\x81\x82q"}, {Key("q")}},
        // SGR mouse reports: 16 driver units per row, relative to the row seen before.
        Case{"press, drag down two rows, release",
             {"\x1b[<0;10;5M", "\x1b[<32;10;7M", "\x1b[<0;10;7m"},
             {Button(true), Move(32), Button(false)}},
        Case{"motion without a button, up three rows", {"\x1b[<35;1;8M\x1b[<35;1;5M"}, {Move(-48)}},
        Case{"the first report only sets the row", {"\x1b[<35;40;12M"}, {}},
        Case{"wheel, right and middle buttons", {"\x1b[<64;1;1M\x1b[<2;1;1M\x1b[<2;1;1m\x1b[<1;1;1M"}, {}},
        Case{"a release without a press", {"\x1b[<0;1;1m"}, {}},
        Case{"malformed reports", {"\x1b[<0;5M\x1b[<0;1;1;1M\x1b[<;;M"}, {}}),
    [](const ::testing::TestParamInfo<Case>& info) {
      std::string name;
      for (const char* p = info.param.name; *p; ++p) name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      return name + "_" + std::to_string(info.index);
    });

// Characters of the IBM extensions have two codes in CP932: either will do, as one key that
// reads back as the character typed.
TEST(InputCharacters, IbmExtensionsAreOneKeyOfTheCharacter) {
  for (const char* c : {"髙", "﨑", "ⅰ", "￢"}) {
    InputDecoder decoder;
    std::vector<InputEvent> events;
    decoder.Feed(c, 0, events);
    ASSERT_EQ(events.size(), 1u) << c;
    EXPECT_EQ(events[0].key.size(), 2u) << c;
    EXPECT_EQ(platform::Cp932ToUtf8(events[0].key), c);
  }
}

// A lone ESC waits for the escape timeout: what follows in time is a sequence, after it a key.
TEST(InputTiming, EscapeWaitsForTheTimeout) {
  InputDecoder decoder(0.03);
  std::vector<InputEvent> events;
  decoder.Feed("\x1b", 10.0, events);
  decoder.Expire(10.02, events);
  EXPECT_TRUE(events.empty());
  EXPECT_DOUBLE_EQ(decoder.Deadline(), 10.03);
  decoder.Feed("[A", 10.025, events);  // the rest of a cursor key, late but in time
  EXPECT_EQ(Show(events), Show({kUp}));

  events.clear();
  decoder.Feed("\x1b", 20.0, events);
  decoder.Expire(20.031, events);
  EXPECT_EQ(Show(events), Show({kEsc}));
  decoder.Feed("[A", 20.05, events);  // typed after the ESC key: a bracket and a letter
  EXPECT_EQ(Show(events), Show({kEsc, Key("["), Key("A")}));
}

}  // namespace
