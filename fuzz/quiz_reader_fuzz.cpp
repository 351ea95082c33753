// Fuzz target: any bytes as the quiz data file.  Runs the start-up checks, loads the genre
// table, plays the draws of two games, and reads the file back as kvq dump does; checks that
// what the program keeps stays inside what the file holds.
//
// Seed corpus (fuzz/corpus/quiz_reader/), made by kvq from the test fixtures:
//   kvq build tests/fixtures/quiz/small.tsv -o fuzz/corpus/quiz_reader/small.kvq
//   kvq build tests/fixtures/quiz/stages.tsv -o fuzz/corpus/quiz_reader/stages.kvq
// Run (absolute paths: the target works in a directory of its own):
//   quiz_reader_fuzz -max_len=16384 -artifact_prefix=$PWD/ $PWD/fuzz/corpus/quiz_reader
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <algorithm>
#include <vector>

#include "foundation/globals.h"
#include "frame/locate.h"
#include "frame/main_program.h"
#include "fuzz_support.h"
#include "kvq/kvq.h"
#include "platform/host.h"
#include "platform/machine.h"
#include "quiz/deck.h"
#include "quiz/quiz_data.h"

namespace {

bool Showable(const char* text, size_t length) {
  std::string copy(text, length);
  BlankBrokenCharacters(copy.data(), copy.size());
  return copy == std::string(text, length);
}

void PlayDraws(const uint8_t* data, size_t size) {
  LocateQuizFile();
  LoadGenreTable();
  int32_t records = QuizRecordCount();
  int16_t largest = 0;
  for (int g = 1; g <= 8; ++g) {
    const GenreRecord& genre = genreTable[g];
    Require(genre.questionCount >= 0, "negative count");
    if (genre.questionCount > 0) {
      Require(genre.baseRecord >= 1, "first record before the file");
      Require(genre.baseRecord + genre.questionCount - 1 <= records, "questions past the end");
    }
    largest = std::max(largest, genre.questionCount);
  }
  Require(genreTable[0].questionCount == largest, "element 0 is not the largest count");

  SetRandomSeed(size > 0 ? data[0] : 0);
  for (int game = 0; game < 2; ++game) {
    QuestionDeck deck;
    RemainingQuestions remaining;
    StageQuestions stage;
    ShuffleDecks(deck, genreTable, remaining);
    int drawn = 0;
    for (int s = 0; s < 16; ++s) {
      int16_t genre = size > static_cast<size_t>(s + 1) ? static_cast<int16_t>(data[s + 1] % 10) : 0;
      try {
        DrawStageQuestions(stage, deck, genreTable, remaining, genre == 9 ? -1 : genre);
      } catch (const platform::ProgramExit&) {
        break;  // the questions ran out: the next game starts afresh
      }
      for (int k = 1; k <= 8; ++k) {
        int g = stage[k].genreNumber;
        Require(g >= 1 && g <= 8, "genre number");
        Require(Showable(stage[k].questionText.data(), 116), "question text not blanked");
        for (int c = 0; c < 5; ++c) Require(Showable(stage[k].choiceTexts.data() + 28 * c, 28), "choice not blanked");
      }
      drawn += 8;
      int taken = 0;
      for (int g = 1; g <= 8; ++g) {
        Require(remaining[g] >= 0 && remaining[g] <= genreTable[g].questionCount, "remaining count");
        taken += genreTable[g].questionCount - remaining[g];
      }
      Require(taken == drawn, "every draw takes one question off a deck");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  static platform::Machine machine(host);
  static const ScratchDirectory directory(true);  // the working directory from here on

  FILE* out = std::fopen("QDATA.KVQ", "wb");
  if (out == nullptr) abort();
  if (size > 0) std::fwrite(data, 1, size, out);
  std::fclose(out);

  platform::SetMachine(&machine);
  ResetProgram();
  try {
    PlayDraws(data, size);
  } catch (const platform::ProgramExit&) {
    // refused at start-up, as it should be for most inputs
  }

  std::string source;
  std::vector<kvq::Diagnostic> diagnostics;
  kvq::DumpQuizFile(std::string(reinterpret_cast<const char*>(data), size), "fuzz.kvq", source, diagnostics);
  return 0;
}
