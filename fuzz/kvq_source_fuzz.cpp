// Fuzz target: any bytes as kvq sources (split into several sources at each form feed, 0x0C).
//
// They are read as their bytes say (UTF-8, UTF-16, CP932; the second source as CSV), with
// the warnings kvq check adds; every diagnostic names a source it was given and a line
// inside it (or none, for the source as a whole).
// A source kvq build accepts gives a file of whole 256-byte records whose genre records
// count the questions, and kvq dump writes that file back as a source that builds the same
// bytes again.
//
// Seed corpus (fuzz/corpus/kvq_source/): the quiz test sources (one in CP932, one in UTF-16,
// a CSV second source with quoted cells after a form feed), and a source kvq dump wrote:
//   kvq build tests/fixtures/quiz/stages.tsv -o stages.kvq && kvq dump stages.kvq
// Run: kvq_source_fuzz -max_len=8192 fuzz/corpus/kvq_source
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "kvq/kvq.h"
#include "quiz/quiz_format.h"

namespace {

// At most as many lines as line-end bytes, plus one (each LF, CR or CRLF ends a line).
int LineCount(const std::string& text) {
  int lines = 1;
  for (char c : text) lines += c == '\n' || c == '\r';
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::vector<kvq::SourceText> sources(1);
  for (char c : input) {
    if (c == '\f') {
      sources.push_back({});
    } else {
      sources.back().text += c;
    }
  }
  for (size_t i = 0; i < sources.size(); ++i) {
    sources[i].name = "source" + std::to_string(i + 1) + (i == 1 ? ".csv" : ".tsv");
  }

  {
    kvq::QuizSource quiz;
    std::vector<kvq::Diagnostic> diagnostics;
    bool accepted = kvq::ParseSources(sources, quiz, diagnostics);
    bool anyError = false;
    for (const kvq::Diagnostic& d : diagnostics) anyError = anyError || !d.warning;
    Require(accepted == !anyError, "accepted exactly when no error was reported");
    kvq::CheckForGame(quiz, sources[0].name, diagnostics);
    for (const kvq::Diagnostic& d : diagnostics) {
      bool named = false;
      for (const kvq::SourceText& s : sources)
        if (s.name == d.file) named = d.line >= 0 && d.line <= LineCount(s.text);
      Require(named, "a diagnostic names its source and a line in it");
      Require(!kvq::FormatDiagnostic(d).empty(), "a diagnostic reads as text");
    }
    Require(!kvq::QuizStats(quiz).empty(), "stats read as text");
    if (!accepted) return 0;

    const std::string file = kvq::BuildQuizFile(quiz);
    Require(file.size() % kQuizRecordSize == 0, "whole records");
    size_t questions = 0;
    for (int g = 1; g <= kGenreCount; ++g) questions += quiz.questions[g].size();
    Require(file.size() / kQuizRecordSize == kGenreCount + questions, "a record for every question");

    std::string source;
    std::vector<kvq::Diagnostic> problems;
    bool dumped = kvq::DumpQuizFile(file, "fuzz.kvq", source, problems);
    if (!dumped) {
      for (const kvq::Diagnostic& d : problems) std::fprintf(stderr, "%s\n", kvq::FormatDiagnostic(d).c_str());
    }
    Require(dumped, "kvq dump writes back what kvq build wrote");
    kvq::QuizSource again;
    std::vector<kvq::Diagnostic> ignored;
    Require(kvq::ParseSources({{"dumped.tsv", source}}, again, ignored), "the dump reads");
    Require(kvq::BuildQuizFile(again) == file, "the dump builds the same bytes");
  }
  return 0;
}
