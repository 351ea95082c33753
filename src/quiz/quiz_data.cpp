// The quiz data file: open for the whole run, its genre table, its question records.
#include "quiz/quiz_data.h"

#include "foundation/fatal_error.h"
#include "platform/cp932.h"
#include "platform/dosfs.h"
#include "quiz/deck.h"

std::array<GenreRecord, 9> genreTable;

namespace {
platform::RecordFile quizFile;
}

bool OpenQuizFile(const std::string& dosPath) { return quizFile.Open(dosPath, kQuizRecordSize); }

int QuizFileOpenError() { return quizFile.OpenError(); }

int32_t QuizRecordCount() { return quizFile.RecordCount(); }

void ReadQuizRecord(int32_t record, std::array<uint8_t, 256>& bytes) {
  if (!quizFile.Read(record, 0, bytes.data(), kQuizRecordSize)) {
    FatalError(3);
  }
}

int32_t QuizRecordBytesHeld(int32_t record) {
  int64_t start = (static_cast<int64_t>(record) - 1) * kQuizRecordSize;
  if (record < 1 || start >= quizFile.Size()) return 0;
  return static_cast<int32_t>(std::min<int64_t>(quizFile.Size() - start, kQuizRecordSize));
}

void LoadGenreTable() {
  int32_t records = QuizRecordCount();
  genreTable[0].questionCount = 0;
  for (int16_t k = 1; k <= kGenreCount; ++k) {
    std::array<uint8_t, 256> bytes;
    ReadQuizRecord(k, bytes);
    GenreRecord& genre = genreTable[k];
    DecodeGenreRecord(bytes.data(), genre);
    PlaceGenreQuestions(genre, records);
    if (genre.questionCount > genreTable[0].questionCount) {
      genreTable[0].questionCount = genre.questionCount;
    }
  }
}

void ResetQuizData() {
  genreTable = {};
  quizFile.Close();
  ResetDeck();
}
