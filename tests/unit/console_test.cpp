// Console services: text conversions, formatted output, the text plane and waiting.
#include <gtest/gtest.h>

#include <cmath>

#include "foundation/console.h"
#include "platform/cp932.h"
#include "test_machine.h"

using platform::Cp932ToUtf8;

TEST(Console, ToFullWidthAndBack) {
  struct Case {
    const char* half;
    const char* full;
  } cases[] = {
      {"abc 123", "ａｂｃ　１２３"},
      {"A-Z!?", "Ａ－Ｚ！？"},
      {"ｶﾀｶﾅ", "カタカナ"},
      {" 50.0", "　５０．０"},
  };
  for (const auto& c : cases) {
    std::string half = platform::Utf8ToCp932(c.half);
    EXPECT_EQ(Cp932ToUtf8(ToFullWidth(half)), c.full) << c.half;
    EXPECT_EQ(Cp932ToUtf8(ToHalfWidth(ToFullWidth(half))), c.half) << c.half;
  }
  // 2-byte characters without a 1-byte form stay as they are.
  EXPECT_EQ(ToFullWidth("漢字"_sj), "漢字"_sj);
  EXPECT_EQ(ToHalfWidth("ガ漢"_sj), "ガ漢"_sj);
  EXPECT_EQ(ToHalfWidth("ｙＹｎＮ"_sj), "yYnN");
}

TEST(Console, CharCodeCoversEveryDoubleByteCode) {
  EXPECT_EQ(CharCode(""), 0);
  EXPECT_EQ(CharCode("A"), 65);
  EXPECT_EQ(CharCode(std::string("\0H", 2)), 0);
  EXPECT_EQ(CharCode("\xB1"), 0xB1);                 // half-width katakana
  EXPECT_EQ(CharCode(std::string("\x81\x40")), 256);  // first double-byte code
  EXPECT_EQ(CharCode(std::string("\xFC\xFC")), 11535);
  int lowest = 1 << 20, highest = 0;
  for (int lead : {0x81, 0x9F, 0xE0, 0xFC})
    for (int trail : {0x40, 0x7E, 0x80, 0xFC}) {
      std::string s{static_cast<char>(lead), static_cast<char>(trail)};
      lowest = std::min(lowest, CharCode(s));
      highest = std::max(highest, CharCode(s));
    }
  EXPECT_EQ(lowest, 256);
  EXPECT_EQ(highest, 11535);
}

TEST(Console, CharacterWiseLengthAndSubstring) {
  std::string s = "aあbい"_sj;
  EXPECT_EQ(CharLength(s), 4);
  EXPECT_EQ(CharMid(s, 2, 2), "あb"_sj);
  EXPECT_EQ(CharLeft(s, 1), "a");
  EXPECT_EQ(CharRight(s, 1), "い"_sj);
  EXPECT_EQ(CharRight(s, 9), s);
}

TEST(Console, FormatUsing) {
  struct Case {
    const char* pattern;
    std::vector<FormatValue> values;
    const char* expected;
  } cases[] = {
      {"##", {5.0}, " 5"},
      {"##", {15.0}, "15"},
      {"##", {123.0}, "%123"},
      {"##.#", {12.34}, "12.3"},
      {"##.#", {2.25}, " 2.3"},
      {"##.#", {static_cast<double>(2.05f)}, " 2.1"},  // a single's 2.05 is read as 2.05
      {"##.#", {0.5}, " 0.5"},
      {"&   &", {std::string("ab")}, "ab   "},
      {"&   &", {std::string("abcdefg")}, "abcde"},
      {"########  &   &_%", {42.0, std::string(" 66.7")}, "      42   66.7%"},
      {"x_#y", {}, "x#y"},
      {"&  &＼_%", {std::string("ab")}, "ab  ＼%"},  // the trail byte of ＼ is no field character
  };
  for (const auto& c : cases) {
    std::string got;
    std::string pattern = platform::Utf8ToCp932(c.pattern);
    switch (c.values.size()) {
      case 0: got = FormatUsing(pattern, {}); break;
      case 1: got = FormatUsing(pattern, {c.values[0]}); break;
      default: got = FormatUsing(pattern, {c.values[0], c.values[1]}); break;
    }
    EXPECT_EQ(platform::Cp932ToUtf8(got), c.expected) << c.pattern;
  }
}

TEST(Console, NumberTextIsBasicStr) {
  EXPECT_EQ(NumberText(int32_t{5}), " 5");
  EXPECT_EQ(NumberText(int32_t{-5}), "-5");
  EXPECT_EQ(NumberText(75.6f), " 75.6");
  EXPECT_EQ(NumberText(100.0f), " 100");
  EXPECT_EQ(NumberText(0.5), " .5");
  EXPECT_EQ(RightAlign("abc", 5), "  abc");
  EXPECT_EQ(RightAlign("abcdef", 4), "abcd");
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
}

TEST(Console, TextPlaneWrapsScrollsAndKeepsCharactersWhole) {
  TestMachine tm;
  SetTextRows(25);
  MoveCursor(1, 79);
  PutText("漢字"_sj);  // does not fit in columns 79-80 twice: the second goes to row 2
  EXPECT_EQ(tm.Row(1), std::string(78, ' ') + "漢");
  EXPECT_EQ(tm.Row(2), "字");
  MoveCursor(25, 1);
  PutLine("bottom");
  EXPECT_EQ(tm.Row(24), "bottom");  // the plane scrolled up
  // Overwriting half of a 2-byte character leaves no half behind.
  MoveCursor(3, 1);
  PutText("あい"_sj);
  MoveCursor(3, 2);
  PutText("x");
  EXPECT_EQ(tm.Row(3), " xい");
  // A character written over one with the same lead byte replaces it whole.
  MoveCursor(4, 1);
  PutText("￣"_sj);
  MoveCursor(4, 1);
  PutText("ー"_sj);
  EXPECT_EQ(tm.Row(4), "ー");
  SetTextColor(40);  // refused
  EXPECT_EQ(tm.machine.attribute(), 7);
}

// The text screen keeps every character in the column where the picture draws it, also
// after bytes that make no character.
TEST(Console, ScreenTextKeepsColumnsAfterBrokenCharacters) {
  struct Case {
    std::string bytes;  // written, then "CD"
    std::string row;    // the dump, UTF-8
    int column;         // 0-based column of the "C" in the picture and in the dump
  } cases[] = {
      {"AB\x83 ", "AB??CD", 4},          // a lead byte before a blank: one wide box
      {"AB\x83\x7f", "AB??CD", 4},       // before a byte that is no trail byte
      {"AB\x83\x40", "ABァCD", 4},      // a real pair: one character of two columns
      {"AB\x83", "AB?CD", 3},            // alone at the end of its text: one narrow box
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    TestMachine tm;
    SetTextRows(25);
    MoveCursor(1, 1);
    PutText(c.bytes);
    PutText("CD");
    MoveCursor(2, c.column + 1);
    PutText("C");  // the reference
    EXPECT_EQ(tm.Row(1), c.row);
    EXPECT_EQ(tm.Row(1).find('C'), c.row.find('C'));
    auto frame = tm.face.Compose(0);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 8; ++x)
        ASSERT_EQ(frame[y * 640 + c.column * 8 + x], frame[(16 + y) * 640 + c.column * 8 + x]);
  }
}

TEST(Console, InputLineEchoesAndEditsItsLine) {
  TestMachine tm;
  for (const char* k : {"a", "b", "\b", "y", "\r"}) tm.Type(k);
  std::string line;
  tm.Run([&] { line = InputLine("Q"); });
  EXPECT_EQ(line, "ay");
  EXPECT_EQ(tm.Row(1), "Q? ay");
}

TEST(Console, WaitsSleepToDeadlinesThatDoNotDrift) {
  TestMachine tm;
  WaitSeconds(0);  // calibration: returns at once
  EXPECT_EQ(tm.host.now, 0);
  WaitSeconds(1.5f);
  EXPECT_DOUBLE_EQ(tm.host.now, 1.5);
  // Five hundred 0.02 s waits with drawing between them take exactly 10 s.
  double start = tm.host.now;
  for (int i = 0; i < 500; ++i) {
    tm.host.now += 0.001;  // time spent drawing
    WaitSeconds(0.02f);
  }
  EXPECT_NEAR(tm.host.now - start, 10.0, 1e-6);
  // Each wait slept once, straight to its deadline: no polling.
  EXPECT_LE(tm.host.sleeps.size(), 502u);
  WaitSeconds(-1);
  EXPECT_NEAR(tm.host.now - start, 10.0, 1e-6);
}

TEST(Console, FlushKeyboardLeavesNothingBehind) {
  TestMachine tm;
  FlushKeyboard();
  tm.Type("a");
  tm.Type("b");
  tm.machine.Service();
  FlushKeyboard();
  EXPECT_EQ(ReadKey(), "");
}
