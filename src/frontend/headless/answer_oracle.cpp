// The answers korva-sim's RIGHT and WRONG give.  A question waits for its answer when the
// game screen shows the countdown's cursor in the cursor cells of a choice row; the question
// text on the screen is looked up among the records of the quiz data file the program has
// open (read through the machine's file layer), and its correct choice (choice 1 of the
// record) among the rows shown.
#include "frontend/headless/answer_oracle.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "platform/cp932.h"
#include "platform/dosfs.h"
#include "platform/keys.h"
#include "quiz/quiz_format.h"

namespace headless {

namespace {

constexpr int kFirstChoiceRow = 12;  // 1-based screen rows and columns below
constexpr int kLastChoiceRow = 16;
constexpr int kCursorColumn = 25;
constexpr int kChoiceColumn = 29;
constexpr int kChoiceWidth = kChoiceBytes;  // a choice fills its row of the panel

// The bytes of `count` cells from (row, column), 1-based.
std::string CellBytes(const platform::FrontEndFace& machine, int row, int column, int count) {
  std::string bytes;
  for (int c = column - 1; c < column - 1 + count && c < platform::kTextColumns; ++c)
    bytes += static_cast<char>(machine.Cell(row - 1, c).byte);
  return bytes;
}

// The selector's cursor while it runs: the countdown digit or a blank, then three cells of
// the arrow, in reverse video.
bool IsCursor(const platform::FrontEndFace& machine, int row) {
  std::string cells = CellBytes(machine, row, kCursorColumn, 4);
  if (!(machine.Cell(row - 1, kCursorColumn - 1).attr & platform::kAttrReverse)) return false;
  if (cells[0] != ' ' && (cells[0] < '1' || cells[0] > '9')) return false;
  bool arrow = false;
  for (int i = 1; i < 4; ++i) {
    if (cells[i] != '-' && cells[i] != '>' && cells[i] != ' ') return false;
    if (cells[i] != ' ') arrow = true;
  }
  return arrow;
}

// The double-byte characters of a text in order, as the question panel shows them, with the
// full-width blanks at the end removed.
std::string ShownCharacters(const std::string& text) {
  std::string shown;
  for (size_t i = 0; i < text.size();) {
    if (platform::IsLeadByte(static_cast<uint8_t>(text[i])) && i + 1 < text.size()) {
      shown += text.substr(i, 2);
      i += 2;
    } else {
      ++i;
    }
  }
  static const std::string kFullWidthBlank = "\x81\x40";
  while (shown.size() >= 2 && shown.compare(shown.size() - 2, 2, kFullWidthBlank) == 0)
    shown.erase(shown.size() - 2);
  return shown;
}

// The quiz data file the program has open, as korva-sim reads it for itself: a file of
// 256-byte records whose first genre record holds the magic.  Its genre table is placed as
// the program places it.
struct QuizFile {
  const platform::RecordFile* file = nullptr;
  std::array<GenreRecord, kGenreCount + 1> genres{};
};

// Found again only when the files the program has open changed.
bool FindQuizFile(QuizFile& quiz) {
  static uint64_t foundOpening = 0;
  static QuizFile found;
  for (const platform::RecordFile* file : platform::OpenRecordFiles()) {
    if (file->recordSize() != kQuizRecordSize) continue;
    if (file->opening() == foundOpening && found.file == file) {
      quiz = found;
      return true;
    }
    std::array<uint8_t, kQuizRecordSize> bytes;
    GenreRecord first;
    if (!file->Read(1, 0, bytes.data(), kQuizRecordSize)) continue;
    DecodeGenreRecord(bytes.data(), first);
    if (!std::equal(first.fileMagic.begin(), first.fileMagic.end(), kFileMagic)) continue;
    quiz.file = file;
    for (int g = 1; g <= kGenreCount; ++g) {
      if (!file->Read(g, 0, bytes.data(), kQuizRecordSize)) return false;
      DecodeGenreRecord(bytes.data(), quiz.genres[g]);
      PlaceGenreQuestions(quiz.genres[g], file->RecordCount());
    }
    found = quiz;
    foundOpening = file->opening();
    return true;
  }
  return false;
}

// A stored text as the deck hands it to the game: unscrambled, broken characters blanked.
template <size_t N>
std::string ShownText(const std::array<char, N>& field, size_t from, size_t count) {
  std::string text = UnscrambleText(std::string(field.data() + from, count));
  BlankBrokenCharacters(text.data(), text.size());
  return text;
}

// The first record whose question shows as the panel shows it: its choice 1, else empty.
std::string LookUpChoice(const QuizFile& quiz, const std::string& shownQuestion) {
  for (int g = 1; g <= kGenreCount; ++g) {
    const GenreRecord& genre = quiz.genres[g];
    for (int q = 1; q <= genre.questionCount; ++q) {
      std::array<uint8_t, kQuizRecordSize> bytes{};
      if (!quiz.file->Read(genre.baseRecord + q - 1, 0, bytes.data(), kQuizRecordSize)) return {};
      QuestionRecord record;
      DecodeQuestionRecord(bytes.data(), record);
      if (ShownCharacters(ShownText(record.questionText, 0, kQuestionTextBytes)) != shownQuestion) continue;
      return ShownText(record.choiceTexts, 0, kChoiceBytes);
    }
  }
  return {};
}

// Choice 1 of the record whose question the panel shows; empty when none is found.  The
// last look-up is kept: the sim asks again and again while a question waits.
std::string CorrectChoiceFor(const std::string& shownQuestion) {
  if (shownQuestion.empty()) return {};
  QuizFile quiz;
  if (!FindQuizFile(quiz)) return {};
  static std::string lastKey, lastChoice;
  std::string key = shownQuestion + '\0' + std::to_string(quiz.file->opening());
  if (key == lastKey) return lastChoice;
  lastKey = key;
  lastChoice = LookUpChoice(quiz, shownQuestion);
  return lastChoice;
}

}  // namespace

std::vector<std::string> AnswerKeys(const platform::FrontEndFace& machine, bool right) {
  if (machine.textRows() != 20) return {};

  // The countdown runs: its cursor stands on one choice row.
  int cursorRow = 0, shownRows = 0;
  for (int row = kFirstChoiceRow; row <= kLastChoiceRow; ++row) {
    if (IsCursor(machine, row)) {
      if (cursorRow) return {};
      cursorRow = row;
    }
    if (CellBytes(machine, row, kChoiceColumn, kChoiceWidth).find_first_not_of(' ') != std::string::npos)
      shownRows = row - kFirstChoiceRow + 1;
  }
  if (!cursorRow || shownRows == 0 || cursorRow - kFirstChoiceRow + 1 > shownRows) return {};

  // The question typed into rows 6-9 from column 25.
  std::string panel;
  for (int row = 6; row <= 9; ++row) panel += CellBytes(machine, row, 25, 32);
  std::string correctChoice = CorrectChoiceFor(ShownCharacters(panel));
  if (correctChoice.empty()) return {};

  int correctRow = 0;
  for (int row = kFirstChoiceRow; row < kFirstChoiceRow + shownRows; ++row)
    if (CellBytes(machine, row, kChoiceColumn, kChoiceWidth) == correctChoice) correctRow = row;
  if (!correctRow) return {};

  int target = correctRow;
  if (!right) {
    target = 0;
    for (int row = kFirstChoiceRow; row < kFirstChoiceRow + shownRows && !target; ++row)
      if (row != correctRow) target = row;
    if (!target) return {};
  }

  // Down from the cursor's row, wrapping at the last choice, then Enter.
  std::vector<std::string> keys;
  int downs = (target - cursorRow + shownRows) % shownRows;
  for (int i = 0; i < downs; ++i) keys.emplace_back(platform::kKeyDown);
  keys.emplace_back(platform::kKeyEnter);
  return keys;
}

}  // namespace headless
