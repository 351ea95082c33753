// Finding the quiz data file: path forms, the magic, the player data file's path.
#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "frame/locate.h"
#include "frame/options.h"
#include "platform/dosfs.h"
#include "players_fixture.h"
#include "quiz/quiz_data.h"
#include "quiz_test_files.h"
#include "test_machine.h"

namespace {

constexpr char kNotFound[] = "データが見つかりません。";
constexpr char kNotQuizData[] = "指定のデータがクイズデータではありません。";
constexpr char kCrashed[] = "または、ファイルがクラッシュしています。";

// A quiz file whose genre 1 is named `label`, so a test can tell which file was opened.
std::string LabelledQuizFile(const std::string& label, const std::string& playerFileName = "KORVAPLY.DAT",
                             const std::string& magic = "KORVAQDT") {
  std::array<HandGenre, 8> genres;
  genres[0] = {label, 1, 8};
  return GenreRecords(genres, playerFileName, magic) +
         QuestionRecordBytes({"問題", {"一", "二", "三", "四", "五"}});
}

std::string OpenedLabel() {
  LoadGenreTable();
  return TextOf(genreTable[1].genreName.data(), 16);
}

TEST(LocateQuizFile, PathForms) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // host path, genre 1 label
    std::string quizPath;
    std::string label;
    std::string playerFilePath;
  } cases[] = {
      {"no path: the default file here", {{"QDATA.KVQ", "here"}}, "", "here", "KORVAPLY.DAT"},
      {"ending in a separator", {{"Data/QDATA.KVQ", "data"}}, "DATA\\", "data", "DATA\\KORVAPLY.DAT"},
      {"a directory", {{"Data/QDATA.KVQ", "data"}}, "DATA", "data", "DATA\\KORVAPLY.DAT"},
      {"a directory named like the default file",
       {{"Data/QDATA.KVQ/QDATA.KVQ", "inner"}}, "DATA", "inner", "DATA\\QDATA.KVQ\\KORVAPLY.DAT"},
      {"nested, in capitals", {{"quiz/Sub/my.dat", "mine"}}, "QUIZ\\SUB\\MY.DAT", "mine",
       "QUIZ\\SUB\\KORVAPLY.DAT"},
      {"host separators", {{"quiz/Sub/my.dat", "mine"}}, "quiz/sub/MY.DAT", "mine", "quiz/sub/KORVAPLY.DAT"},
      {"a drive without a directory", {{"MY.DAT", "drive"}}, "A:MY.DAT", "drive", "KORVAPLY.DAT"},
      {"a drive and a directory", {{"Quiz/MY.DAT", "drive"}}, "A:QUIZ\\MY.DAT", "drive", "A:QUIZ\\KORVAPLY.DAT"},
      {"the default file beside another", {{"QDATA.KVQ", "default"}, {"OTHER.KVQ", "other"}}, "other.kvq",
       "other", "KORVAPLY.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDirectory dir;
    for (const auto& [path, label] : c.files) dir.Write(path, LabelledQuizFile(label));
    TestMachine tm;
    quizPath = c.quizPath;
    ASSERT_EQ(tm.Run([] { LocateQuizFile(); }), -1) << tm.Screen();
    EXPECT_EQ(OpenedLabel(), c.label);
    EXPECT_EQ(playerFilePath, c.playerFilePath);
  }
}

TEST(LocateQuizFile, PlayerFileLiesBesideTheQuizFile) {
  TempWorkDirectory dir;
  dir.Write("Games/Quiz/Mine.kvq", LabelledQuizFile("mine", "ply.dat     "));
  dir.Write("Games/Quiz/PLY.DAT", "players");
  TestMachine tm;
  quizPath = "GAMES\\QUIZ\\MINE.KVQ";
  ASSERT_EQ(tm.Run([] { LocateQuizFile(); }), -1) << tm.Screen();
  EXPECT_EQ(playerFilePath, "GAMES\\QUIZ\\ply.dat") << "trailing blanks of the stored name dropped";
  EXPECT_EQ(platform::ResolveDosPath(playerFilePath), "Games/Quiz/PLY.DAT");
}

TEST(LocateQuizFile, TheFileStaysOpen) {
  TempWorkDirectory dir;
  dir.Write("QDATA.KVQ", LabelledQuizFile("kept"));
  TestMachine tm;
  ASSERT_EQ(tm.Run([] { LocateQuizFile(); }), -1);
  std::filesystem::remove(dir.path() / "QDATA.KVQ");
  EXPECT_EQ(OpenedLabel(), "kept");
  EXPECT_EQ(genreTable[1].questionCount, 1);
}

TEST(LocateQuizFile, NothingThereIsFatalErrorOne) {
  struct Case {
    const char* name;
    std::string quizPath;
  } cases[] = {
      {"no path, no default file", ""},
      {"a missing file", "MISSING.KVQ"},
      {"a missing directory", "NOWHERE\\QDATA.KVQ"},
      {"a directory without the default file", "EMPTY"},
      {"a file taken for a directory", "PLAIN.TXT\\QDATA.KVQ"},
      {"a link that leads back to its directory", "LOOP"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDirectory dir;
    dir.MakeDirectory("Empty");
    dir.MakeDirectory("Loop");
    dir.Write("plain.txt", "text");
    std::filesystem::create_directory_symlink(".", dir.path() / "Loop" / "QDATA.KVQ");
    TestMachine tm;
    quizPath = c.quizPath;
    EXPECT_EQ(tm.Run([] { LocateQuizFile(); }), 0);
    EXPECT_EQ(tm.Row(1), kNotFound);
  }
}

TEST(LocateQuizFile, WrongMagicIsFatalErrorThree) {
  for (std::string magic : {"korvaqdt", "KORVAQDt", "KorvaQDT", "KORVAQD ", "QDTKORVA"}) {
    SCOPED_TRACE(magic);
    TempWorkDirectory dir;
    dir.Write("QDATA.KVQ", LabelledQuizFile("x", "KORVAPLY.DAT", magic));
    TestMachine tm;
    EXPECT_EQ(tm.Run([] { LocateQuizFile(); }), 0);
    EXPECT_EQ(tm.Row(1), kNotQuizData);
    EXPECT_EQ(tm.Row(2), kCrashed);
  }
  TempWorkDirectory dir;
  dir.Write("QDATA.KVQ", std::string("KORVAQDT", 8));  // far too short for its header
  TestMachine tm;
  EXPECT_EQ(tm.Run([] { LocateQuizFile(); }), 0);
  EXPECT_EQ(tm.Row(1), kNotQuizData);
}

// The player file's name comes from the data file: it may only name a file beside it.
TEST(LocateQuizFile, UnsafePlayerFileNamesAreRefused) {
  const std::string refused[] = {
      "..\\EVIL.DAT", "../EVIL.DAT", "SUB\\PLY.DAT", "SUB/PLY.DAT", "A:PLY.DAT", "..",
      std::string("PLY\x01.DAT", 8), std::string("\0PLY.DAT", 8), "PLY\x7F.DAT", "            ",
      "PLAYERS\x81",  // a lead byte without its trail byte
      "PLAY\x81/..",
  };
  for (const std::string& name : refused) {
    SCOPED_TRACE(name);
    TempWorkDirectory dir;
    dir.Write("QDATA.KVQ", LabelledQuizFile("x", name));
    TestMachine tm;
    EXPECT_EQ(tm.Run([] { LocateQuizFile(); }), 0);
    EXPECT_EQ(tm.Row(1), kNotQuizData);
    EXPECT_EQ(tm.Row(2), kCrashed);
  }
  // Names that only look odd are fine: a double-byte character with the trail byte 0x5C.
  TempWorkDirectory dir;
  dir.Write("QDATA.KVQ", LabelledQuizFile("x", platform::Utf8ToCp932("表.DAT")));
  TestMachine tm;
  ASSERT_EQ(tm.Run([] { LocateQuizFile(); }), -1) << tm.Screen();
  EXPECT_EQ(playerFilePath, platform::Utf8ToCp932("表.DAT"));
}

// From the shell's arguments to the file opened: what reads as options, what as a path.
TEST(LocateQuizFile, CommandLineArgumentsAsOptionsOrPaths) {
  constexpr char kUsage[] = "パラメータが無効です。";
  struct Case {
    std::vector<std::string> arguments;  // "@" stands for the working directory
    std::string row1;                    // the screen's first row after the search, or the label opened
    int16_t sound = -1, display = 1;
  } cases[] = {
      {{"/?"}, kUsage},
      {{"-?"}, kUsage},
      {{"/S0,/X"}, kUsage},
      {{"/S0."}, kUsage},  // mistyped options: the usage text, not a missing quiz
      {{"/S0=1"}, kUsage},
      {{"/S'0"}, "here", 0},  // the tokenizer's literal-next, quote and end characters
      {{"/S\"0\""}, "here", 0},
      {{"/S0|/X"}, "here", 0},
      {{"/S0,/DD"}, "here", 0, 0},  // one argument, two options
      {{"/S0;"}, "here", 0},
      {{"/s0 "}, "here", 0},
      {{"-s0	-dm"}, "here", 0, 2},
      {{"@/MY.KVQ"}, kNotFound},   // a missing file in a directory that exists
      {{"@/MYQUIZ"}, kNotFound},   // the same, written only with letters
      {{"@/nowhere/MY.KVQ"}, kNotFound},
      {{"-quiz.kvq", "/s0"}, "dash", 0},  // an existing file whose name begins with "-"
      {{"-S0"}, "option-like"},
      {{"Quiz.kvq"}, "mixed"},  // the name as typed wins over another spelling
      {{"QUIZ.KVQ"}, "capitals"},
      {{"quiz.KVQ"}, "capitals"},  // neither spelled so: the first in byte order
  };
  for (const Case& c : cases) {
    TempWorkDirectory dir;
    dir.Write("QDATA.KVQ", LabelledQuizFile("here"));
    dir.Write("-quiz.kvq", LabelledQuizFile("dash"));
    dir.Write("-S0", LabelledQuizFile("option-like"));
    dir.Write("Quiz.kvq", LabelledQuizFile("mixed"));
    dir.Write("QUIZ.KVQ", LabelledQuizFile("capitals"));
    std::vector<std::string> arguments;
    for (std::string a : c.arguments) {
      if (a[0] == '@') a = dir.path().string() + a.substr(1);
      arguments.push_back(a);
    }
    SCOPED_TRACE(arguments[0]);
    TestMachine tm;
    SetCommandTail(CommandTailFromArguments(arguments));
    int code = tm.Run([] {
      ReadOptions();
      LocateQuizFile();
    });
    if (code == -1) {
      EXPECT_EQ(OpenedLabel(), c.row1);
      EXPECT_EQ(soundEnabled, c.sound);
      EXPECT_EQ(displayMode, c.display);
    } else {
      EXPECT_EQ(code, 0);
      EXPECT_EQ(tm.Row(1), c.row1);
    }
  }
}

// A quiz file the system will not let the program read is not reported as missing.
TEST(LocateQuizFile, AnUnreadableFileSaysItCannotBeRead) {
  TempWorkDirectory dir;
  std::filesystem::permissions(dir.path(), std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
  dir.Write("QDATA.KVQ", LabelledQuizFile("locked"));
  std::filesystem::permissions(dir.path() / "QDATA.KVQ", std::filesystem::perms::none);
  std::string report = players_test::AsUnprivileged([] {
    TestMachine tm;
    PutLine("KORVA version 1.12");
    int code = tm.Run([] { LocateQuizFile(); });
    return std::to_string(code) + "\n" + tm.Row(1) + "\n" + tm.Row(2) + "\n" +
           std::to_string(tm.machine.beeper().Log().size());
  });
  EXPECT_EQ(report, "0\nKORVA version 1.12\nクイズデータファイルが読めません。\n1");
}

TEST(FindFile, ReportsNameAttributeAndCount) {
  TempWorkDirectory dir;
  dir.Write("Quiz/QData.kvq", "x");
  TestMachine tm;
  SearchBuffer buffer{};
  int16_t attribute = -1;
  int16_t count = 0;
  EXPECT_EQ(FindFile("QUIZ", attribute, buffer, count), "Quiz");
  EXPECT_EQ(attribute, 16);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(FindFile("QUIZ", attribute, buffer, count), "") << "a plain path names one entry";
  EXPECT_EQ(attribute, 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(FindFile("QUIZ\\QDATA.KVQ", attribute, buffer, count), "QData.kvq");
  EXPECT_EQ(attribute & 16, 0);
  EXPECT_EQ(FindFile("QUIZ\\NONE", attribute, buffer, count), "");
  EXPECT_EQ(count, 0);
}

}  // namespace
