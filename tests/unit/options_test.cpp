// The command line: the tokenizer, the tail built from the shell's arguments, the options
// and the fatal errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/fatal_error.h"
#include "foundation/globals.h"
#include "frame/options.h"
#include "platform/cp932.h"
#include "test_machine.h"

namespace {

// A string rather than a char, so that S + "M" joins text; adding a char to a literal would move a
// pointer instead.
const std::string S(1, kSwitchMarker);  // the switch marker in front of an option

// Every slot 1..kMaxArguments of the tail, trailing empty slots removed.
std::vector<std::string> Arguments(const std::string& tail) {
  // The tail is set first because NextArgument takes only a slot number and reads from the tail
  // set last.
  SetCommandTail(tail);
  std::vector<std::string> arguments;
  // Reads on past empty slots, since an empty argument can stand between others: /s0 "" /dm fills
  // slots 1 and 3 around an empty slot 2. Trimming afterwards means an empty argument at the very
  // end looks the same as an unused slot.
  for (int16_t n = 1; n <= kMaxArguments; ++n) arguments.push_back(NextArgument(n));
  while (!arguments.empty() && arguments.back().empty()) arguments.pop_back();
  return arguments;
}

struct TokenCase {
  const char* name;
  // A std::string with its own length, because some tails hold a code 0 that would cut a C string
  // short.
  std::string tail;
  std::vector<std::string> arguments;
};

TEST(NextArgument, SplitsRawTails) {
  // With "|x" behind it the tail holds two "|" bytes: the first belongs to the character and must
  // be kept, the second is a real pipe and ends the tail.
  const std::string po = "ポ"_sj;  // its second byte is "|"
  // Outside quotes "/" and "-" both open a new slot and become the same marker, even in mid-word,
  // so DATA\MY-QUIZ.DAT yields two slots. Inside quotes they stay ordinary text, as do blanks and
  // the end characters.
  const TokenCase cases[] = {
      {"nothing", "", {}},
      {"path and option", "DATA\\QUIZ.DAT /M", {"DATA\\QUIZ.DAT", S + "M"}},
      {"quoted blanks", "\"my quiz.kvq\" /s0", {"my quiz.kvq", S + "s0"}},
      {"quotes join", "ab\"c d\"e", {"abc de"}},
      {"empty quotes", "/s0 \"\" /dm", {S + "s0", "", S + "dm"}},
      {"switches without blank", "/S0/DD", {S + "S0", S + "DD"}},
      {"minus", "-M", {S + "M"}},
      {"minus splits a path", "DATA\\MY-QUIZ.DAT", {"DATA\\MY", S + "QUIZ.DAT"}},
      {"slash splits a path", "/home/a/q.kvq", {S + "home", S + "a", S + "q.kvq"}},
      {"separators", "a,b;c\td  , ;e", {"a", "b", "c", "d", "e"}},
      {"literal next", "'/x it'\"s", {"/x", "it\"s"}},
      {"literal next at the end", "abc'", {"abc"}},
      {"unclosed quote", "\"abc d", {"abc d"}},
      {"quoted switch and end characters", "\"-a|b<c\"", {"-a|b<c"}},
      {"redirection ends", "a /s0 <in b", {"a", S + "s0"}},
      {"pipe ends", "a|b", {"a"}},
      {"greater ends", "a>b c", {"a"}},
      {"code 0 ends", std::string("a\0b", 3), {"a"}},
      {"2-byte characters whole", po + "|x", {po}},
      {"lone lead byte at the end", "a \x83", {"a", "\x83"}},
      {"lead byte before code 0", std::string("a\x81\0b", 4), {"a\x81"}},
      {"lead byte before a blank", "a\x81 b", {"a\x81", "b"}},
  };
  for (const TokenCase& c : cases) EXPECT_EQ(Arguments(c.tail), c.arguments) << c.name;
}

TEST(NextArgument, KeepsTwentyArgumentsAndDropsTheRest) {
  // Numbered arguments show which ones survive: 1 to 20 stay in order, 21 to 25 are dropped, and
  // none overwrites an earlier slot.
  std::string tail;
  for (int i = 1; i <= 25; ++i) tail += std::to_string(i) + " ";
  std::vector<std::string> expected;
  for (int i = 1; i <= 20; ++i) expected.push_back(std::to_string(i));
  EXPECT_EQ(Arguments(tail), expected);

  // The same through the switch rule, which opens slots on its own.
  std::string switches;
  // Without blanks between them each "/" has to open its slot itself, so the limit of twenty must
  // hold on that way too.
  for (int i = 0; i < 30; ++i) switches += "/x";
  EXPECT_EQ(Arguments(switches), std::vector<std::string>(20, S + "x"));

  // Slot numbers below 1 or above 20 give an empty string.
  for (int16_t n : {0, 21, 100, -1}) EXPECT_EQ(NextArgument(n), "") << n;
}

// ---- The tail built from the shell's arguments ------------------------------------------

class CommandTail : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name in the directory name keeps tests of this fixture apart when they run at the
    // same time in separate processes.
    dir = std::filesystem::temp_directory_path() /
          ("korva-tail-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Creates the parent directory as well, which the files written next need.
    std::filesystem::create_directories(dir / "quiz");
    // The names hold what the tokenizer would otherwise act on: a minus, a blank and both kinds of
    // quote. Only their existence matters, not their content.
    for (const char* name : {"my-quiz.kvq", "with blank.kvq", "it's \"q\".kvq"})
      std::ofstream(dir / name) << "x";
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string Path(const std::string& name) const { return (dir / name).string(); }

  std::filesystem::path dir;
};

TEST_F(CommandTail, PathsArriveWholeAndSwitchesAsTheyStand) {
  struct Case {
    std::vector<std::string> arguments;
    std::vector<std::string> expected;  // CP932
  };
  const Case cases[] = {
      {{Path("my-quiz.kvq"), "/s0"}, {Path("my-quiz.kvq"), S + "s0"}},
      {{Path("no-such.kvq")}, {Path("no-such.kvq")}},
      {{"no-such.kvq", "-m"}, {"no-such.kvq", S + "m"}},
      {{Path("with blank.kvq")}, {Path("with blank.kvq")}},
      {{Path("it's \"q\".kvq")}, {Path("it's \"q\".kvq")}},
      {{"/S0/DD"}, {S + "S0", S + "DD"}},
      {{"/x"}, {S + "x"}},
      // Missing, with a first component that is missing too: option text, whatever it holds.
      {{"/S0."}, {S + "S0."}},
      {{"/S0=1"}, {S + "S0=1"}},
      {{"/S'0"}, {S + "S0"}},
      {{"/S\"0\""}, {S + "S0"}},
      {{"/S0|/X"}, {S + "S0"}},
      {{"-ｓ０"}, {S + "ｓ０"_sj}},
      {{"-quiz.kvq"}, {S + "quiz.kvq"}},
      {{"/st", "-DM"}, {S + "st", S + "DM"}},
      {{"データ/クイズ.kvq", "/m"}, {"データ/クイズ.kvq"_sj, S + "m"}},
      {{"a|b<c>d;e,f\tg"}, {"a|b<c>d;e,f\tg"}},
      // CP932 cannot hold "é": the host's bytes go as they are.
      {{"データ/café \"1\".kvq", "/s0"}, {"データ/café \"1\".kvq", S + "s0"}},
      // An overlong "/" is not a separator: the bytes go as they are, not as "a/b.kvq".
      {{"a\xc0\xaf" "b.kvq"}, {"a\xc0\xaf" "b.kvq"}},
  };
  for (const Case& c : cases) {
    // A round trip: the tail may quote as it likes, as long as the tokenizer gets the expected
    // slots back out of it.
    std::string tail = CommandTailFromArguments(c.arguments);
    EXPECT_EQ(Arguments(tail), c.expected) << tail;
  }
}

TEST_F(CommandTail, AnExistingPathIsAPathEvenWhenItLooksLikeOptions) {
  // Existing, it is one path; missing, still a path as long as its first component exists.
  for (const std::string& path : {Path("quiz"), Path("my-quiz.kvq"), Path("quiz/MY.KVQ"), Path("gone/MY|Q.KVQ")}) {
    // In the last path neither "gone" nor the file exists, but the path is absolute and its first
    // component does, so even the "|" must survive.
    EXPECT_EQ(Arguments(CommandTailFromArguments({path})), std::vector<std::string>{path});
  }
  // A relative path whose first component exists: "-quiz" here.
  std::filesystem::create_directories(dir / "-quiz");
  // The current directory belongs to the whole process, so it is kept here and put back at the
  // end.
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  EXPECT_EQ(Arguments(CommandTailFromArguments({"-quiz/MY.KVQ"})), std::vector<std::string>{"-quiz/MY.KVQ"});
  // A backslash also ends the first component, so "-quiz" is found here too.
  EXPECT_EQ(Arguments(CommandTailFromArguments({"-quiz\\MY.KVQ"})), std::vector<std::string>{"-quiz\\MY.KVQ"});
  // Here the first component is the whole name "-quiz.kvq", which does not exist, so the text is
  // taken as an option.
  EXPECT_EQ(Arguments(CommandTailFromArguments({"-quiz.kvq"})), std::vector<std::string>{S + "quiz.kvq"});
  // Must come before TearDown removes the directory, or later tests would run in one that is gone.
  std::filesystem::current_path(previous);
}

TEST(CommandTailFromArguments, EmptyArgumentEndsTheOptions) {
  EXPECT_EQ(CommandTailFromArguments({"/s0", "", "/dm"}), "/s0 \"\" /dm");
  TestMachine tm;
  SetCommandTail(CommandTailFromArguments({"/s0", "", "/dm"}));
  // Run gives -1 when the function came back, and 0 when the program ended inside it.
  EXPECT_EQ(tm.Run(ReadOptions), -1);
  EXPECT_EQ(soundEnabled, 0);
  // Still the analog mode: /dm stands behind the empty argument and is not read.
  EXPECT_EQ(displayMode, 1);
}

// ---- ReadOptions ------------------------------------------------------------------------

constexpr std::array<int16_t, 8> kAnalog = {0x000, 0x800, 0x700, 0xB00, 0x0F0, 0xF0F, 0x0FF, 0x777};
// Expected with displayMode 0; the analog palette belongs to mode 1, the one in force without an
// option, and the monochrome palette to mode 2.
constexpr std::array<int16_t, 8> kDigital = {0, 1, 0, 1, 4, 3, 6, 7};
constexpr std::array<int16_t, 8> kMonochrome = {0, 4, 1, 5, 3, 7, 6, 3};
constexpr std::array<int16_t, 8> kColourCodes = {0, 1, 4, 5, 2, 3, 6, 7};
// In the order of ColourVariables: red moves from 4 to 2, green and cyan share 3, magenta and
// yellow share 6. The colour codes above serve both other modes.
constexpr std::array<int16_t, 8> kMonochromeCodes = {0, 1, 2, 6, 3, 3, 6, 7};

// The order must match the two code tables above, which is why the plain codes read 0, 1, 4, 5 and
// not 0 to 7.
std::array<int16_t, 8> ColourVariables() {
  return {colorBlack, colorBlue, colorRed, colorMagenta, colorGreen, colorCyan, colorYellow, colorWhite};
}

TEST(ReadOptions, SetsSoundDisplayAndColourBlock) {
  struct Case {
    const char* tail;
    int16_t sound, display;
    std::array<int16_t, 8> palette, colours;
    const char* path;
  };
  // Later arguments win: /DM /DD ends in mode 0, /DD /DM in mode 2, and of two paths the second
  // stays, in capitals.
  const Case cases[] = {
      {"", -1, 1, kAnalog, kColourCodes, ""},
      {"/s0 /dm", 0, 2, kMonochrome, kMonochromeCodes, ""},
      {"/DD /DM", -1, 2, kMonochrome, kMonochromeCodes, ""},
      {"/DM /DD", -1, 0, kDigital, kColourCodes, ""},
      {"-dd", -1, 0, kDigital, kColourCodes, ""},
      {"first.kvq data\\quiz.dat /S0", 0, 1, kAnalog, kColourCodes, "DATA\\QUIZ.DAT"},
      {"\"\" /dm", -1, 1, kAnalog, kColourCodes, ""},
  };
  for (const Case& c : cases) {
    TestMachine tm;
    SetCommandTail(c.tail);
    EXPECT_EQ(tm.Run(ReadOptions), -1) << c.tail;
    EXPECT_EQ(soundEnabled, c.sound) << c.tail;
    EXPECT_EQ(displayMode, c.display) << c.tail;
    EXPECT_EQ(paletteTable, c.palette) << c.tail;
    EXPECT_EQ(ColourVariables(), c.colours) << c.tail;
    EXPECT_EQ(quizPath, c.path) << c.tail;
    EXPECT_EQ(mouseEnabled, 0) << c.tail;
    EXPECT_FALSE(tm.face.MouseRequested()) << c.tail;  // front ends leave the pointer alone
  }
}

TEST(ReadOptions, CapitalsLeaveTwoByteCharactersWhole) {
  // The second byte of "デ" is "f", of "ビ" is "r": only the 1-byte letters change.
  TestMachine tm;
  // Capitals made byte by byte would turn デ (83 66) into ェ (83 46) and name another file.
  SetCommandTail("\"" + "データ\\ビデオ.kvq"_sj + "\"");
  ReadOptions();
  EXPECT_EQ(quizPath, "データ\\ビデオ.KVQ"_sj);
}

TEST(ReadOptions, MouseWithAndWithoutDriver) {
  {
    TestMachine tm;
    SetCommandTail("DATA\\QUIZ.DAT /m");
    EXPECT_EQ(tm.Run(ReadOptions), -1);
    EXPECT_EQ(mouseEnabled, -1);
    EXPECT_TRUE(tm.face.MouseRequested());  // front ends report the pointer from now on
    EXPECT_EQ(quizPath, "DATA\\QUIZ.DAT");
    EXPECT_FALSE(tm.face.ScreenContains("マウスが使用できません。"));
  }
  {
    TestMachine tm;
    tm.face.InstallMouseDriver(false);
    // Puts the cursor on row 3, where the message is then expected: it is written at the cursor.
    MoveCursor(3, 1);
    SetCommandTail("-M");
    EXPECT_EQ(tm.Run(ReadOptions), -1);  // the program goes on
    EXPECT_EQ(mouseEnabled, 0);
    EXPECT_FALSE(tm.face.MouseRequested());
    EXPECT_EQ(tm.Row(3), "マウスが使用できません。");
  }
}

// Thirteen rows, blank ones included, compared by row number. FatalError 5 is expected to show the
// same text.
const char* const kUsage[] = {
    "パラメータが無効です。",
    "",
    "Usage: KORVA  [ pathname ]  [ /S0 /Ds /M ]",
    "",
    "pathname  クイズデータのあるパス名",
    "          またはクイズデータファイル名（省略時は QDATA.KVQ）",
    "",
    "/S0       ゲーム中音を出さない（標準は出す）",
    "/Ds       ディスプレイモードの変更（標準はアナログ）",
    "          /DD  デジタルディスプレイに対応する",
    "          /DM  モノクロディスプレイ（液晶等）に対応する",
    "/M        マウスを使用する（マウスドライバが必要）",
    "",
};

TEST(ReadOptions, UnknownOptionShowsUsageBeepsAndEnds) {
  // Covers a bad option between good ones, a switch with no letter, a valid letter with something
  // behind it, and a bad option joined to a good one.
  for (const char* tail : {"/X", "/s0 /x /dm", "/", "-m2", "/S0/DDX"}) {
    TestMachine tm;
    // A line already on the screen: row 1 must show the usage text instead, so the screen has to
    // be cleared first.
    PutLine("KORVA version 1.12");
    SetCommandTail(tail);
    bool returned = false;
    EXPECT_EQ(tm.Run([&] {
      ReadOptions();
      returned = true;
    }), 0) << tail;
    EXPECT_FALSE(returned) << tail;
    for (int row = 1; row <= 13; ++row) EXPECT_EQ(tm.Row(row), kUsage[row - 1]) << tail << " row " << row;
    EXPECT_EQ(tm.Row(14), "") << tail;
    // ASSERT, because the next line reads the first entry of the log.
    ASSERT_EQ(tm.face.SoundLog().size(), 1u) << tail;
    EXPECT_GT(tm.face.SoundLog()[0].frequency, 0) << tail;
  }
}

TEST(ReadOptions, SoundTestEndsTheProgramBeforeTheQuizFile) {
  // The second tail also names a missing quiz file; the sound test must still come up.
  for (const char* tail : {"/ST", "/st /s0 NOSUCH.KVQ"}) {
    TestMachine tm;
    // Queued before the run, so that the sound test finds its answer waiting.
    tm.Type("\r");  // Enter on an empty number field leaves the sound test
    SetCommandTail(tail);
    bool returned = false;
    EXPECT_EQ(tm.Run([&] {
      ReadOptions();
      returned = true;
    }), 0) << tail;
    EXPECT_FALSE(returned) << tail;
    EXPECT_EQ(tm.Row(1), "KORVA SOUND TEST") << tail;
  }
}

// ---- FatalError -------------------------------------------------------------------------

TEST(FatalError, ClearsShowsTheMessageBeepsAndEnds) {
  struct Case {
    int16_t code;
    std::vector<std::string> rows;
  };
  // Codes 0 and 6 have no message, yet they still clear the screen, beep once and end the program.
  const Case cases[] = {
      {1, {"データが見つかりません。"}},
      {2, {"クイズデータが尽きました。"}},
      {3, {"指定のデータがクイズデータではありません。", "または、ファイルがクラッシュしています。"}},
      {4, {"プレーヤーデータファイルが見つかりません。"}},
      {5, std::vector<std::string>(std::begin(kUsage), std::end(kUsage))},
      {0, {}},
      {6, {}},
  };
  for (const Case& c : cases) {
    TestMachine tm;
    soundEnabled = 0;  // the beep sounds all the same
    // Fills the graphics plane, and the text below goes on row 20, so that both have something to
    // clear.
    FillBox(0, 0, 639, 399, 4);
    MoveCursor(20, 1);
    PutLine("left over");
    EXPECT_EQ(tm.Run([&] { FatalError(c.code); }), 0) << c.code;
    // Compares all 25 rows, not just the message: code 3 expects two lines of text and 23 empty
    // ones, so text left on row 20 would show.
    std::string expected;
    for (int row = 1; row <= 25; ++row)
      expected += (row <= static_cast<int>(c.rows.size()) ? c.rows[row - 1] : "") + "\n";
    EXPECT_EQ(tm.Screen(), expected) << c.code;
    EXPECT_EQ(tm.face.Pixel(320, 200), 0) << c.code;
    EXPECT_EQ(tm.face.SoundLog().size(), 1u) << c.code;
  }
}

}  // namespace
