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

int32_t QuizRecordCount() { return quizFile.RecordCount(); }

void ReadQuizRecord(int32_t record, std::array<uint8_t, 256>& bytes) {
  if (!quizFile.Read(record, 0, bytes.data(), kQuizRecordSize)) {
    FatalError(3);
  }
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
