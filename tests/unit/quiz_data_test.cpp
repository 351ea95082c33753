// The quiz data file's genre table, scrambling and question records, including bad files.
#include <gtest/gtest.h>

#include <set>

#include "foundation/globals.h"
#include "frame/locate.h"
#include "quiz/deck.h"
#include "quiz/quiz_data.h"
#include "quiz_test_files.h"
#include "test_machine.h"

namespace {

// Opens `bytes` as the quiz data file and loads the genre table.
void OpenQuiz(TempWorkDirectory& dir, TestMachine& tm, const std::string& bytes) {
  dir.Write("QDATA.KVQ", bytes);
  ASSERT_EQ(tm.Run([] {
    LocateQuizFile();
    LoadGenreTable();
  }), -1) << tm.Screen();
}

std::array<int16_t, 9> Counts() {
  std::array<int16_t, 9> counts;
  for (int g = 0; g <= 8; ++g) counts[g] = genreTable[g].questionCount;
  return counts;
}

// Draws stages until the questions run out; returns every question text drawn, in order.
std::vector<std::string> DrawEverything(TestMachine& tm, int16_t genre, int& exitCode) {
  std::vector<std::string> drawn;
  QuestionDeck deck;
  RemainingQuestions remaining;
  StageQuestions stage;
  exitCode = tm.Run([&] {
    ShuffleDecks(deck, genreTable, remaining);
    for (int s = 0; s < 100; ++s) {
      DrawStageQuestions(stage, deck, genreTable, remaining, genre);
      for (int k = 1; k <= 8; ++k) drawn.push_back(TextOf(stage[k].questionText.data(), 116));
    }
  });
  return drawn;
}

// A file made by hand from the documented layout is read as its author meant.
TEST(QuizData, ReadsAHandMadeFile) {
  std::array<HandGenre, 8> genres;
  genres[0] = {"歴史", 8, 17};  // after genre 2's questions and an unused record 17
  genres[1] = {"科学", 8, 8};
  genres[2] = {"スポーツ", 0, 26};
  std::string file = GenreRecords(genres, "MYPLAYER.DAT");
  for (int q = 1; q <= 8; ++q) file += QuestionRecordBytes(NumberedQuestion(2, q));
  file += std::string(256, 'Z');  // record 17: never read
  for (int q = 1; q <= 8; ++q) {
    HandQuestion question = NumberedQuestion(1, q);
    if (q == 5) question = {"平安京に都が移されたのは何年でしょう？", {"７９４年", "７１０年", "１１８５年", "６４５年", "abc"}};
    file += QuestionRecordBytes(question);
  }

  TempWorkDirectory dir;
  TestMachine tm;
  OpenQuiz(dir, tm, file);
  EXPECT_EQ(playerFilePath, "MYPLAYER.DAT");
  EXPECT_EQ(TextOf(genreTable[1].genreName.data(), 16), "歴史");
  EXPECT_EQ(TextOf(genreTable[3].genreName.data(), 16), "スポーツ");
  EXPECT_EQ(Counts(), (std::array<int16_t, 9>{8, 8, 8, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(genreTable[1].baseRecord, 18) << "baseRecord turned into firstRecord";
  EXPECT_EQ(genreTable[2].baseRecord, 9);

  QuestionDeck deck;
  RemainingQuestions remaining;
  StageQuestions stage;
  ASSERT_EQ(tm.Run([&] {
    ShuffleDecks(deck, genreTable, remaining);
    DrawStageQuestions(stage, deck, genreTable, remaining, 1);
  }), -1) << tm.Screen();
  std::set<std::string> texts;
  for (int k = 1; k <= 8; ++k) {
    texts.insert(TextOf(stage[k].questionText.data(), 116));
    EXPECT_EQ(stage[k].genreNumber, 1);
    std::string text = TextOf(stage[k].questionText.data(), 116);
    if (text != "平安京に都が移されたのは何年でしょう？") continue;
    // each choice is its whole 28 bytes, the padding blanks after its text
    std::string choices(stage[k].choiceTexts.begin(), stage[k].choiceTexts.end());
    EXPECT_EQ(choices.substr(0, 28), Field("７９４年", 28));
    EXPECT_EQ(choices.substr(56, 28), Field("１１８５年", 28));
    EXPECT_EQ(choices.substr(112, 28), Field("abc", 28));
    EXPECT_EQ(std::string(stage[k].questionText.begin(), stage[k].questionText.end()),
              Field("平安京に都が移されたのは何年でしょう？", 116));
  }
  EXPECT_EQ(texts.size(), 8u);
  EXPECT_TRUE(texts.count("平安京に都が移されたのは何年でしょう？"));
  EXPECT_TRUE(texts.count("ジャンル１の問題８"));
  EXPECT_EQ(remaining[1], 0);
  EXPECT_EQ(remaining[2], 8);
}

// Record 1 is genre 1 and the header at once.
TEST(QuizData, RecordOneIsGenreOneAndTheHeader) {
  std::array<HandGenre, 8> genres;
  genres[0] = {"一番目のジャンル", 0, 8};  // 16 bytes: the name fills its field
  TempWorkDirectory dir;
  TestMachine tm;
  OpenQuiz(dir, tm, GenreRecords(genres, "ABCDEFGH.IJK"));
  EXPECT_EQ(TextOf(genreTable[1].genreName.data(), 16), "一番目のジャンル");
  EXPECT_EQ(std::string(genreTable[1].playerFileName.begin(), genreTable[1].playerFileName.end()), "ABCDEFGH.IJK");
  EXPECT_EQ(std::string(genreTable[1].fileMagic.begin(), genreTable[1].fileMagic.end()), "KORVAQDT");
  EXPECT_EQ(playerFilePath, "ABCDEFGH.IJK");
}

TEST(QuizData, ElementZeroHoldsTheLargestCount) {
  struct Case {
    std::array<int16_t, 8> counts;
    std::array<int16_t, 9> table;
  } cases[] = {
      {{3, 0, 12, 1, 0, 0, 9, 0}, {12, 3, 0, 12, 1, 0, 0, 9, 0}},
      {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {{0, 0, 0, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 0, 0, 0, 2}},
  };
  for (const Case& c : cases) {
    TempWorkDirectory dir;
    TestMachine tm;
    OpenQuiz(dir, tm, NumberedQuizFile(c.counts));
    EXPECT_EQ(Counts(), c.table);
  }
}

// The file is trusted only as far as it goes: counts are cut to the records it holds.
TEST(QuizData, BadCountsAndRecordsAreCutToTheFile) {
  struct Case {
    const char* name;
    HandGenre genre1, genre2;
    int questionRecords;  // stored after the eight genre records
    int16_t count1, count2;
  } cases[] = {
      {"a negative count", {"a", -5, 8}, {"b", 2, 8}, 2, 0, 2},
      {"a count larger than the file", {"a", 30000, 8}, {"b", 1, 9}, 3, 3, 1},
      {"a base record past the end", {"a", 2, 200}, {"b", 2, 10}, 2, 0, 0},
      {"the last record cut short", {"a", 3, 8}, {"b", 0, 8}, 2, 3, 0},
      {"a negative base record", {"a", 4, -3}, {"b", 1, -1}, 1, 0, 0},
      {"the largest base record", {"a", 1, 32767}, {"b", 1, 32766}, 1, 0, 0},
      {"questions over the genre records", {"a", 4, 0}, {"b", 0, 0}, 0, 4, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::array<HandGenre, 8> genres{c.genre1, c.genre2};
    std::string file = GenreRecords(genres);
    for (int q = 1; q <= c.questionRecords; ++q) file += QuestionRecordBytes(NumberedQuestion(1, q));
    if (std::string(c.name) == "the last record cut short") file += QuestionRecordBytes(NumberedQuestion(1, 3)).substr(0, 100);
    TempWorkDirectory dir;
    TestMachine tm;
    OpenQuiz(dir, tm, file);
    EXPECT_EQ(genreTable[1].questionCount, c.count1);
    EXPECT_EQ(genreTable[2].questionCount, c.count2);
    EXPECT_EQ(genreTable[0].questionCount, std::max(c.count1, c.count2));
    // every question left can be drawn; then the data runs out
    int exitCode = 0;
    std::vector<std::string> drawn = DrawEverything(tm, 0, exitCode);
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(static_cast<int>(drawn.size()), (c.count1 + c.count2) / 8 * 8);
  }
}

TEST(QuizData, AFileShorterThanItsGenreRecords) {
  for (size_t size : {size_t{42}, size_t{256}, size_t{3 * 256 + 17}}) {
    SCOPED_TRACE(size);
    std::array<HandGenre, 8> genres;
    for (auto& g : genres) g = {"g", 1, 8};
    std::string file = GenreRecords(genres).substr(0, size);
    TempWorkDirectory dir;
    TestMachine tm;
    OpenQuiz(dir, tm, file);
    EXPECT_EQ(Counts(), (std::array<int16_t, 9>{}));
    int exitCode = 0;
    EXPECT_TRUE(DrawEverything(tm, 0, exitCode).empty());
    EXPECT_EQ(exitCode, 0);
    EXPECT_EQ(tm.Row(1), "クイズデータが尽きました。");
  }
}

TEST(QuizData, UnscrambleTextIsItsOwnInverse) {
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  EXPECT_EQ(UnscrambleText(UnscrambleText(all)), all);
  // a byte-wise XOR: two-byte characters may come out as single bytes, the length stays
  std::string question = Field("問題文", 116);
  std::string choices = Field("選択肢", 140);
  EXPECT_EQ(UnscrambleText(question).size(), 116u);
  EXPECT_EQ(UnscrambleText(choices).size(), 140u);
  EXPECT_EQ(static_cast<uint8_t>(UnscrambleText(" ")[0]), 0x20 ^ 0xA7);
  EXPECT_EQ(UnscrambleText(UnscrambleText(question)), question);
}

// Bytes that do not make whole characters are shown as blanks; good text is untouched.
TEST(QuizData, BrokenTextsShowAsBlanks) {
  struct Case {
    std::string stored;
    std::string shown;
  } cases[] = {
      {platform::Utf8ToCp932("正しい文字ｱｲｳ abc"), platform::Utf8ToCp932("正しい文字ｱｲｳ abc")},
      {std::string("ab\x01\x0d\x0a\x7f" "cd"), "ab    cd"},
      {std::string("xy\x81"), "xy "},             // the lead byte's trail lies beyond the field
      {std::string("\x81\x20z"), "  z"},          // a lead byte before a blank
      {std::string("\x80\xa0\xfd\xfe\xff"), "     "},
      {std::string("\x88\x9f\x81"), "\x88\x9f "},
  };
  for (const Case& c : cases) {
    std::string text = c.stored;
    BlankBrokenCharacters(text.data(), text.size());
    EXPECT_EQ(text, c.shown);
  }
}

TEST(QuizData, ADrawShowsBrokenChoicesAsBlanks) {
  // choice 1 ends in a lead byte whose trail byte opens choice 2
  std::string choices = Field("あ", 27) + "\x82" + Field("い", 27) + "\x0d";
  choices += Field("う", 28) + Field("え", 28) + Field("お", 28);
  std::string record = Field("壊れた選択肢", 116) + choices;
  for (char& c : record) c = static_cast<char>(static_cast<uint8_t>(c) ^ 0xA7);
  std::array<HandGenre, 8> genres;
  genres[0] = {"g", 8, 8};
  std::string file = GenreRecords(genres);
  for (int q = 0; q < 8; ++q) file += record;

  TempWorkDirectory dir;
  TestMachine tm;
  OpenQuiz(dir, tm, file);
  QuestionDeck deck;
  RemainingQuestions remaining;
  StageQuestions stage;
  ASSERT_EQ(tm.Run([&] {
    ShuffleDecks(deck, genreTable, remaining);
    DrawStageQuestions(stage, deck, genreTable, remaining, 1);
  }), -1);
  std::string shown(stage[1].choiceTexts.begin(), stage[1].choiceTexts.end());
  EXPECT_EQ(shown.substr(0, 28), Field("あ", 28));
  EXPECT_EQ(shown.substr(28, 28), Field("い", 28));
  EXPECT_EQ(shown.substr(56, 28), Field("う", 28));
}

// A file cut inside its last question: the bytes it lacks are blanks in the shown texts,
// not blanks unscrambled ("\x87\x87", a run of ㊦).
TEST(QuizData, ACutLastQuestionShowsBlanksWhereItsBytesAreMissing) {
  const HandQuestion last{"最後の問題です", {"正解の選択肢", "誤り一", "誤り二", "誤り三", "誤り四"}};
  struct Case {
    size_t held;           // bytes of the last record in the file
    std::string question;  // shown, UTF-8 without trailing blanks
    std::vector<std::string> choices;
  } cases[] = {
      {6, "最後の", {"", "", "", "", ""}},
      {116, "最後の問題です", {"", "", "", "", ""}},
      {116 + 6, "最後の問題です", {"正解の", "", "", "", ""}},
      {116 + 28 + 28 + 4, "最後の問題です", {"正解の選択肢", "誤り一", "誤り", "", ""}},
      {255, "最後の問題です", {"正解の選択肢", "誤り一", "誤り二", "誤り三", "誤り四"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.held);
    std::array<HandGenre, 8> genres;
    genres[0] = {"g", 8, 8};
    std::string file = GenreRecords(genres);
    for (int q = 1; q <= 7; ++q) file += QuestionRecordBytes(NumberedQuestion(1, q));
    file += QuestionRecordBytes(last).substr(0, c.held);

    TempWorkDirectory dir;
    TestMachine tm;
    OpenQuiz(dir, tm, file);
    ASSERT_EQ(genreTable[1].questionCount, 8);
    QuestionDeck deck;
    RemainingQuestions remaining;
    StageQuestions stage;
    ASSERT_EQ(tm.Run([&] {
      ShuffleDecks(deck, genreTable, remaining);
      DrawStageQuestions(stage, deck, genreTable, remaining, 1);
    }), -1);
    int found = 0;
    for (int k = 1; k <= 8; ++k) {
      std::string question = TextOf(stage[k].questionText.data(), 116);
      if (question.rfind("最後の", 0) != 0) continue;
      ++found;
      EXPECT_EQ(question, c.question);
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(TextOf(stage[k].choiceTexts.data() + 28 * i, 28), c.choices[i]) << "choice " << i + 1;
    }
    EXPECT_EQ(found, 1);
  }
}

}  // namespace
