// The quiz data file's layout: its records, fields and scrambling, shared by the program and
// by the tool that writes quiz data files (docs/quiz-format.md describes the format).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int32_t kQuizRecordSize = 256;
constexpr int16_t kGenreCount = 8;            // records 1..8 are the genre records
constexpr int32_t kGenreRecordBytes = 42;     // the part of a genre record that is read
constexpr int32_t kQuestionTextBytes = 116;   // 58 double-byte characters
constexpr int32_t kChoiceTextsBytes = 140;
constexpr int32_t kChoiceBytes = 28;
constexpr int16_t kChoiceCount = 5;
constexpr char kFileMagic[] = "KORVAQDT";     // 8 bytes, no terminator in the file
constexpr char kDefaultPlayerFileName[] = "KORVAPLY.DAT";

// Every byte of a question record is stored XOR-ed with this byte; genre records are plain.
constexpr uint8_t scrambleMask = 0xA7;

// Where each field of a genre record starts.
enum GenreRecordOffset : int {
  kGenreNameAt = 0,
  kGenreReservedAt = 16,
  kGenreQuestionCountAt = 18,
  kGenreBaseRecordAt = 20,
  kGenrePlayerFileNameAt = 22,
  kGenreFileMagicAt = 34,
};

// Leading 42 bytes of records 1..8.  In genreTable, baseRecord holds firstRecord (the
// number of the genre's first question record) once loaded.
struct GenreRecord {
  std::array<char, 16> genreName{};
  int16_t reserved = 0;                   // not read by the program
  int16_t questionCount = 0;
  int16_t baseRecord = 0;                 // the record before the first question
  std::array<char, 12> playerFileName{};  // record 1 only
  std::array<char, 8> fileMagic{};        // record 1 only
};

// A question record as stored: both fields scrambled.  The question text is at offset 0,
// the choices at offset kQuestionTextBytes: choice c (1..5) at kChoiceBytes * (c - 1).
struct QuestionRecord {
  std::array<char, kQuestionTextBytes> questionText{};
  std::array<char, kChoiceTextsBytes> choiceTexts{};
};

// Field by field, integers little-endian.
void DecodeGenreRecord(const uint8_t* bytes, GenreRecord& record);  // 42 bytes
void EncodeGenreRecord(const GenreRecord& record, uint8_t* bytes);  // 42 bytes
void DecodeQuestionRecord(const uint8_t* bytes, QuestionRecord& record);  // 256 bytes
void EncodeQuestionRecord(const QuestionRecord& record, uint8_t* bytes);  // 256 bytes

// Turns a genre record's baseRecord into the number of its first question record and cuts
// its questionCount to the records that exist in a file of `records` records.  The file is
// trusted as far as it goes: a negative count, or a first record outside the file, gives no
// questions.
void PlaceGenreQuestions(GenreRecord& genre, int32_t records);

// A stored text made safe to show: every byte that does not begin a whole character of the
// text (a control byte, a byte CP932 does not use, a lead byte without its trail byte) reads
// as a single-byte blank.  Texts a quiz file should hold are left as they are.
void BlankBrokenCharacters(char* text, size_t length);

// The text with every byte XOR-ed with scrambleMask; the same length in bytes.  Its own
// inverse, so it scrambles as well.
std::string UnscrambleText(const std::string& text);

// Whether a stored player data file name, trailing blanks dropped, names a file in the quiz
// file's own directory: not empty, complete CP932 characters, and no control byte, no "\"
// or "/", no ":" (a drive) and no "..".
bool PlayerFileNameIsSafe(const std::array<char, 12>& playerFileName);
// The stored name with trailing blanks dropped.
std::string PlayerFileNameText(const std::array<char, 12>& playerFileName);
