// Quiz sources (the text a spreadsheet saves, docs/quiz-format.md) read, checked and built
// into quiz data files, and quiz data files written back as sources: the code of kvq, shared
// with the front ends that play a source.  No I/O: sources and files come and go as bytes.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "quiz/source_text.h"

namespace kvq {

// One problem found in a source or a quiz data file.  line 0: the problem is the whole file's.
struct Diagnostic {
  std::string file;
  int line = 0;
  bool warning = false;
  std::string message;
};
// "FILE:LINE: message", "FILE:LINE: warning: message", "FILE: message" for line 0.
std::string FormatDiagnostic(const Diagnostic& diagnostic);

// A source file's name (as shown in messages), its bytes and how they are read.
struct SourceText {
  std::string name;
  std::string text;
  Encoding encoding = Encoding::kAuto;
  Format format = Format::kAuto;  // kAuto: by the name's extension
};

// A question as it is stored: CP932 texts without padding.
struct Question {
  std::string file;
  int line = 0;
  int order = 0;  // place among the question rows of all sources
  std::string questionText;
  std::array<std::string, 5> choices;  // the answer first
};

// What a source describes, texts in CP932.
struct QuizSource {
  std::array<std::optional<std::string>, 9> genreNames;  // 1..8
  std::array<std::string, 9> genreFiles;                 // where each was named
  std::array<int, 9> genreLines{};
  std::string playerFileName;                            // empty: the default
  std::array<std::vector<Question>, 9> questions;        // 1..8, in source order
};

// Reads the sources in order into `quiz`; true when no error was found (warnings aside).
// Half-width characters in a question are converted to full-width, with a warning.
bool ParseSources(const std::vector<SourceText>& sources, QuizSource& quiz, std::vector<Diagnostic>& diagnostics);

// A full game: 16 stages of 8 questions, and the four stages that always offer a genre choice.
constexpr int kGameQuestions = 128;
constexpr int kChosenGenreQuestions = 32;
// A genre is offered for a genre choice only while more than this many of its questions are left.
constexpr int kGenreChoiceMinimum = 9;

// Adds the warnings about what would spoil a game with these questions: too few in all or in
// a genre, a row of a question that starts with a character no line may start with or ends
// with one no line may end with, two questions with the same five choices, an answer that
// another question's text states, and the same question twice.  `firstSource` names the file
// a warning about the whole quiz is given on when no #genre line names a genre.
void CheckForGame(const QuizSource& quiz, const std::string& firstSource, std::vector<Diagnostic>& diagnostics);

// CheckForGame after ParseSources, unless the sources gave errors and not one question (a
// file that is no source at all): warnings about an empty quiz would hide the errors then.
void CheckParsedQuiz(const QuizSource& quiz, bool parsed, const std::string& firstSource,
                     std::vector<Diagnostic>& diagnostics);

// Characters that must not start a row of a question on screen (closing brackets and quotes,
// punctuation, small kana, the long-vowel mark, iteration marks, postfixed units).
bool MayNotStartLine(char32_t c);
// Characters that must not end a row of a question that goes on to the next one (opening
// brackets and quotes).
bool MayNotEndLine(char32_t c);
// The minimum length, in characters, of an answer looked for in other questions' texts.
constexpr int kGiveAwayMinimum = 3;

// Questions per genre, their lengths, and how many games' worth of questions each holds.
std::string QuizStats(const QuizSource& quiz);

// Checks a player data file name for the header; empty when it is fine, else the problem.
std::string PlayerFileNameProblem(const std::string& cp932Name);

// The bytes of the quiz data file for a source ParseSources accepted.
std::string BuildQuizFile(const QuizSource& quiz);

// Writes a quiz data file back as source text.  Returns false (with diagnostics naming
// `fileName`) when the file cannot be read as quiz data, or when building the source again
// would not give the same bytes (the source is still written then).
bool DumpQuizFile(const std::string& bytes, const std::string& fileName, std::string& source,
                  std::vector<Diagnostic>& diagnostics);

// Whether the bytes hold a quiz data file's magic in record 1 (a file of at least the eight
// genre records).
bool IsQuizDataFile(const std::string& bytes);

// Puts diagnostics in the order of the sources (by name, as in `sourceNames`) and their
// lines; those of no source (an option's) first.
void SortDiagnostics(std::vector<Diagnostic>& diagnostics, const std::vector<std::string>& sourceNames);

// One source built as kvq build builds it: the quiz data file's bytes (empty when the source
// has errors), every error and warning in the order of its lines (FormatDiagnostic gives each
// as kvq prints it), and whether it built.  `name` names the source in the messages, and its
// ending chooses the format when `format` is kAuto (".csv" commas, else tabs); the encoding
// is found from the bytes.
struct BuiltQuiz {
  std::string image;
  std::vector<Diagnostic> messages;
  bool ok = false;
};
BuiltQuiz BuildQuizFromSource(const std::string& bytes, const std::string& name, Format format = Format::kAuto);

}  // namespace kvq
