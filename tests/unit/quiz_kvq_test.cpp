// kvq: the files it writes, the problems it reports, and reading its files back.
#include <gtest/gtest.h>

#include <sstream>

#include "foundation/globals.h"
#include "frame/locate.h"
#include "frame/main_program.h"
#include "frontend/common/source_quiz.h"
#include "kvq/kvq.h"
#include "platform/dosfs.h"
#include "quiz/deck.h"
#include "quiz/quiz_data.h"
#include "quiz_test_files.h"
#include "test_machine.h"

namespace {

struct KvqRun {
  int status;
  std::string out, err;
};

KvqRun Kvq(const std::vector<std::string>& arguments) {
  std::ostringstream out, err;
  int status = kvq::KvqMain(arguments, out, err);
  return {status, out.str(), err.str()};
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(KORVA_QUIZ_FIXTURES) + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

std::string Unscrambled(const std::string& bytes) {
  std::string s = bytes;
  for (char& c : s) c = static_cast<char>(static_cast<uint8_t>(c) ^ 0xA7);
  return s;
}

// The lines of kvq's messages that are not warnings.
std::string Errors(const std::string& err) {
  std::istringstream in(err);
  std::string errors;
  for (std::string line; std::getline(in, line);) {
    if (line.find(": warning: ") == std::string::npos) errors += line + "\n";
  }
  return errors;
}

int16_t Le16(const std::string& bytes, size_t at) {
  return static_cast<int16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

TEST(Kvq, WritesTheDocumentedLayout) {
  TempWorkDirectory dir;
  dir.Write("small.tsv", Fixture("small.tsv"));
  KvqRun run = Kvq({"build", "small.tsv", "-o", "QDATA.KVQ"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Errors(run.err), "");
  std::string file = dir.Read("QDATA.KVQ");
  ASSERT_EQ(file.size(), 14u * 256) << "8 genre records and 6 questions";

  const std::string fullBlank = Sj("　");
  EXPECT_EQ(file.substr(0, 16), Sj("歴史") + fullBlank + fullBlank + fullBlank + fullBlank + fullBlank + fullBlank);
  EXPECT_EQ(file.substr(22, 12), "KORVAPLY.DAT");
  EXPECT_EQ(file.substr(34, 8), "KORVAQDT");
  EXPECT_EQ(file.substr(42, 214), std::string(214, '\0'));
  EXPECT_EQ(file.substr(256 * 3, 16), Sj("空のジャンル") + fullBlank + fullBlank);
  struct Genre {
    int16_t count, base;
  } expected[] = {{3, 8}, {2, 11}, {1, 13}, {0, 14}, {0, 14}, {0, 14}, {0, 14}, {0, 14}};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(Le16(file, 256 * k + 16), 0) << "reserved, record " << k + 1;
    EXPECT_EQ(Le16(file, 256 * k + 18), expected[k].count) << "record " << k + 1;
    EXPECT_EQ(Le16(file, 256 * k + 20), expected[k].base) << "record " << k + 1;
    if (k > 0) {
      EXPECT_EQ(file.substr(256 * k + 22, 20), std::string(20, '\0'));
    }
  }
  // record 13: genre 2's second question, all 256 bytes scrambled, padded with blanks
  std::string question = Unscrambled(file.substr(256 * 12, 256));
  EXPECT_EQ(question.substr(0, 116), Field("光の速さに最も近いのはどれでしょう？", 116));
  EXPECT_EQ(question.substr(116, 28), Field("秒速約30万km", 28));
  EXPECT_EQ(question.substr(116 + 4 * 28, 28), Field("秒速約300万km", 28));
  // a half-width name byte left over is padded with a single-byte blank
  dir.Write("odd.tsv", "#genre:1:ABC\n#player-file:MY.PLY\n");
  ASSERT_EQ(Kvq({"build", "odd.tsv", "-o", "odd.kvq"}).status, 0);
  std::string odd = dir.Read("odd.kvq");
  EXPECT_EQ(odd.substr(0, 16), "ABC" + fullBlank + fullBlank + fullBlank + fullBlank + fullBlank + fullBlank + " ");
  EXPECT_EQ(odd.substr(22, 12), "MY.PLY      ");
  EXPECT_EQ(odd.size(), 8u * 256);
}

TEST(Kvq, BuildDumpBuildGivesTheSameBytes) {
  TempWorkDirectory dir;
  // several sources, a BOM, CRLF line ends and a spreadsheet's trailing tabs
  dir.Write("one.tsv", "\xEF\xBB\xBF" + Fixture("small.tsv"));
  dir.Write("two.tsv",
            "#genre:8:ことば\t\t\t\r\n"
            "8\t「春眠暁を覚えず」の作者は誰でしょう？\t孟浩然\t李白\t杜甫\t王維\t白居易\t\t\r\n"
            "1\t最後に来た歴史の問題でしょう？\tはい\tいいえ\tＡ\tB\tｶﾀｶﾅ\r\n");
  KvqRun build = Kvq({"build", "one.tsv", "two.tsv", "-o", "first.kvq", "--player-file", "PLAYERS.DAT"});
  ASSERT_EQ(build.status, 0) << build.err;
  KvqRun dump = Kvq({"dump", "first.kvq", "-o", "dumped.tsv"});
  ASSERT_EQ(dump.status, 0) << dump.err;
  ASSERT_EQ(Kvq({"build", "dumped.tsv", "-o", "second.kvq"}).status, 0);
  EXPECT_EQ(dir.Read("second.kvq"), dir.Read("first.kvq"));
  EXPECT_EQ(dir.Read("first.kvq").substr(22, 12), "PLAYERS.DAT ");
  EXPECT_EQ(Errors(Kvq({"check", "dumped.tsv"}).err), "");

  std::string source = dir.Read("dumped.tsv");
  EXPECT_NE(source.find("#genre:8:ことば\n"), std::string::npos) << source;
  EXPECT_NE(source.find("1\t最後に来た歴史の問題でしょう？\tはい\tいいえ\tＡ\tB\tｶﾀｶﾅ\n"), std::string::npos) << source;
  EXPECT_EQ(Kvq({"dump", "first.kvq"}).out, source) << "to standard output without -o";
}

TEST(Kvq, ReportsEveryProblemWithItsLine) {
  TempWorkDirectory dir;
  dir.Write("bad.tsv", Fixture("bad.tsv"));
  const std::string common[] = {
      "bad.tsv:2: warning: the quiz has 2 questions; a game that gets through all 16 stages asks 128, so one "
      "that gets far ends when they run out",
      "bad.tsv:2: warning: genre 1 '歴史' has 1 question; a genre is offered at a genre choice only while more "
      "than 8 are left, so it never is",
      "bad.tsv:3: warning: genre 2 '科学' has 1 question; a genre is offered at a genre choice only while more "
      "than 8 are left, so it never is",
      "bad.tsv:4: genre 9: a quiz file holds at most eight genres, numbered 1 to 8",
      "bad.tsv:5: the genre name is 24 bytes in CP932; at most 16 fit (8 full-width characters)",
      "bad.tsv:6: genre 1 is named twice (first on line 2)",
      "bad.tsv:7: the player file name '..\\EVIL.DAT' must name a file beside the quiz file: "
      "no '\\', '/', ':', '..' or control characters",
      "bad.tsv:8: the question holds U+1F600 '😀', which CP932 cannot hold",
      "bad.tsv:9: the question is 59 characters long; at most 58 full-width characters fit",
      "bad.tsv:10: warning: half-width characters 'deoxyribonucleic acid' in the question converted to full-width",
      "bad.tsv:10: warning: row 3 of the question starts with '？', which must not start a line (16 characters "
      "to a row)",
      "bad.tsv:11: choice 1 is 30 bytes in CP932; at most 28 fit (14 full-width characters)",
      "bad.tsv:12: a question needs exactly five choices (the answer and four wrong ones); this row has 4",
      "bad.tsv:13: unknown genre 5: no #genre:5: line names it",
      "bad.tsv:14: unknown genre 'x': genres are numbered 1 to 8",
      "bad.tsv:16: duplicate question: the same question is on line 15",
      "bad.tsv:17: the question holds U+301C '〜', which CP932 cannot hold; write U+FF5E '～' instead",
      "bad.tsv:18: choice 2 is empty",
  };
  std::string expected;
  for (const std::string& line : common) expected += line + "\n";
  // check and build report the same problems, and errors stop build.  (The warnings about a
  // game come from the two questions that are accepted, lines 10 and 15.)
  KvqRun check = Kvq({"check", "bad.tsv"});
  EXPECT_EQ(check.status, 1);
  EXPECT_EQ(check.err, expected);
  KvqRun build = Kvq({"build", "bad.tsv", "-o", "bad.kvq"});
  EXPECT_EQ(build.status, 1);
  EXPECT_EQ(build.err, expected);
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "bad.kvq")) << "nothing written";
}

TEST(Kvq, CountsMustFitSixteenBits) {
  TempWorkDirectory dir;
  std::string source = "#genre:1:多い\n#genre:2:次\n";
  for (int q = 1; q <= 32768; ++q) {
    std::string wide;
    for (char d : std::to_string(q)) platform::AppendUtf8(wide, U'０' + (d - '0'));
    source += "1\t問題" + wide + "\t正" + wide + "\t二\t三\t四\t五\n";
  }
  dir.Write("many.tsv", source);
  KvqRun run = Kvq({"check", "many.tsv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "many.tsv:2: warning: genre 2 '次' has 0 questions; a genre is offered at a genre choice only while "
            "more than 8 are left, so it never is\n"
            "many.tsv:32762: more than 32759 questions in all: the records of a quiz file are numbered in 16 bits\n"
            "many.tsv:32770: genre 1 has more than 32767 questions, more than its 16-bit count holds\n");
}

// What kvq writes is what the program reads: texts, counts and the converted half-width text.
TEST(Kvq, TheProgramReadsWhatItWrites) {
  TempWorkDirectory dir;
  std::string source = "#genre:3:地理\n#player-file:quiz.ply\n";
  for (int q = 1; q <= 7; ++q) source += "3\t地理の問題" + std::to_string(q) + "です\t正解\t誤\t誤誤\t誤誤誤\tx\n";
  source += "3\tＤＮＡはdeoxyribonucleic acidの略？ｶﾞﾊﾟｳﾞ\tはい\tいいえ\tさあ\tたぶん\tまさか\n";
  dir.Write("geo.tsv", source);
  dir.MakeDirectory("Data");
  KvqRun build = Kvq({"build", "geo.tsv", "-o", "Data/Geo.kvq"});
  ASSERT_EQ(build.status, 0) << build.err;
  EXPECT_NE(build.err.find("geo.tsv:3: warning: half-width characters '1' in the question converted to full-width"),
            std::string::npos)
      << build.err;

  TestMachine tm;
  quizPath = "DATA\\GEO.KVQ";
  QuestionDeck deck;
  RemainingQuestions remaining;
  StageQuestions stage;
  ASSERT_EQ(tm.Run([&] {
    LocateQuizFile();
    LoadGenreTable();
    ShuffleDecks(deck, genreTable, remaining);
    DrawStageQuestions(stage, deck, genreTable, remaining, 0);
  }), -1) << tm.Screen();
  EXPECT_EQ(playerFilePath, "DATA\\quiz.ply");
  EXPECT_EQ(TextOf(genreTable[3].genreName.data(), 16), "地理　　　　　　") << "shown as all 16 bytes";
  EXPECT_EQ(genreTable[0].questionCount, 8);
  std::set<std::string> questions;
  for (int k = 1; k <= 8; ++k) {
    EXPECT_EQ(stage[k].genreNumber, 3);
    questions.insert(TextOf(stage[k].questionText.data(), 116));
    if (TextOf(stage[k].questionText.data(), 116) == "地理の問題４です") {
      EXPECT_EQ(std::string(stage[k].choiceTexts.begin() + 112, stage[k].choiceTexts.end()), Field("x", 28));
    }
  }
  EXPECT_TRUE(questions.count("地理の問題４です"));
  EXPECT_TRUE(questions.count("ＤＮＡはｄｅｏｘｙｒｉｂｏｎｕｃｌｅｉｃ　ａｃｉｄの略？ガパヴ"));
}

TEST(Kvq, DumpRefusesWhatItCannotWriteBack) {
  TempWorkDirectory dir;
  std::array<HandGenre, 8> genres;
  for (HandGenre& genre : genres) genre = {"手作りのジャンル", 0, 9};  // names that fill their field
  genres[0] = {"手作りのジャンル", 1, 8};
  std::string handMade = GenreRecords(genres) + QuestionRecordBytes({"問題", {"一", "二", "三", "四", "五"}});
  handMade[256 + 100] = 'x';  // a byte kvq never writes, in an unread part of record 2
  dir.Write("hand.kvq", handMade);
  KvqRun run = Kvq({"dump", "hand.kvq", "-o", "hand.tsv"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err,
            "hand.kvq: building the written source would not give the same bytes: "
            "they differ from byte 356 (record 2) on\n");
  EXPECT_NE(dir.Read("hand.tsv").find("1\t問題\t一\t二\t三\t四\t五\n"), std::string::npos) << "still written";

  struct Case {
    std::string bytes;
    std::string message;
  } cases[] = {
      {handMade.substr(0, 1000), "hand.kvq: the file is shorter than its eight genre records\n"},
      {GenreRecords(genres, "KORVAPLY.DAT", "korvaqdt"),
       "hand.kvq: not a quiz data file: bytes 34-41 of record 1 are not KORVAQDT\n"},
      {GenreRecords(genres), "hand.kvq: record 1: genre 1's 1 questions after record 8 do not lie inside the file's 8 records\n"},
  };
  for (const Case& c : cases) {
    dir.Write("hand.kvq", c.bytes);
    KvqRun bad = Kvq({"dump", "hand.kvq"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_EQ(bad.err, c.message);
    EXPECT_EQ(bad.out, "");
  }
}

TEST(Kvq, CommandLine) {
  KvqRun help = Kvq({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.out.rfind("Usage: kvq COMMAND", 0), 0u);
  EXPECT_NE(help.out.find("kvq build SOURCE... -o FILE [--player-file NAME]"), std::string::npos);
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"frobnicate"}, "kvq: unknown command 'frobnicate'\n"},
      {{"build", "a.tsv"}, "kvq: build needs -o FILE\n"},
      {{"build", "-o"}, "kvq: -o needs a file name\n"},
      {{"check"}, "kvq: check needs a file to read\n"},
      {{"check", "--player-file", "X"}, "kvq: unknown option '--player-file' for check\n"},
      {{"dump", "a.kvq", "b.kvq"}, "kvq: dump reads one quiz data file\n"},
  };
  for (const Case& c : cases) {
    KvqRun run = Kvq(c.arguments);
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.err, c.message + "Try 'kvq --help'.\n");
  }
  EXPECT_EQ(Kvq({}).status, 2);

  TempWorkDirectory dir;
  dir.Write("ok.tsv", "#genre:1:一\n");
  KvqRun unsafe = Kvq({"build", "ok.tsv", "-o", "x.kvq", "--player-file", "../x.dat"});
  EXPECT_EQ(unsafe.status, 1);
  EXPECT_EQ(Errors(unsafe.err), "--player-file: the player file name '../x.dat' must name a file beside the quiz file: "
                                "no '\\', '/', ':', '..' or control characters\n");
  KvqRun missing = Kvq({"check", "none.tsv"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.err, "none.tsv: cannot be read\n");
}

// A source and the bytes of the file it builds, or the build's messages when it fails.
std::string BuildBytes(TempWorkDirectory& dir, const std::string& name, const std::string& bytes,
                       std::vector<std::string> options = {}) {
  dir.Write(name, bytes);
  std::vector<std::string> arguments = {"build", name, "-o", "out.kvq"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::filesystem::remove(dir.path() / "out.kvq");
  KvqRun run = Kvq(arguments);
  if (run.status != 0) return "failed: " + run.err;
  return dir.Read("out.kvq");
}

std::string SwapPairs(std::string bytes) {
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

// The small quiz saved by spreadsheets in their several ways builds the same file.
TEST(Kvq, ReadsWhatSpreadsheetsSave) {
  TempWorkDirectory dir;
  const std::string expected = BuildBytes(dir, "small.tsv", Fixture("small.tsv"));
  ASSERT_EQ(expected.size(), 14u * 256) << expected;
  const std::string utf16 = Fixture("small-utf16.txt");
  struct Case {
    std::string name, bytes;
    std::vector<std::string> options;
  } cases[] = {
      {"cp932.tsv", Fixture("small-cp932.tsv"), {}},
      {"cp932.tsv", Fixture("small-cp932.tsv"), {"--encoding", "cp932"}},
      {"unicode.txt", utf16, {}},
      {"unicode.txt", SwapPairs(utf16), {}},                        // big-endian, FE FF first
      {"unicode.txt", utf16.substr(2), {"--encoding", "utf-16le"}},  // no mark: named
      {"bom.tsv", "\xEF\xBB\xBF" + Fixture("small.tsv"), {}},
      {"quoted.tsv", Fixture("small-quoted.tsv"), {}},
      {"small.csv", Fixture("small.csv"), {}},
      {"small.txt", Fixture("small.csv"), {"--format", "csv"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BuildBytes(dir, c.name, c.bytes, c.options), expected) << c.name << " " << c.options.size();
  }

  // Read as what it is not, or as neither: the lines that do not decode, and nothing written.
  dir.Write("cp932.tsv", Fixture("small-cp932.tsv"));
  KvqRun forced = Kvq({"check", "cp932.tsv", "--encoding", "utf-8"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(Errors(forced.err).substr(0, 82),
            "cp932.tsv:3: the line is not valid UTF-8\ncp932.tsv:4: the line is not valid UTF-8\n");
  dir.Write("neither.tsv", "#genre:1:" + Sj("歴史") + "\n# \x80 is no character\n");
  std::filesystem::remove(dir.path() / "out.kvq");
  KvqRun neither = Kvq({"build", "neither.tsv", "-o", "out.kvq"});
  EXPECT_EQ(neither.status, 1);
  EXPECT_EQ(Errors(neither.err),
            "neither.tsv:1: the line is not valid UTF-8, and the file is not CP932 text either\n"
            "neither.tsv:2: the line is not valid UTF-8, and the file is not CP932 text either\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.kvq"));
  dir.Write("odd.txt", utf16 + "x");
  EXPECT_NE(Kvq({"check", "odd.txt"}).err.find("odd.txt:13: the line is not valid UTF-16\n"), std::string::npos);
}

// What is not a source of the kind its name says: one line that says what it is.
TEST(Kvq, SaysWhatAFileIs) {
  TempWorkDirectory dir;
  const std::string zip = std::string("PK\x03\x04\x14\x00\x06\x00", 8) + std::string(300, '\xB5') + "\n\x01\n\x02\n";
  const std::string ole = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + std::string(300, '\xFE') + "\n\x01\n";
  const std::string commas = "#genre:1:歴史\n1,問題でしょう？,答,甲,乙,丙,丁\n1,次の問題でしょう？,答,甲,乙,丙,丁\n";
  struct Case {
    std::string name, bytes;
    std::vector<std::string> options;
    std::string err;
  } cases[] = {
      {"quiz.xlsx", zip, {}, "quiz.xlsx: this is a spreadsheet workbook (.xlsx or .ods), not text: in the "
                             "spreadsheet, save the sheet as CSV (named .csv) or as Unicode text (.txt) and give kvq "
                             "that file\n"},
      {"quiz.tsv", ole, {"--encoding", "cp932"}, "quiz.tsv: this is a spreadsheet workbook (.xls), not text: in the "
                             "spreadsheet, save the sheet as CSV (named .csv) or as Unicode text (.txt) and give kvq "
                             "that file\n"},
      {"quiz.txt", commas, {}, "quiz.txt: the rows are separated by commas, not tabs: name a comma-separated file "
                               ".csv, or pass --format csv\n"
                               "quiz.txt:2: a question needs exactly five choices (the answer and four wrong ones); "
                               "this row has 0\n"
                               "quiz.txt:3: a question needs exactly five choices (the answer and four wrong ones); "
                               "this row has 0\n"},
  };
  for (const Case& c : cases) {
    dir.Write(c.name, c.bytes);
    std::vector<std::string> arguments = {"check", c.name};
    arguments.insert(arguments.end(), c.options.begin(), c.options.end());
    KvqRun run = Kvq(arguments);
    EXPECT_EQ(run.status, 1) << c.name;
    EXPECT_EQ(run.err, c.err) << c.name;
  }
  // Told how to read it, the same file is no problem; read as tab-separated on purpose, no hint.
  dir.Write("quiz.txt", commas);
  EXPECT_EQ(Errors(Kvq({"check", "quiz.txt", "--format", "csv"}).err), "");
  EXPECT_EQ(Kvq({"check", "quiz.txt", "--format", "tsv"}).err.find("commas"), std::string::npos);
}

TEST(Kvq, QuotedCells) {
  TempWorkDirectory dir;
  dir.Write("quoting.csv", Fixture("quoting.csv"));
  KvqRun run = Kvq({"build", "quoting.csv", "-o", "q.kvq"});
  ASSERT_EQ(run.status, 0) << run.err;
  // A quoted comment of two lines: the question after it is still on line 5.
  EXPECT_NE(run.err.find("quoting.csv:5: warning: row 2 of the question starts with '？'"), std::string::npos)
      << run.err;
  std::string file = dir.Read("q.kvq");
  EXPECT_EQ(file.substr(0, 16), Sj("数, 記号　　　　"));
  std::string choices = Unscrambled(file.substr(8 * 256 + 116, 140));
  const char* expected[] = {"\"引用\"", "1,000", "a\"b", "\"", "全角の”"};
  for (int c = 0; c < 5; ++c) EXPECT_EQ(choices.substr(28 * c, 28), Field(expected[c], 28)) << c;
  // dump quotes what needs it, so that its source builds the same bytes
  ASSERT_EQ(Kvq({"dump", "q.kvq", "-o", "back.tsv"}).status, 0);
  EXPECT_NE(dir.Read("back.tsv").find("\t\"\"\"引用\"\"\"\t1,000\ta\"b\t\"\"\"\"\t"), std::string::npos);

  struct Case {
    std::string source, errors;
  } cases[] = {
      {"1\t\"問題の\n途中で改行する？\"\tはい\tいいえ\tたぶん\tさあ\tまさか\n1\t\"閉じない問題\tはい\n",
       "q.tsv:2: the question holds a line break\n"
       "q.tsv:4: a quoted cell is not closed: a double quote that starts a cell runs to the next one\n"},
      {"1\t\"引用\"の後に字がある？\tはい\tいいえ\tたぶん\tさあ\tまさか\n",
       "q.tsv:2: text follows the closing double quote of a quoted cell; write \"\" for a \" inside it\n"},
      {"\"#genre:2:科学\"\t余分\n", "q.tsv:2: a #genre line is one cell; this one has more\n"},
  };
  for (const Case& c : cases) {
    dir.Write("q.tsv", "#genre:1:歴史\n" + c.source);
    EXPECT_EQ(Errors(Kvq({"check", "q.tsv"}).err), c.errors) << c.source;
  }
}

TEST(Kvq, WarnsWhatWouldSpoilAGame) {
  TempWorkDirectory dir;
  dir.Write("warnings.tsv", Fixture("warnings.tsv"));
  const std::string w = "warnings.tsv:";
  const std::string expected =
      w + "3: warning: the quiz has 18 questions; a game that gets through all 16 stages asks 128, so one that "
          "gets far ends when they run out\n" +
      w + "3: warning: genre 1 '歴史' has 6 questions; a genre is offered at a genre choice only while more than 8 "
          "are left, so it never is\n" +
      w + "5: warning: row 2 of the question starts with '？', which must not start a line (16 characters to a row)\n" +
      w + "6: warning: row 3 of the question starts with 'ッ', which must not start a line (16 characters to a row)\n" +
      w + "7: warning: half-width characters 'AB' in the question converted to full-width\n" +
      w + "7: warning: row 2 of the question starts with '」', which must not start a line (16 characters to a row)\n" +
      w + "10: warning: the five choices are those of the question on line 9\n" +
      w + "12: warning: the question says '１８０度', the answer of the question on line 11\n" +
      w + "16: warning: the question says 'アメリカ', the answer of the question on line 13\n" +
      w + "18: warning: the same question as on line 17, blanks aside, with another answer\n" +
      w + "19: warning: half-width characters ' ' in the question converted to full-width\n" +
      w + "19: warning: the same question as on line 17, blanks aside\n" +
      w + "20: warning: row 1 of the question ends with '「', which must not end a line (16 characters to a row)\n" +
      w + "22: warning: row 2 of the question ends with '（', which must not end a line (16 characters to a row)\n";
  KvqRun check = Kvq({"check", "warnings.tsv"});
  EXPECT_EQ(check.status, 3);
  EXPECT_EQ(check.err, expected);
  // Nothing at all: the game would end at its first draw.
  dir.Write("empty.tsv", "# nothing yet\n");
  KvqRun empty = Kvq({"check", "empty.tsv"});
  EXPECT_EQ(empty.status, 3);
  EXPECT_EQ(empty.err, "empty.tsv: warning: the quiz has 0 questions; a game that gets through all 16 stages asks "
                       "128, so one that gets far ends when they run out\n");
}

// 16 questions in each genre: 128 in all, nothing to warn about.
std::string CleanQuiz() {
  std::string source;
  for (int g = 1; g <= 8; ++g) source += "#genre:" + std::to_string(g) + ":ジャンル" + std::to_string(g) + "\n";
  for (int q = 1; q <= 128; ++q) {
    std::string wide;
    for (char d : std::to_string(q)) platform::AppendUtf8(wide, U'０' + (d - '0'));
    source += std::to_string((q - 1) / 16 + 1) + "\t第" + wide + "の問題でしょう？\t答" + wide + "\t甲\t乙\t丙\t丁\n";
  }
  return source;
}

TEST(Kvq, ErrorsStopWarningsDoNot) {
  TempWorkDirectory dir;
  const std::string clean = CleanQuiz();
  const std::string warned = clean.substr(0, clean.rfind("8\t"));  // 127 questions
  const std::string wrong = clean + "9\t番外の問題でしょう？\t答\t甲\t乙\t丙\t丁\n";
  const std::string tooFew =
      "the quiz has 127 questions; a game that gets through all 16 stages asks 128, so one that gets far ends when "
      "they run out\n";
  struct Case {
    std::string source;
    std::vector<std::string> options;
    int check, build;
    std::string err;  // of both
  } cases[] = {
      {clean, {}, 0, 0, ""},
      {clean, {"--strict"}, 0, 0, ""},
      {warned, {}, 3, 0, "q.tsv:1: warning: " + tooFew},
      {warned, {"--strict"}, 1, 1, "q.tsv:1: " + tooFew},
      {wrong, {}, 1, 1, "q.tsv:137: unknown genre '9': genres are numbered 1 to 8\n"},
  };
  for (const Case& c : cases) {
    dir.Write("q.tsv", c.source);
    std::vector<std::string> check = {"check", "q.tsv"}, build = {"build", "q.tsv", "-o", "q.kvq"};
    check.insert(check.end(), c.options.begin(), c.options.end());
    build.insert(build.end(), c.options.begin(), c.options.end());
    std::filesystem::remove(dir.path() / "q.kvq");
    KvqRun checked = Kvq(check), built = Kvq(build);
    EXPECT_EQ(checked.status, c.check) << c.err;
    EXPECT_EQ(checked.err, c.err);
    EXPECT_EQ(built.status, c.build) << c.err;
    EXPECT_EQ(built.err, c.err);
    EXPECT_EQ(std::filesystem::exists(dir.path() / "q.kvq"), c.build == 0) << c.err;
  }
}

TEST(Kvq, StatsOfASourceAndOfItsFile) {
  TempWorkDirectory dir;
  dir.Write("clean.tsv", CleanQuiz() + "8\t最後の問題でしょう？\t答\t甲\t乙\t丙\t丁\n");
  KvqRun stats = Kvq({"stats", "clean.tsv"});
  ASSERT_EQ(stats.status, 0) << stats.err;
  EXPECT_EQ(stats.err, "");
  // 16 questions a genre against the 44 a game is expected to take from one: 32 chosen, 12 at
  // random.  The answer (答１, 答１０) is the longest choice but in the last question, where all
  // five are one character: 1/5 to the longest and to the shortest.
  EXPECT_EQ(stats.out.substr(0, stats.out.find("\n\n") + 1),
            "genre               questions   min   avg  max  rows  choice  games  longest shortest\n"
            "1 ジャンル1                16    10  10.4   11     1       6   0.36   100.0%     0.0%\n"
            "2 ジャンル2                16    11  11.0   11     1       6   0.36   100.0%     0.0%\n"
            "3 ジャンル3                16    11  11.0   11     1       6   0.36   100.0%     0.0%\n"
            "4 ジャンル4                16    11  11.0   11     1       6   0.36   100.0%     0.0%\n"
            "5 ジャンル5                16    11  11.0   11     1       6   0.36   100.0%     0.0%\n"
            "6 ジャンル6                16    11  11.0   11     1       6   0.36   100.0%     0.0%\n"
            "7 ジャンル7                16    11  11.8   12     1       8   0.36   100.0%     0.0%\n"
            "8 ジャンル8                17    10  11.9   12     1       8   0.39    95.3%     1.2%\n"
            "all                       129                               1.01    99.4%     0.2%\n");
  // P(more than 12 of 96 draws at 1/8) = 0.4239
  EXPECT_NE(stats.out.find("12 on average: 44 expected from one genre, more than 44\nin 42% of such games."),
            std::string::npos)
      << stats.out;
  EXPECT_EQ(stats.out.find("at most"), std::string::npos) << stats.out;
  ASSERT_EQ(Kvq({"build", "clean.tsv", "-o", "clean.kvq"}).status, 0);
  EXPECT_EQ(Kvq({"stats", "clean.kvq"}).out, stats.out);
}

// Longest and shortest choice: by width on screen, ties shared; the expectation by the genres
// that have questions.
TEST(Kvq, StatsOfChoiceLengthsAndGenres) {
  TempWorkDirectory dir;
  dir.Write("q.tsv",
            "#genre:1:一\n#genre:2:二\n#genre:3:三\n"
            "1\t答が最も長い問題？\tながい\tみじ\tかい\tもの\tです\n"          // longest: 1
            "1\t五つとも同じ長さの問題？\tあ\tい\tう\tえ\tお\n"                // 1/5 and 1/5
            "1\t答が最も短い問題？\tみ\tながい\tながい\tながい\tながい\n"    // shortest: 1
            "1\t答が二つの長いものの一つの問題？\tなが\tなが\tみ\tじ\tか\n"  // longest: 1/2
            "1\t半角は幅が半分の問題？\tAB\tＡ\tＢ\tＣ\tＤ\n"                  // AB as wide as Ａ: 1/5, 1/5
            "2\t二の問題？\tあ\tい\tう\tえ\tお\n3\t三の問題？\tあ\tい\tう\tえ\tお\n");
  KvqRun stats = Kvq({"stats", "q.tsv"});
  ASSERT_EQ(stats.status, 0) << stats.err;
  std::string genre1 = stats.out.substr(stats.out.find("\n1 ") + 1);
  genre1 = genre1.substr(0, genre1.find('\n'));
  // (1 + 0.2 + 0 + 0.5 + 0.2) / 5 = 38%, (0 + 0.2 + 1 + 0 + 0.2) / 5 = 28%
  EXPECT_EQ(genre1.substr(genre1.size() - 16), "  38.0%    28.0%") << stats.out;
  // Three genres: 32 + 96 / 3 = 64 expected; P(more than 32 of 96 draws at 1/3) = 0.4522.
  EXPECT_NE(stats.out.find("the 3 that have questions, 32 on average: 64 expected from one genre, more than 64\nin 45% of "
                           "such games. A genre's games are its questions divided by 64."),
            std::string::npos)
      << stats.out;
}

// A source on the game's command line is built as kvq builds it and opened in its place: the
// program reads the very bytes of kvq build, and names the player data file from them.
TEST(Kvq, TheGamePlaysASourceAsKvqBuildsIt) {
  struct StopServing {
    ~StopServing() { platform::StopServingFromMemory(); }
  } stop;
  TempWorkDirectory dir;
  std::string tsv = Fixture("small.tsv");
  tsv.replace(tsv.find("#player-file:KORVAPLY.DAT"), 25, "#player-file:CLASS1.DAT");
  struct Case {
    std::string path, bytes, dosPath, playerFilePath;
  } cases[] = {
      {"Class/Quiz.TSV", tsv, "CLASS\\QUIZ.TSV", "CLASS\\CLASS1.DAT"},
      {"Class/quiz.csv", Fixture("small.csv"), "class/quiz.csv", "class/KORVAPLY.DAT"},
      {"unicode.txt", Fixture("small-utf16.txt"), "UNICODE.TXT", "KORVAPLY.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    dir.Write(c.path, c.bytes);
    KvqRun built = Kvq({"build", c.path, "-o", "expected.kvq"});
    ASSERT_EQ(built.status, 0);
    const std::string expected = dir.Read("expected.kvq");
    std::FILE* err = std::tmpfile();
    // Named as the program names files: letter case aside, "\\" or "/".
    ASSERT_TRUE(common::PrepareQuizSource({"/S0", c.dosPath, "/M"}, err));
    std::string warnings(static_cast<size_t>(std::ftell(err)), '\0');
    std::rewind(err);
    warnings.resize(std::fread(warnings.data(), 1, warnings.size(), err));
    std::fclose(err);
    std::string expectedWarnings = built.err;
    for (size_t at; (at = expectedWarnings.find(c.path)) != std::string::npos;)
      expectedWarnings.replace(at, c.path.size(), c.dosPath);
    EXPECT_EQ(warnings, expectedWarnings) << "kvq's warnings, as kvq prints them";
    EXPECT_NE(warnings, "");

    TestMachine tm;
    quizPath = c.dosPath;
    ASSERT_EQ(tm.Run([] { LocateQuizFile(); }), -1) << tm.Screen();
    EXPECT_EQ(playerFilePath, c.playerFilePath);
    std::string read;
    for (int32_t r = 1; r <= QuizRecordCount(); ++r) {
      std::array<uint8_t, 256> record;
      ReadQuizRecord(r, record);
      read.append(record.begin(), record.end());
    }
    EXPECT_EQ(read, expected);
    EXPECT_EQ(dir.Read(c.path), c.bytes) << "the source itself is left as it is";
    platform::StopServingFromMemory();
  }
}

// Which argument is the quiz, and which files are sources.
TEST(Kvq, WhatTheGameTakesForASource) {
  TempWorkDirectory dir;
  dir.Write("a.tsv", "x");
  dir.Write("b.tsv", "x");
  struct Path {
    std::vector<std::string> arguments;
    std::string quiz;
  } paths[] = {
      {{"/S0", "a.tsv", "/M"}, "a.tsv"},
      {{"a.tsv", "b.tsv"}, "b.tsv"},            // a later path replaces an earlier one
      {{"a.tsv", "missing.kvq"}, "missing.kvq"},
      {{"a.tsv", "", "b.tsv"}, "a.tsv"},        // an empty argument ends the list
      {{"/S0", "/dd"}, ""},
  };
  for (const Path& p : paths) EXPECT_EQ(common::QuizPathArgument(p.arguments), p.quiz) << p.arguments.size();

  const std::string magic = std::string(34, 'x') + "KORVAQDT";
  struct Source {
    std::string name, bytes;
    bool source;
  } sources[] = {
      {"q.tsv", "1\t...", true},   {"Q.CSV", "", true},          {"dir/q.Txt", "text", true},
      {"q.txt", magic, false},      {"q.txt", magic.substr(0, 41), true},
      {"q.kvq", "1\t...", false},  {"q.dat", "", false},         {"tsv", "", false},
  };
  for (const Source& s : sources) EXPECT_EQ(common::IsQuizSource(s.name, s.bytes), s.source) << s.name;
}

// The figures kvq's warnings and stats rest on are the stage table's.
TEST(Kvq, GameFiguresAreTheStageTables) {
  LoadStageTable();
  int chosen = 0;
  for (int s = 1; s <= stageCount; ++s) chosen += stageTable[s].stageKind == 1;
  EXPECT_EQ(kvq::kGameQuestions, 8 * stageCount);
  EXPECT_EQ(kvq::kChosenGenreQuestions, 8 * chosen);
}

}  // namespace
