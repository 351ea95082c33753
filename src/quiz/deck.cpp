// The random source and the question decks.
#include "quiz/deck.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "foundation/console.h"
#include "foundation/fatal_error.h"

namespace {

constexpr uint64_t kPcgMultiplier = 6364136223846793005ULL;
constexpr uint64_t kPcgSequence = 54;

uint64_t randomState = 0;
uint64_t randomIncrement = 0;

uint32_t NextRandom() {
  uint64_t old = randomState;
  randomState = old * kPcgMultiplier + randomIncrement;
  auto xorShifted = static_cast<uint32_t>(((old >> 18) ^ old) >> 27);
  auto rotation = static_cast<uint32_t>(old >> 59);
  return (xorShifted >> rotation) | (xorShifted << ((32 - rotation) & 31));
}

// Integer part of (RandomFraction x n), plus 1: 1..n.
int16_t RandomPick(int32_t n) {
  return static_cast<int16_t>(static_cast<int32_t>(static_cast<double>(RandomFraction()) * n) + 1);
}

// Digits of a text as a number (only digits occur in the date's fields).
int32_t DigitValue(const std::string& text) {
  int32_t value = 0;
  for (char c : text) {
    if (c >= '0' && c <= '9') value = value * 10 + (c - '0');
  }
  return value;
}

}  // namespace

float RandomFraction() { return static_cast<float>(NextRandom() >> 8) * 0x1p-24f; }

void SetRandomSeed(double seed) {
  int64_t whole = 0;
  if (std::isfinite(seed)) {
    double t = std::trunc(seed);
    if (t >= 9.2e18) t = 9.2e18;
    if (t <= -9.2e18) t = -9.2e18;
    whole = static_cast<int64_t>(t);
  }
  randomState = 0;
  randomIncrement = (kPcgSequence << 1) | 1;
  NextRandom();
  randomState += static_cast<uint64_t>(whole);
  NextRandom();
}

void SeedRandom() {
  int32_t h = RoundHalfEven(static_cast<double>(ClockSeconds())) / 2;
  std::string date = TodayDate();  // YYYY-MM-DD
  int32_t v = date.size() >= 10 ? DigitValue(date.substr(8, 2) + date.substr(5, 2)) : 0;
  SetRandomSeed(static_cast<double>(h) + static_cast<double>(v) - 21800.0);
}

void ShuffleDecks(QuestionDeck& questionDeck, const std::array<GenreRecord, 9>& genres,
                  RemainingQuestions& remainingQuestions) {
  int32_t largest = std::max<int32_t>(genres[0].questionCount, 0);
  remainingQuestions[0] = 0;
  questionDeck.rows[0].clear();
  for (int16_t g = 1; g <= kGenreCount; ++g) {
    int32_t n = std::max<int32_t>(genres[g].questionCount, 0);
    std::vector<int16_t>& row = questionDeck.rows[g];
    row.assign(static_cast<size_t>(std::max(largest, n)) + 1, 0);
    for (int32_t j = 1; j <= n; ++j) row[j] = static_cast<int16_t>(j);
    for (int32_t j = 1; j <= n; ++j) {
      int16_t r = RandomPick(n);
      std::swap(row[j], row[r]);
    }
    remainingQuestions[g] = static_cast<int16_t>(n);
  }
}

void DrawStageQuestions(StageQuestions& stageQuestions, QuestionDeck& questionDeck,
                        const std::array<GenreRecord, 9>& genres,
                        RemainingQuestions& remainingQuestions, int16_t genre) {
  // A genre whose deck was never filled has nothing to draw, whatever the count says.
  auto hasQuestions = [&](int16_t g) {
    return remainingQuestions[g] > 0 &&
           static_cast<size_t>(remainingQuestions[g]) < questionDeck.rows[g].size();
  };
  for (int k = 1; k <= 8; ++k) {
    int16_t g = genre;
    if (genre != 0) {
      if (genre < 1 || genre > kGenreCount || !hasQuestions(genre)) FatalError(2);
    } else {
      bool any = false;
      for (int16_t i = 1; i <= kGenreCount; ++i) any = any || hasQuestions(i);
      if (!any) FatalError(2);
      do {
        g = RandomPick(8);
      } while (!hasQuestions(g));
    }

    int16_t question = questionDeck.rows[g][remainingQuestions[g]];
    int32_t record = static_cast<int32_t>(question) + genres[g].baseRecord - 1;
    std::array<uint8_t, 256> bytes;
    ReadQuizRecord(record, bytes);
    remainingQuestions[g] -= 1;

    QuestionRecord stored;
    DecodeQuestionRecord(bytes.data(), stored);
    std::string questionText = UnscrambleText({stored.questionText.begin(), stored.questionText.end()});
    std::string choiceTexts = UnscrambleText({stored.choiceTexts.begin(), stored.choiceTexts.end()});
    // Bytes a cut last record lacks are blanks in the text, not blanks unscrambled.
    const auto held = static_cast<size_t>(QuizRecordBytesHeld(record));
    for (size_t i = held; i < questionText.size(); ++i) questionText[i] = ' ';
    for (size_t i = held > questionText.size() ? held - questionText.size() : 0; i < choiceTexts.size(); ++i)
      choiceTexts[i] = ' ';
    StageQuestion& out = stageQuestions[k];
    std::copy(questionText.begin(), questionText.end(), out.questionText.begin());
    std::copy(choiceTexts.begin(), choiceTexts.end(), out.choiceTexts.begin());
    BlankBrokenCharacters(out.questionText.data(), out.questionText.size());
    for (int c = 0; c < kChoiceCount; ++c) {
      BlankBrokenCharacters(out.choiceTexts.data() + kChoiceBytes * c, kChoiceBytes);
    }
    out.genreNumber = g;
  }
}

void ResetDeck() { SetRandomSeed(0); }
