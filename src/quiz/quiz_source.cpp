// Quiz sources read into questions and built into quiz data files, and back.
#include "quiz/quiz_source.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <sstream>

#include "platform/cp932.h"
#include "quiz/quiz_format.h"

namespace kvq {
namespace {

constexpr int kMaxQuestionCharacters = kQuestionTextBytes / 2;  // 58
constexpr int kMaxGenreQuestions = INT16_MAX;
// Record numbers are 16-bit: the genre records and every question must fit in 32767 records.
constexpr int kMaxQuestions = INT16_MAX - kGenreCount;
constexpr int kGenreNameBytes = 16;
constexpr int kPlayerFileNameBytes = 12;

// ---- Text helpers ---------------------------------------------------------------------

std::string Utf8Of(char32_t c) {
  std::string s;
  platform::AppendUtf8(s, c);
  return s;
}

std::string CodePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// Characters whose CP932 form is another code point than the one often typed.
char32_t Cp932Alternative(char32_t c) {
  switch (c) {
    case 0x301C: return 0xFF5E;  // wave dash
    case 0x2212: return 0xFF0D;  // minus sign
    case 0x2016: return 0x2225;  // double vertical line
    case 0x2014: return 0x2015;  // em dash
    case 0x00A2: return 0xFFE0;  // cent
    case 0x00A3: return 0xFFE1;  // pound
    case 0x00AC: return 0xFFE2;  // not sign
    case 0x00A5: return 0xFFE5;  // yen
    default: return 0;
  }
}

// The full-width form of a character CP932 holds in one byte, or 0.
char32_t FullWidthOf(char32_t c) {
  if (c == 0x20) return 0x3000;
  if (c >= 0x21 && c <= 0x7E) return c - 0x21 + 0xFF01;
  if (c >= 0xFF61 && c <= 0xFF9F) return platform::FullWidthKana(static_cast<uint8_t>(c - 0xFF61 + 0xA1));
  return 0;
}

// A full-width katakana combined with a following half-width voiced or semi-voiced mark.
char32_t CombineMark(char32_t base, char32_t mark) {
  bool ksRow = base >= 0x30AB && base <= 0x30BD && (base - 0x30AB) % 2 == 0;
  bool tRow = base == 0x30BF || base == 0x30C1 || base == 0x30C4 || base == 0x30C6 || base == 0x30C8;
  bool hRow = base >= 0x30CF && base <= 0x30DB && (base - 0x30CF) % 3 == 0;
  if (mark == 0xFF9E) {
    if (ksRow || tRow || hRow) return base + 1;
    if (base == 0x30A6) return 0x30F4;
  }
  if (mark == 0xFF9F && hRow) return base + 2;
  return 0;
}

bool IsSingleByte(char32_t c) { return platform::EncodeChar(c).size() == 1; }

std::string Quoted(const std::u32string& chars) {
  std::string s = "'";
  for (char32_t c : chars) platform::AppendUtf8(s, c);
  return s + "'";
}

// Strict CP932 text to UTF-8: false when a byte is not part of a character a source can
// hold (a control byte, an unassigned code, a lead byte without its trail).
bool Cp932ToSourceText(const std::string& cp932, std::string& utf8) {
  utf8.clear();
  for (size_t i = 0; i < cp932.size(); ++i) {
    auto b = static_cast<uint8_t>(cp932[i]);
    char32_t c;
    if (platform::IsLeadByte(b)) {
      if (i + 1 >= cp932.size()) return false;
      c = platform::DecodeDoubleByte(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(cp932[i + 1])));
      ++i;
    } else {
      c = platform::DecodeSingleByte(b);
      if (b < 0x20 || b == 0x7F) c = 0;
    }
    if (c == 0) return false;
    platform::AppendUtf8(utf8, c);
  }
  return true;
}

// ---- Parsing --------------------------------------------------------------------------

struct Reporter {
  std::vector<Diagnostic>& diagnostics;
  std::string file;
  int line = 0;
  bool failed = false;
  void Error(const std::string& message) {
    diagnostics.push_back({file, line, false, message});
    failed = true;
  }
  void Warning(const std::string& message) { diagnostics.push_back({file, line, true, message}); }
};

// Converts a field to CP932, reporting characters it cannot hold or control characters.
bool ToCp932(const std::u32string& chars, const std::string& what, Reporter& report, std::string& out) {
  out.clear();
  bool ok = true;
  for (char32_t c : chars) {
    if (c == '\n' || c == '\r') {
      report.Error(what + " holds a line break");
      ok = false;
      continue;
    }
    if (c < 0x20 || c == 0x7F) {
      report.Error(what + " holds the control character " + CodePoint(c));
      ok = false;
      continue;
    }
    std::string e = platform::EncodeChar(c);
    if (e.empty()) {
      std::string message = what + " holds " + CodePoint(c) + " '" + Utf8Of(c) +
                            "', which CP932 cannot hold";
      if (char32_t alt = Cp932Alternative(c)) {
        message += "; write " + CodePoint(alt) + " '" + Utf8Of(alt) + "' instead";
      }
      report.Error(message);
      ok = false;
      continue;
    }
    out += e;
  }
  return ok;
}

// "1".."8" as a number, or 0.
int GenreNumber(const std::string& cell) {
  if (cell.size() != 1 || cell[0] < '1' || cell[0] > '8') return 0;
  return cell[0] - '0';
}


std::string Place(const std::string& file, int line, const std::string& here) {
  return (file == here ? "line " : file + ":") + std::to_string(line);
}

void ParseGenreLine(const std::string& rest, QuizSource& quiz, Reporter& report) {
  size_t colon = rest.find(':');
  std::string number = rest.substr(0, colon);
  bool digits = !number.empty() && number.size() <= 4 &&
                std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
  if (colon == std::string::npos || !digits) {
    report.Error("a genre line reads #genre:N:NAME, with N from 1 to 8");
    return;
  }
  int n = std::stoi(number);
  if (n < 1 || n > kGenreCount) {
    report.Error("genre " + number + ": a quiz file holds at most eight genres, numbered 1 to 8");
    return;
  }
  if (quiz.genreNames[n]) {
    report.Error("genre " + number + " is named twice (first on " +
                 Place(quiz.genreFiles[n], quiz.genreLines[n], report.file) + ")");
    return;
  }
  std::u32string chars;
  platform::DecodeUtf8(rest.substr(colon + 1), chars);
  std::string name;
  if (!ToCp932(chars, "the genre name", report, name)) return;
  // Blanks at the end are padding in the file either way; kept, they would be read back as
  // padding and the file would not build again from its dump.
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (name.size() > kGenreNameBytes) {
    report.Error("the genre name is " + std::to_string(name.size()) +
                 " bytes in CP932; at most 16 fit (8 full-width characters)");
    return;
  }
  quiz.genreNames[n] = name;
  quiz.genreFiles[n] = report.file;
  quiz.genreLines[n] = report.line;
}

void ParsePlayerFileLine(const std::string& rest, QuizSource& quiz, bool& seen, Reporter& report) {
  if (seen) {
    report.Error("the player file is named twice");
    return;
  }
  seen = true;
  std::u32string chars;
  platform::DecodeUtf8(rest, chars);
  std::string name;
  if (!ToCp932(chars, "the player file name", report, name)) return;
  std::string problem = PlayerFileNameProblem(name);
  if (!problem.empty()) {
    report.Error(problem);
    return;
  }
  quiz.playerFileName = name;
}

struct SeenQuestion {
  std::string file;
  int line;
};

void ParseQuestionRow(std::vector<std::string> cells, int order, QuizSource& quiz,
                      std::map<std::string, SeenQuestion>& seen, Reporter& report) {
  // A spreadsheet pads rows to its widest one with empty cells.
  while (cells.size() > 7 && cells.back().empty()) cells.pop_back();
  if (cells.size() != 7) {
    int choices = std::max<int>(static_cast<int>(cells.size()) - 2, 0);
    report.Error("a question needs exactly five choices (the answer and four wrong ones); this row has " +
                 std::to_string(choices));
    return;
  }
  int genre = GenreNumber(cells[0]);
  if (genre == 0) {
    report.Error("unknown genre '" + cells[0] + "': genres are numbered 1 to 8");
  } else if (!quiz.genreNames[genre]) {
    report.Error("unknown genre " + cells[0] + ": no #genre:" + cells[0] + ": line names it");
    genre = 0;
  }

  Question question;
  question.file = report.file;
  question.line = report.line;
  question.order = order;

  std::u32string chars;
  platform::DecodeUtf8(cells[1], chars);
  std::u32string halfWidth;
  std::u32string shown;
  for (size_t i = 0; i < chars.size(); ++i) {
    char32_t c = chars[i];
    if (!IsSingleByte(c) || c < 0x20 || c == 0x7F) {
      shown += c;
      continue;
    }
    halfWidth += c;
    char32_t full = FullWidthOf(c);
    if (i + 1 < chars.size() && (chars[i + 1] == 0xFF9E || chars[i + 1] == 0xFF9F)) {
      if (char32_t combined = CombineMark(full, chars[i + 1])) {
        full = combined;
        halfWidth += chars[++i];
      }
    }
    shown += full;
  }
  bool questionOk = ToCp932(shown, "the question", report, question.questionText);
  // The game shows only double-byte characters: build writes these full-width.
  if (!halfWidth.empty()) {
    report.Warning("half-width characters " + Quoted(halfWidth) + " in the question converted to full-width");
  }
  if (shown.empty()) {
    report.Error("the question is empty");
    questionOk = false;
  } else if (static_cast<int>(shown.size()) > kMaxQuestionCharacters) {
    report.Error("the question is " + std::to_string(shown.size()) +
                 " characters long; at most 58 full-width characters fit");
    questionOk = false;
  }

  bool choicesOk = true;
  for (int c = 0; c < kChoiceCount; ++c) {
    std::string what = "choice " + std::to_string(c + 1);
    platform::DecodeUtf8(cells[2 + c], chars);
    if (chars.empty()) {
      report.Error(what + " is empty");
      choicesOk = false;
      continue;
    }
    if (!ToCp932(chars, what, report, question.choices[c])) {
      choicesOk = false;
      continue;
    }
    if (question.choices[c].size() > static_cast<size_t>(kChoiceBytes)) {
      report.Error(what + " is " + std::to_string(question.choices[c].size()) +
                   " bytes in CP932; at most 28 fit (14 full-width characters)");
      choicesOk = false;
    }
  }

  if (questionOk) {
    auto [it, added] = seen.emplace(question.questionText, SeenQuestion{report.file, report.line});
    if (!added) {
      report.Error("duplicate question: the same question is on " +
                   Place(it->second.file, it->second.line, report.file));
      questionOk = false;
    }
  }
  if (genre == 0 || !questionOk || !choicesOk) return;

  auto& list = quiz.questions[genre];
  list.push_back(std::move(question));
  if (list.size() == static_cast<size_t>(kMaxGenreQuestions) + 1) {
    report.Error("genre " + cells[0] + " has more than 32767 questions, more than its 16-bit count holds");
  }
  size_t total = 0;
  for (int g = 1; g <= kGenreCount; ++g) total += quiz.questions[g].size();
  if (total == static_cast<size_t>(kMaxQuestions) + 1) {
    report.Error("more than 32759 questions in all: the records of a quiz file are numbered in 16 bits");
  }
}

std::string PadField(const std::string& text, size_t width) {
  std::string field = text;
  field.resize(width, ' ');
  return field;
}

// A genre name left-aligned in 16 bytes, padded with full-width blanks and a single-byte
// blank when one byte is left over.
std::string PadGenreName(const std::string& name) {
  std::string field = name;
  while (field.size() + 2 <= static_cast<size_t>(kGenreNameBytes)) field += "\x81\x40";
  if (field.size() < static_cast<size_t>(kGenreNameBytes)) field += ' ';
  return field;
}

std::string StripGenrePadding(std::string name) {
  while (true) {
    if (!name.empty() && name.back() == ' ') {
      name.pop_back();
    } else if (name.size() >= 2 && name.compare(name.size() - 2, 2, "\x81\x40") == 0) {
      // only when the pair is a character of its own, not the tail of another one
      size_t i = 0;
      while (i + 2 < name.size()) i += platform::IsLeadByte(static_cast<uint8_t>(name[i])) ? 2 : 1;
      if (i != name.size() - 2) break;
      name.resize(name.size() - 2);
    } else {
      break;
    }
  }
  return name;
}

std::string StripBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

template <size_t N>
void CopyField(const std::string& text, std::array<char, N>& field) {
  std::string padded = PadField(text, N);
  std::copy(padded.begin(), padded.end(), field.begin());
}

}  // namespace

std::string FormatDiagnostic(const Diagnostic& d) {
  std::string s = d.file;
  if (d.line > 0) s += ":" + std::to_string(d.line);
  s += ": ";
  if (d.warning) s += "warning: ";
  return s + d.message;
}

std::string PlayerFileNameProblem(const std::string& cp932Name) {
  std::string shown = platform::Cp932ToUtf8(cp932Name);
  if (cp932Name.empty()) return "the player file name is empty";
  if (cp932Name.size() > static_cast<size_t>(kPlayerFileNameBytes)) {
    return "the player file name '" + shown + "' is " + std::to_string(cp932Name.size()) +
           " bytes in CP932; at most 12 fit";
  }
  if (cp932Name.back() == ' ') return "the player file name '" + shown + "' ends in a blank";
  std::array<char, 12> field;
  CopyField(cp932Name, field);
  if (!PlayerFileNameIsSafe(field)) {
    return "the player file name '" + shown +
           "' must name a file beside the quiz file: no '\\', '/', ':', '..' or control characters";
  }
  return {};
}

bool ParseSources(const std::vector<SourceText>& sources, QuizSource& quiz, std::vector<Diagnostic>& diagnostics) {
  quiz = QuizSource{};
  bool failed = false;
  bool playerFileSeen = false;
  std::map<std::string, SeenQuestion> seen;

  // Settings first, from every source, so that a row may come before the line naming its genre.
  struct Row {
    const SourceText* source;
    SourceRow row;
  };
  std::vector<Row> questionRows;
  for (const SourceText& source : sources) {
    Reporter report{diagnostics, source.name};
    std::vector<SourceRow> rows;
    std::vector<SourceProblem> problems;
    Format format = source.format == Format::kAuto ? FormatOfName(source.name) : source.format;
    ReadSourceRows(source.text, source.encoding, format, rows, problems);
    for (const SourceProblem& problem : problems) {
      report.line = problem.line;
      report.Error(problem.message);
    }
    // Commas where tabs were looked for: a CSV file under another name than .csv.
    if (source.format == Format::kAuto && format == Format::kTsv) {
      for (const SourceRow& row : rows) {
        if (row.cells.size() == 1 && !row.cells[0].empty() && row.cells[0][0] != '#' &&
            std::count(row.cells[0].begin(), row.cells[0].end(), ',') >= 6) {
          report.line = 0;
          report.Error("the rows are separated by commas, not tabs: name a comma-separated file .csv, or pass "
                       "--format csv");
          break;
        }
      }
    }
    for (SourceRow& row : rows) {
      report.line = row.line;
      auto blank = [](const std::string& cell) { return cell.find_first_not_of(' ') == std::string::npos; };
      if (std::all_of(row.cells.begin(), row.cells.end(), blank)) continue;
      const std::string& first = row.cells[0];
      if (first.empty() || first[0] != '#') {
        questionRows.push_back({&source, std::move(row)});
        continue;
      }
      // A spreadsheet pads rows to its widest one with empty cells.
      while (row.cells.size() > 1 && row.cells.back().empty()) row.cells.pop_back();
      bool genreLine = first.compare(0, 7, "#genre:") == 0;
      bool playerLine = first.compare(0, 13, "#player-file:") == 0;
      if ((genreLine || playerLine) && row.cells.size() > 1) {
        report.Error(std::string(genreLine ? "a #genre" : "a #player-file") +
                     " line is one cell; this one has more");
      } else if (genreLine) {
        ParseGenreLine(first.substr(7), quiz, report);
      } else if (playerLine) {
        ParsePlayerFileLine(first.substr(13), quiz, playerFileSeen, report);
      }
    }
    failed = failed || report.failed;
  }
  for (size_t i = 0; i < questionRows.size(); ++i) {
    Row& row = questionRows[i];
    Reporter report{diagnostics, row.source->name, row.row.line};
    ParseQuestionRow(std::move(row.row.cells), static_cast<int>(i), quiz, seen, report);
    failed = failed || report.failed;
  }
  return !failed;
}

std::string BuildQuizFile(const QuizSource& quiz) {
  std::string file(static_cast<size_t>(kGenreCount) * kQuizRecordSize, '\0');
  int32_t base = kGenreCount;
  for (int16_t g = 1; g <= kGenreCount; ++g) {
    GenreRecord record;
    record.playerFileName.fill(0);
    record.fileMagic.fill(0);
    CopyField(PadGenreName(quiz.genreNames[g].value_or("")), record.genreName);
    record.questionCount = static_cast<int16_t>(quiz.questions[g].size());
    record.baseRecord = static_cast<int16_t>(base);
    if (g == 1) {
      CopyField(quiz.playerFileName.empty() ? std::string(kDefaultPlayerFileName) : quiz.playerFileName,
                record.playerFileName);
      std::copy(kFileMagic, kFileMagic + 8, record.fileMagic.begin());
    }
    EncodeGenreRecord(record, reinterpret_cast<uint8_t*>(&file[(g - 1) * kQuizRecordSize]));
    base += static_cast<int32_t>(quiz.questions[g].size());
  }
  for (int16_t g = 1; g <= kGenreCount; ++g) {
    for (const Question& question : quiz.questions[g]) {
      std::string choices;
      for (const std::string& choice : question.choices) choices += PadField(choice, kChoiceBytes);
      QuestionRecord record;
      std::string text = UnscrambleText(PadField(question.questionText, kQuestionTextBytes));
      std::copy(text.begin(), text.end(), record.questionText.begin());
      choices = UnscrambleText(choices);
      std::copy(choices.begin(), choices.end(), record.choiceTexts.begin());
      std::string bytes(kQuizRecordSize, '\0');
      EncodeQuestionRecord(record, reinterpret_cast<uint8_t*>(bytes.data()));
      file += bytes;
    }
  }
  return file;
}

bool DumpQuizFile(const std::string& bytes, const std::string& fileName, std::string& source,
                  std::vector<Diagnostic>& diagnostics) {
  source.clear();
  auto fail = [&](const std::string& message) {
    diagnostics.push_back({fileName, 0, false, message});
    return false;
  };
  if (bytes.size() < static_cast<size_t>(kGenreCount) * kQuizRecordSize) {
    return fail("the file is shorter than its eight genre records");
  }
  GenreRecord header;
  DecodeGenreRecord(reinterpret_cast<const uint8_t*>(bytes.data()), header);
  if (!std::equal(header.fileMagic.begin(), header.fileMagic.end(), kFileMagic)) {
    return fail("not a quiz data file: bytes 34-41 of record 1 are not KORVAQDT");
  }
  std::string playerFile;
  if (!Cp932ToSourceText(StripBlanks({header.playerFileName.begin(), header.playerFileName.end()}), playerFile)) {
    return fail("record 1: the player file name is not CP932 text");
  }

  int64_t records = static_cast<int64_t>(bytes.size() / kQuizRecordSize);
  std::ostringstream out;
  out << "# KORVA quiz data, written back by kvq dump\n";
  out << "#player-file:" << playerFile << "\n";
  std::ostringstream rows;
  bool ok = true;
  for (int16_t g = 1; g <= kGenreCount; ++g) {
    GenreRecord genre;
    DecodeGenreRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + (g - 1) * kQuizRecordSize, genre);
    std::string where = "record " + std::to_string(g) + ": ";
    std::string name;
    if (!Cp932ToSourceText(StripGenrePadding({genre.genreName.begin(), genre.genreName.end()}), name)) {
      return fail(where + "the genre name is not CP932 text");
    }
    out << "#genre:" << g << ":" << name << "\n";
    if (genre.questionCount < 0 || genre.baseRecord < 0 ||
        genre.baseRecord + static_cast<int64_t>(genre.questionCount) > records) {
      return fail(where + "genre " + std::to_string(g) + "'s " + std::to_string(genre.questionCount) +
                  " questions after record " + std::to_string(genre.baseRecord) +
                  " do not lie inside the file's " + std::to_string(records) + " records");
    }
    for (int32_t q = 1; q <= genre.questionCount; ++q) {
      int64_t record = genre.baseRecord + q;
      QuestionRecord stored;
      DecodeQuestionRecord(reinterpret_cast<const uint8_t*>(bytes.data()) + (record - 1) * kQuizRecordSize, stored);
      std::string text = UnscrambleText({stored.questionText.begin(), stored.questionText.end()});
      std::string choices = UnscrambleText({stored.choiceTexts.begin(), stored.choiceTexts.end()});
      std::string cells[6];
      bool readable = Cp932ToSourceText(StripBlanks(text), cells[0]);
      for (int c = 0; c < kChoiceCount; ++c) {
        readable = Cp932ToSourceText(StripBlanks(choices.substr(kChoiceBytes * c, kChoiceBytes)), cells[1 + c]) &&
                   readable;
      }
      if (!readable) {
        return fail("record " + std::to_string(record) + ": the question's texts are not CP932 text");
      }
      rows << g;
      for (const std::string& cell : cells) rows << '\t' << QuoteCell(cell);
      rows << '\n';
    }
  }
  out << rows.str();
  source = out.str();

  // The written source must give these bytes again.
  QuizSource again;
  std::vector<Diagnostic> problems;
  bool parsed = ParseSources({{fileName + " (written back)", source}}, again, problems);
  for (const Diagnostic& problem : problems) diagnostics.push_back(problem);
  std::string rebuilt = parsed ? BuildQuizFile(again) : std::string();
  if (!parsed || rebuilt != bytes) {
    size_t at = 0;
    while (at < rebuilt.size() && at < bytes.size() && rebuilt[at] == bytes[at]) ++at;
    ok = fail("building the written source would not give the same bytes: they differ from byte " +
              std::to_string(at) + " (record " + std::to_string(at / kQuizRecordSize + 1) + ") on");
  }
  return ok;
}

void SortDiagnostics(std::vector<Diagnostic>& diagnostics, const std::vector<std::string>& sourceNames) {
  auto sourceIndex = [&](const std::string& file) {
    for (size_t i = 0; i < sourceNames.size(); ++i) {
      if (sourceNames[i] == file) return static_cast<int>(i);
    }
    return -1;  // the command line's own come first
  };
  std::stable_sort(diagnostics.begin(), diagnostics.end(), [&](const Diagnostic& x, const Diagnostic& y) {
    int a = sourceIndex(x.file), b = sourceIndex(y.file);
    return a != b ? a < b : x.line < y.line;
  });
}

void CheckParsedQuiz(const QuizSource& quiz, bool parsed, const std::string& firstSource,
                     std::vector<Diagnostic>& diagnostics) {
  // With errors and not one question read (a file that is no source at all), warnings about
  // an empty quiz would only hide the errors.
  int questions = 0;
  for (int g = 1; g <= kGenreCount; ++g) questions += static_cast<int>(quiz.questions[g].size());
  if (parsed || questions > 0) CheckForGame(quiz, firstSource, diagnostics);
}

BuiltQuiz BuildQuizFromSource(const std::string& bytes, const std::string& name, Format format) {
  BuiltQuiz built;
  QuizSource quiz;
  built.ok = ParseSources({{name, bytes, Encoding::kAuto, format}}, quiz, built.messages);
  CheckParsedQuiz(quiz, built.ok, name, built.messages);
  SortDiagnostics(built.messages, {name});
  if (built.ok) built.image = BuildQuizFile(quiz);
  return built;
}

bool IsQuizDataFile(const std::string& bytes) {
  return bytes.size() >= static_cast<size_t>(kGenreCount) * kQuizRecordSize &&
         bytes.compare(kGenreFileMagicAt, 8, std::string(kFileMagic, 8)) == 0;
}

}  // namespace kvq
