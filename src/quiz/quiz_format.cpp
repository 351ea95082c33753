// The quiz data file's records, field by field.
#include "quiz/quiz_format.h"

#include <algorithm>
#include <cstring>

#include "platform/cp932.h"
#include "platform/little_endian.h"

namespace {

int16_t GetInt16(const uint8_t* bytes) { return static_cast<int16_t>(platform::GetLe16(bytes)); }

void PutInt16(int16_t value, uint8_t* bytes) { platform::PutLe16(bytes, static_cast<uint16_t>(value)); }

template <size_t N>
void GetText(const uint8_t* bytes, std::array<char, N>& field) {
  std::memcpy(field.data(), bytes, N);
}

template <size_t N>
void PutText(const std::array<char, N>& field, uint8_t* bytes) {
  std::memcpy(bytes, field.data(), N);
}

}  // namespace

void DecodeGenreRecord(const uint8_t* bytes, GenreRecord& record) {
  GetText(bytes + kGenreNameAt, record.genreName);
  record.reserved = GetInt16(bytes + kGenreReservedAt);
  record.questionCount = GetInt16(bytes + kGenreQuestionCountAt);
  record.baseRecord = GetInt16(bytes + kGenreBaseRecordAt);
  GetText(bytes + kGenrePlayerFileNameAt, record.playerFileName);
  GetText(bytes + kGenreFileMagicAt, record.fileMagic);
}

void EncodeGenreRecord(const GenreRecord& record, uint8_t* bytes) {
  PutText(record.genreName, bytes + kGenreNameAt);
  PutInt16(record.reserved, bytes + kGenreReservedAt);
  PutInt16(record.questionCount, bytes + kGenreQuestionCountAt);
  PutInt16(record.baseRecord, bytes + kGenreBaseRecordAt);
  PutText(record.playerFileName, bytes + kGenrePlayerFileNameAt);
  PutText(record.fileMagic, bytes + kGenreFileMagicAt);
}

void DecodeQuestionRecord(const uint8_t* bytes, QuestionRecord& record) {
  GetText(bytes + 0, record.questionText);
  GetText(bytes + kQuestionTextBytes, record.choiceTexts);
}

void EncodeQuestionRecord(const QuestionRecord& record, uint8_t* bytes) {
  PutText(record.questionText, bytes + 0);
  PutText(record.choiceTexts, bytes + kQuestionTextBytes);
}

void PlaceGenreQuestions(GenreRecord& genre, int32_t records) {
  // questions firstRecord .. firstRecord + count - 1, kept inside the file
  int32_t firstRecord = static_cast<int32_t>(genre.baseRecord) + 1;
  int32_t count = std::max<int32_t>(genre.questionCount, 0);
  if (firstRecord < 1 || firstRecord > records || firstRecord > INT16_MAX) {
    count = 0;
  } else {
    count = std::min(count, records - firstRecord + 1);
  }
  genre.baseRecord = static_cast<int16_t>(std::clamp<int32_t>(firstRecord, INT16_MIN, INT16_MAX));
  genre.questionCount = static_cast<int16_t>(count);
}

void BlankBrokenCharacters(char* text, size_t length) {
  for (size_t i = 0; i < length; ++i) {
    auto b = static_cast<uint8_t>(text[i]);
    if (platform::IsLeadByte(b)) {
      if (i + 1 < length && platform::IsTrailByte(static_cast<uint8_t>(text[i + 1]))) {
        ++i;
      } else {
        text[i] = ' ';
      }
      continue;
    }
    bool shown = (b >= 0x20 && b <= 0x7E) || (b >= 0xA1 && b <= 0xDF);
    if (!shown) text[i] = ' ';
  }
}

std::string UnscrambleText(const std::string& text) {
  std::string result(text);
  for (char& c : result) c = static_cast<char>(static_cast<uint8_t>(c) ^ scrambleMask);
  return result;
}

std::string PlayerFileNameText(const std::array<char, 12>& playerFileName) {
  std::string name(playerFileName.begin(), playerFileName.end());
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

bool PlayerFileNameIsSafe(const std::array<char, 12>& playerFileName) {
  std::string name = PlayerFileNameText(playerFileName);
  if (name.empty() || name.find("..") != std::string::npos) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    auto b = static_cast<uint8_t>(name[i]);
    if (platform::IsLeadByte(b)) {
      if (i + 1 >= name.size() || !platform::IsTrailByte(static_cast<uint8_t>(name[i + 1]))) return false;
      ++i;
      continue;
    }
    if (b < 0x20 || b == 0x7F || b == '\\' || b == '/' || b == ':') return false;
  }
  return true;
}
