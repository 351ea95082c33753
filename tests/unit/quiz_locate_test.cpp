// Finding the quiz data file: path forms, the magic, the player data file's path.
#include <gtest/gtest.h>

#include "foundation/globals.h"
#include "frame/locate.h"
#include "platform/dosfs.h"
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
