// Quiz sources: the warnings about what would spoil a game, and the figures of kvq stats.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>

#include "quiz/quiz_source.h"
#include "platform/cp932.h"
#include "quiz/quiz_format.h"

namespace kvq {
namespace {

constexpr int kRowCharacters = 16;  // the question panel's row, in double-byte characters
constexpr int kStageCount = kGameQuestions / 8;

// The characters of a CP932 text in order, each with its bytes.
struct Cp932Char {
  char32_t code;
  std::string_view bytes;
};
std::vector<Cp932Char> CharactersOf(std::string_view text) {
  std::vector<Cp932Char> chars;
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<uint8_t>(text[i]);
    if (platform::IsLeadByte(b) && i + 1 < text.size()) {
      chars.push_back(
          {platform::DecodeDoubleByte(static_cast<uint16_t>(b << 8 | static_cast<uint8_t>(text[i + 1]))),
           text.substr(i, 2)});
      i += 2;
    } else {
      chars.push_back({platform::DecodeSingleByte(b), text.substr(i, 1)});
      i += 1;
    }
  }
  return chars;
}

std::string Questions(int n) { return std::to_string(n) + (n == 1 ? " question" : " questions"); }

std::string Utf8(std::string_view cp932) { return platform::Cp932ToUtf8(cp932); }

std::string Place(const Question& of, const Question& here) {
  return (of.file == here.file ? "line " : of.file + ":") + std::to_string(of.line);
}

// All questions in the order of their rows in the sources.
std::vector<const Question*> InSourceOrder(const QuizSource& quiz) {
  std::vector<const Question*> all;
  for (int g = 1; g <= 8; ++g) {
    for (const Question& q : quiz.questions[g]) all.push_back(&q);
  }
  std::sort(all.begin(), all.end(), [](const Question* a, const Question* b) { return a->order < b->order; });
  return all;
}

int TotalQuestions(const QuizSource& quiz) {
  int total = 0;
  for (int g = 1; g <= 8; ++g) total += static_cast<int>(quiz.questions[g].size());
  return total;
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (const Cp932Char& c : CharactersOf(text)) {
    if (c.code != U' ' && c.code != U'　') out += c.bytes;
  }
  return out;
}

// Which kind of character a word is made of, for telling where a word ends: a katakana word
// goes on while katakana follow, a word in kanji while kanji follow, a number or a name in
// Latin letters while letters and digits follow.
enum class Script { kOther, kKatakana, kKanji, kAlphanumeric };
Script ScriptOf(char32_t c) {
  if ((c >= U'ァ' && c <= U'ヶ') || c == U'ー' || c == U'ヽ' || c == U'ヾ') return Script::kKatakana;
  if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || c == U'々') return Script::kKanji;
  if ((c >= U'０' && c <= U'９') || (c >= U'Ａ' && c <= U'Ｚ') || (c >= U'ａ' && c <= U'ｚ'))
    return Script::kAlphanumeric;
  return Script::kOther;
}
// True when chars[from, to) is not the middle of a longer word.
bool IsWholeWord(const std::vector<Cp932Char>& chars, size_t from, size_t to) {
  auto joins = [](char32_t inside, char32_t outside) {
    Script s = ScriptOf(inside);
    return s != Script::kOther && s == ScriptOf(outside);
  };
  if (from > 0 && joins(chars[from].code, chars[from - 1].code)) return false;
  if (to < chars.size() && joins(chars[to - 1].code, chars[to].code)) return false;
  return true;
}

// The words of a text for telling whether two questions speak of the same matter: runs of
// two or more kanji, katakana or Latin letters and digits.
std::set<std::string> WordsOf(const std::vector<Cp932Char>& chars) {
  std::set<std::string> words;
  for (size_t from = 0; from < chars.size();) {
    Script s = ScriptOf(chars[from].code);
    size_t to = from + 1;
    while (to < chars.size() && s != Script::kOther && ScriptOf(chars[to].code) == s) ++to;
    if (s != Script::kOther && to - from >= 2) {
      std::string word;
      for (size_t i = from; i < to; ++i) word += chars[i].bytes;
      words.insert(word);
    }
    from = to;
  }
  return words;
}

bool HasDigit(std::string_view cp932) {
  for (const Cp932Char& c : CharactersOf(cp932)) {
    if ((c.code >= U'０' && c.code <= U'９') || (c.code >= U'0' && c.code <= U'9')) return true;
  }
  return false;
}

}  // namespace

bool MayNotStartLine(char32_t c) {
  static const std::u32string_view kSet =
      U"）］｝〕〉》」』】〙〗〟’”"                        // closing brackets and quotes
      U"、。，．・：；？！‼⁇⁈⁉‥…"                          // punctuation
      U"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶ"  // small kana
      U"ー‐～゛゜ゝゞヽヾ々〻"  // long-vowel mark, dashes, sound and iteration marks
      U"％‰℃°′″￠";             // postfixed units
  return kSet.find(c) != std::u32string_view::npos;
}

bool MayNotEndLine(char32_t c) {
  static const std::u32string_view kSet = U"（［｛〔〈《「『【〘〖〝‘“｟";  // opening brackets and quotes
  return kSet.find(c) != std::u32string_view::npos;
}

void CheckForGame(const QuizSource& quiz, const std::string& firstSource,
                  std::vector<Diagnostic>& diagnostics) {
  auto warn = [&](const std::string& file, int line, const std::string& message) {
    diagnostics.push_back({file, line, true, message});
  };

  // Too few questions in all: a game that goes far draws 128.
  int total = TotalQuestions(quiz);
  if (total < kGameQuestions) {
    // On the first genre line, or on the whole of the first source when there is none.
    int first = 1;
    while (first <= 8 && !quiz.genreNames[first]) ++first;
    warn(first <= 8 ? quiz.genreFiles[first] : firstSource, first <= 8 ? quiz.genreLines[first] : 0,
         "the quiz has " + Questions(total) + "; a game that gets through all " +
             std::to_string(kStageCount) + " stages asks " + std::to_string(kGameQuestions) +
             ", so one that gets far ends when they run out");
  }
  // Too few in a genre for it to be offered at a genre choice.
  for (int g = 1; g <= 8; ++g) {
    int count = static_cast<int>(quiz.questions[g].size());
    if (!quiz.genreNames[g] || count >= kGenreChoiceMinimum) continue;
    warn(quiz.genreFiles[g], quiz.genreLines[g],
         "genre " + std::to_string(g) + " '" + Utf8(*quiz.genreNames[g]) + "' has " + Questions(count) +
             "; a genre is offered at a genre choice only while more than 8 are left, so it never is");
  }

  std::map<std::vector<std::string>, const Question*> choiceSets;
  std::map<std::string, const Question*> texts;
  std::map<std::string, std::vector<const Question*>> answers;
  const std::vector<const Question*> all = InSourceOrder(quiz);
  std::map<const Question*, std::set<std::string>> words;
  for (const Question* q : all) {
    words[q] = WordsOf(CharactersOf(q->questionText));
    if (static_cast<int>(CharactersOf(q->choices[0]).size()) >= kGiveAwayMinimum)
      answers[q->choices[0]].push_back(q);
  }
  // Whether `other`'s answer, standing in `q`'s text, gives it away: a number (a year, a count)
  // always does; a name or a term when the two questions share a word, that is speak of the
  // same matter, and not when it is only mentioned on another subject.
  auto givesAway = [&](const Question* q, const Question* other) {
    if (HasDigit(other->choices[0])) return true;
    const std::set<std::string>& mine = words[q];
    for (const std::string& word : words[other]) {
      if (mine.count(word)) return true;
    }
    return false;
  };
  for (const Question* q : all) {
    // Rows of the question on screen: 16 double-byte characters each, single bytes skipped.
    std::vector<Cp932Char> chars = CharactersOf(q->questionText);
    std::vector<const Cp932Char*> shown;
    for (const Cp932Char& c : chars) {
      if (c.bytes.size() == 2) shown.push_back(&c);
    }
    for (size_t i = kRowCharacters; i < shown.size(); i += kRowCharacters) {
      const std::string row = std::to_string(i / kRowCharacters);
      if (MayNotEndLine(shown[i - 1]->code)) {
        warn(q->file, q->line,
             "row " + row + " of the question ends with '" + Utf8(shown[i - 1]->bytes) +
                 "', which must not end a line (16 characters to a row)");
      }
      if (MayNotStartLine(shown[i]->code)) {
        warn(q->file, q->line,
             "row " + std::to_string(i / kRowCharacters + 1) + " of the question starts with '" +
                 Utf8(shown[i]->bytes) + "', which must not start a line (16 characters to a row)");
      }
    }

    std::vector<std::string> set(q->choices.begin(), q->choices.end());
    std::sort(set.begin(), set.end());
    auto [sameSet, newSet] = choiceSets.emplace(set, q);
    if (!newSet) {
      warn(q->file, q->line, "the five choices are those of the question on " + Place(*sameSet->second, *q));
    }

    auto [sameText, newText] = texts.emplace(WithoutBlanks(q->questionText), q);
    if (!newText) {
      const Question& first = *sameText->second;
      warn(q->file, q->line,
           "the same question as on " + Place(first, *q) + ", blanks aside" +
               (first.choices[0] == q->choices[0] ? "" : ", with another answer"));
    }

    // Another question's answer, word for word, in this question's text (as a whole word).
    std::set<const Question*> named;
    for (size_t from = 0; from < chars.size(); ++from) {
      std::string piece;
      for (size_t to = from; to < chars.size() && piece.size() + chars[to].bytes.size() <= kChoiceBytes;
           ++to) {
        piece += chars[to].bytes;
        auto it = answers.find(piece);
        if (it == answers.end() || !IsWholeWord(chars, from, to + 1)) continue;
        for (const Question* other : it->second) {
          if (other == q || !givesAway(q, other) || !named.insert(other).second) continue;
          warn(q->file, q->line,
               "the question says '" + Utf8(piece) + "', the answer of the question on " + Place(*other, *q));
        }
      }
    }
  }
}

namespace {

// The score, in questions, of a player who always picks the longest (or the shortest) of the
// five choices, by their width on screen (bytes in CP932): a question whose answer shares
// that length with k-1 other choices counts 1/k, as for a player picking among them at random.
double ScoreByLength(const Question& q, bool longest) {
  size_t best = q.choices[0].size();
  for (const std::string& choice : q.choices)
    best = longest ? std::max(best, choice.size()) : std::min(best, choice.size());
  if (q.choices[0].size() != best) return 0;
  int tied = 0;
  for (const std::string& choice : q.choices) tied += choice.size() == best;
  return 1.0 / tied;
}

// The share of games in which `draws` questions, each from one of `genres` genres picked at
// random, take more than `above` from one genre: the binomial distribution's upper tail.
double ShareAbove(int draws, int genres, int above) {
  if (genres <= 1) return genres == 1 && draws > above ? 1 : 0;
  const double p = 1.0 / genres;
  double term = std::pow(1 - p, draws);  // the chance of k = 0
  double atMost = 0;
  for (int k = 0; k <= above && k <= draws; ++k) {
    atMost += term;
    term *= double(draws - k) / (k + 1) * p / (1 - p);
  }
  return std::max(0.0, 1 - atMost);
}

// A figure as it reads best: whole when it is whole, else to one decimal.
std::string Figure(double value) {
  char text[32];
  std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%.1f", value);
  return text;
}

std::string Percent(double share) {
  char text[16];
  std::snprintf(text, sizeof text, "%.1f%%", 100 * share);
  return text;
}

}  // namespace

std::string QuizStats(const QuizSource& quiz) {
  int withQuestions = 0;
  for (int g = 1; g <= 8; ++g) withQuestions += !quiz.questions[g].empty();
  // A game takes the most from one genre when the player picks it at every genre choice:
  // those 32 questions, and its share of the others, which draw each from a random genre.
  const int randomDraws = kGameQuestions - kChosenGenreQuestions;
  const double perGame = kChosenGenreQuestions + (withQuestions ? double(randomDraws) / withQuestions : 0);

  std::string out;
  char line[1200];
  auto pad = [](const std::string& cp932, size_t width) {
    return Utf8(cp932) + std::string(cp932.size() < width ? width - cp932.size() : 0, ' ');
  };
  out += "genre               questions   min   avg  max  rows  choice  games  longest shortest\n";
  int total = 0;
  double totalLongest = 0, totalShortest = 0;
  for (int g = 1; g <= 8; ++g) {
    const auto& questions = quiz.questions[g];
    if (questions.empty() && quiz.genreNames[g].value_or("").empty()) continue;
    int shortest = questions.empty() ? 0 : kQuestionTextBytes, longest = 0, sum = 0, choiceBytes = 0;
    double byLongest = 0, byShortest = 0;
    for (const Question& q : questions) {
      int length = 0;
      for (const Cp932Char& c : CharactersOf(q.questionText)) length += c.bytes.size() == 2;
      shortest = std::min(shortest, length);
      longest = std::max(longest, length);
      sum += length;
      for (const std::string& choice : q.choices)
        choiceBytes = std::max(choiceBytes, static_cast<int>(choice.size()));
      byLongest += ScoreByLength(q, true);
      byShortest += ScoreByLength(q, false);
    }
    int count = static_cast<int>(questions.size());
    total += count;
    totalLongest += byLongest;
    totalShortest += byShortest;
    std::snprintf(line, sizeof line, "%9d %5d %5.1f %4d %5d %7d %6.2f %8s %8s\n", count, shortest,
                  count ? double(sum) / count : 0.0, longest, (longest + kRowCharacters - 1) / kRowCharacters,
                  choiceBytes, count / perGame, count ? Percent(byLongest / count).c_str() : "-",
                  count ? Percent(byShortest / count).c_str() : "-");
    out += std::to_string(g) + " " + pad(quiz.genreNames[g].value_or(""), 18) + line;
  }
  std::snprintf(line, sizeof line, "%9d %34.2f %8s %8s\n", total, double(total) / kGameQuestions,
                total ? Percent(totalLongest / total).c_str() : "-",
                total ? Percent(totalShortest / total).c_str() : "-");
  out += "all                 " + std::string(line);
  const int expected = static_cast<int>(std::lround(perGame));
  const double randomShare = withQuestions ? double(randomDraws) / withQuestions : 0.0;
  std::snprintf(line, sizeof line,
                "\nmin, avg, max: the question's length in full-width characters; rows: rows of the\n"
                "question panel the longest fills (16 characters a row, 4 rows); choice: bytes of the\n"
                "longest choice (28 fit); games: how many full games' worth of questions there are.\n"
                "A full game asks %d questions. A player who picks the same genre at every genre choice\n"
                "takes %d from it, and of the %d others, each drawn from a genre picked at random among\n"
                "the %d that have questions, %s on average: %s expected from one genre, more than %d\n"
                "in %.0f%% of such games. A genre's games are its questions divided by %s.\n"
                "longest, shortest: the score of a player who always picks the longest (the shortest)\n"
                "choice, by its width on screen; when k choices tie and the answer is one of them, the\n"
                "question counts 1/k. Picking at random scores 20%%.\n",
                kGameQuestions, kChosenGenreQuestions, randomDraws, withQuestions,
                Figure(randomShare).c_str(), Figure(perGame).c_str(), expected,
                100 * ShareAbove(randomDraws, withQuestions, expected - kChosenGenreQuestions),
                Figure(perGame).c_str());
  out += line;
  return out;
}

}  // namespace kvq
