// The quiz data file: its genre table, and its question records read from the open file.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "quiz/quiz_format.h"

// One question as a stage asks it: texts unscrambled, and the genre it was drawn from.
struct StageQuestion {
  std::array<char, kQuestionTextBytes> questionText{};
  std::array<char, kChoiceTextsBytes> choiceTexts{};  // choice c (1..5) at kChoiceBytes * (c - 1); 1 is right
  int16_t genreNumber = 0;
};

// 0..8.  Element 0 only holds the largest questionCount of genres 1..8 (0 when all are
// empty).  Elements 1..8: the genre records, baseRecord turned into firstRecord, and the
// questionCount cut to the question records the file really holds.
extern std::array<GenreRecord, 9> genreTable;

// Opens the quiz data file (a DOS path) read only for the rest of the run; false when it
// cannot be opened.  ResetQuizData closes it.
bool OpenQuizFile(const std::string& dosPath);
// Why the last OpenQuizFile failed: the errno value of platform::RecordFile::OpenError.
int QuizFileOpenError();
// Records the open file holds, a cut last record counted.
int32_t QuizRecordCount();

// Reads the genre records into genreTable, each placed in the file by PlaceGenreQuestions.
void LoadGenreTable();

// Reads 256 bytes of record `record` (1-based) of the open quiz data file.  Bytes beyond the
// end of the file read as blanks.  A read error of the system ends the program with
// FatalError 3.
void ReadQuizRecord(int32_t record, std::array<uint8_t, 256>& bytes);

// How many of record `record`'s 256 bytes the file holds: 256, fewer for a cut last record,
// 0 beyond the end.
int32_t QuizRecordBytesHeld(int32_t record);

// Closes the file and clears the table and the random source (program restarted in-process).
void ResetQuizData();
