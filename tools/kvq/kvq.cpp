// kvq: the command line of the quiz data file tool, and its files.
#include "kvq/kvq.h"

#include <cstdio>
#include <fstream>
#include <ostream>
#include <sstream>

#include "platform/cp932.h"
#include "quiz/quiz_format.h"

namespace kvq {
namespace {

// Runs the build, check, stats and dump commands: options are parsed first, then files are read
// whole into memory, and results go to the caller's streams or to the output file. Dump takes its
// own short path from quiz file to source text. The other commands share one path that gathers the
// sources and parses them together. Stats branches off after parsing, while build and check go on
// to the full checks and one sorted list of diagnostics. Problems travel as Diagnostic values
// beside an ok flag, and the two together settle the exit status.
constexpr int kStatusOk = 0;
constexpr int kStatusErrors = 1;
constexpr int kStatusUsage = 2;
constexpr int kStatusWarnings = 3;  // kvq check: warnings and no error

const char kUsage[] =
    "Usage: kvq COMMAND ...\n"
    "Writes, checks and reads back KORVA quiz data files.\n"
    "\n"
    "  kvq build SOURCE... -o FILE [--player-file NAME] [--strict] [--encoding E] [--format F]\n"
    "      Writes the quiz data file FILE from one or more sources, read in order.\n"
    "      Half-width characters in a question are converted to full-width, with a warning.\n"
    "      --player-file NAME sets the player data file's name (default KORVAPLY.DAT),\n"
    "      in place of a #player-file line.\n"
    "  kvq check SOURCE... [--strict] [--encoding E] [--format F]\n"
    "      Checks sources without writing anything.\n"
    "  kvq stats FILE... [--encoding E] [--format F]\n"
    "      Questions per genre, their lengths, how many games' worth each genre holds and\n"
    "      the score of always picking the longest or the shortest choice, of sources or of\n"
    "      a quiz data file.\n"
    "  kvq dump FILE [-o SOURCE]\n"
    "      Writes the quiz data file FILE back as a source (to standard output without -o);\n"
    "      building that source gives the same bytes again.\n"
    "  kvq --help\n"
    "      Shows this text.\n"
    "  kvq --version\n"
    "      Prints the version.\n"
    "\n"
    "  --strict      warnings count as errors\n"
    "  --encoding E  utf-8, utf-16le, utf-16be or cp932 (default: by the byte-order mark,\n"
    "                else UTF-8 when the whole file is UTF-8, else CP932)\n"
    "  --format F    tsv or csv (default: csv for a name ending in .csv, else tsv)\n"
    "\n"
    "A source is text, one row a line, cells separated by tabs (commas in CSV), a cell\n"
    "holding the separator, a line break or a leading \" written in double quotes:\n"
    "  #genre:N:NAME        names genre N (1 to 8)\n"
    "  #player-file:NAME    the player data file's name\n"
    "  # ...                any other line starting with # is a comment\n"
    "  GENRE<TAB>QUESTION<TAB>ANSWER<TAB>WRONG1<TAB>WRONG2<TAB>WRONG3<TAB>WRONG4\n"
    "\n"
    "Problems are reported as FILE:LINE: message (FILE:LINE: warning: message). Errors stop\n"
    "build; warnings do not. Exit status: 0 all well, 1 errors, 2 a command line kvq does\n"
    "not understand, 3 (check only) warnings and no error.\n";

// Returns false when the file cannot be opened, and bytes is then left as it was. Binary mode
// keeps line ends and byte-order marks as they are on disk.
bool ReadFile(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  // For an empty file this insertion sets the fail state of buffer, not of in, so the result is an
  // empty string and success.
  buffer << in.rdbuf();
  bytes = buffer.str();
  return !in.bad();
}

// Writes to path + ".tmp" first and renames it into place, so a failed write leaves an existing
// file at path as it was. A file already bearing the temporary name is overwritten.
bool WriteFile(const std::string& path, const std::string& bytes) {
  std::string temporary = path + ".tmp";
  {
    // The inner block closes the stream before the rename below.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Flushing pushes buffered bytes out now, so that a failure such as a full disk shows in the
    // test that follows.
    out.flush();
    if (!out) {
      std::remove(temporary.c_str());
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace
// Returns the exit status and leaves the process running. Arguments exclude the program name. The
// first must be the command, and options and file names may then come in any order.
int KvqMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  // Returns the status as well as printing, so a caller can report and leave in one return
  // statement.
  auto usageError = [&](const std::string& message) {
    err << "kvq: " << message << "\n" << "Try 'kvq --help'.\n";
    return kStatusUsage;
  };
  if (arguments.empty()) {
    err << kUsage;
    return kStatusUsage;
  }
  const std::string& command = arguments[0];
  if (command == "--help" || command == "-h" || command == "help") {
    out << kUsage;
    return kStatusOk;
  }
  // A lone --version is answered in main; followed by anything else, it arrives here and is an
  // unknown command.
  if (command != "build" && command != "dump" && command != "check" && command != "stats") {
    return usageError("unknown command '" + command + "'");
  }

  std::vector<std::string> inputs;
  std::string output;
  // Being optional, it tells a missing option from an empty name, which still goes through the
  // name checks below.
  std::optional<std::string> playerFile;
  bool strict = false;
  Encoding encoding = Encoding::kAuto;
  Format format = Format::kAuto;
  const bool readsSources = command != "dump";
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // Takes the next argument whatever it looks like and moves i past it, so the loop doesn't read
    // it again: in "-o --strict" the output file is named "--strict". Returns false when nothing
    // follows.
    auto value = [&](std::string& into) {
      if (i + 1 >= arguments.size()) return false;
      into = arguments[++i];
      return true;
    };
    std::string v;
    // Arguments are handled left to right, so a bad option before --help still ends in a usage
    // error.
    if (a == "--help" || a == "-h") {
      out << kUsage;
      return kStatusOk;
    }
    // An option is matched only for commands that use it; elsewhere it falls through to the
    // unknown option error, as "check -o x" does.
    if ((a == "-o" || a == "--output") && (command == "build" || command == "dump")) {
      if (!value(output)) return usageError(a + " needs a file name");
    } else if (a == "--player-file" && command == "build") {
      if (!value(v)) return usageError(a + " needs a name");
      playerFile = v;
    } else if (a == "--strict" && (command == "build" || command == "check")) {
      strict = true;
    } else if (a == "--encoding" && readsSources) {
      if (!value(v)) return usageError(a + " needs an encoding");
      if (!EncodingNamed(v, encoding)) {
        return usageError("unknown encoding '" + v + "': utf-8, utf-16le, utf-16be or cp932");
      }
    } else if (a == "--format" && readsSources) {
      if (!value(v)) return usageError(a + " needs a format");
      if (!FormatNamed(v, format)) return usageError("unknown format '" + v + "': tsv or csv");
    } else if (a.size() > 1 && a[0] == '-') {
      return usageError("unknown option '" + a + "' for " + command);
    } else {
      inputs.push_back(a);
    }
  }
  if (inputs.empty()) return usageError(command + " needs a file to read");

  if (command == "dump") {
    if (inputs.size() != 1) return usageError("dump reads one quiz data file");
    std::string bytes;
    if (!ReadFile(inputs[0], bytes)) {
      err << inputs[0] << ": cannot be read\n";
      return kStatusErrors;
    }
    std::string source;
    std::vector<Diagnostic> diagnostics;
    bool ok = DumpQuizFile(bytes, inputs[0], source, diagnostics);
    for (const Diagnostic& d : diagnostics) err << FormatDiagnostic(d) << "\n";
    // The text is written even when ok is false, as long as there is some, and the status still
    // reports errors. With no text, an existing output file is left alone.
    if (!source.empty()) {
      if (output.empty()) {
        out << source;
      } else if (!WriteFile(output, source)) {
        err << output << ": cannot be written\n";
        return kStatusErrors;
      }
    }
    return ok ? kStatusOk : kStatusErrors;
  }

  if (command == "build" && output.empty()) return usageError("build needs -o FILE");

  std::vector<SourceText> sources;
  for (const std::string& input : inputs) {
    SourceText source{input, {}, encoding, format};
    if (!ReadFile(input, source.text)) {
      err << input << ": cannot be read\n";
      return kStatusErrors;
    }
    // Only stats accepts a built file here; build and check hand the bytes to the parser as source
    // text.
    if (command == "stats" && IsQuizDataFile(source.text)) {
      // A quiz data file: its questions, as dump writes them back.
      std::vector<Diagnostic> problems;
      std::string dumped;
      DumpQuizFile(source.text, input, dumped, problems);
      // Success is judged by whether text came back, not by the return value, so the problems are
      // shown only when there is nothing to count.
      if (dumped.empty()) {
        for (const Diagnostic& d : problems) err << FormatDiagnostic(d) << "\n";
        return kStatusErrors;
      }
      // The encoding and format are fixed to those of the dumped text, overriding the command
      // line's. The changed name shows that line numbers in messages refer to that text, not to
      // the data file.
      source = {input + " (written back)", dumped, Encoding::kUtf8, Format::kTsv};
    }
    sources.push_back(std::move(source));
  }
  QuizSource quiz;
  std::vector<Diagnostic> diagnostics;
  bool ok = ParseSources(sources, quiz, diagnostics);
  if (command == "stats") {
    // Stats prints errors only; warnings are dropped.
    for (const Diagnostic& d : diagnostics) {
      if (!d.warning) err << FormatDiagnostic(d) << "\n";
    }
    if (!ok) return kStatusErrors;
    out << QuizStats(quiz);
    return kStatusOk;
  }
  // Applied after parsing, so the option replaces a name set by the sources.
  if (playerFile) {
    std::string name = platform::Utf8ToCp932(*playerFile);
    // The converted name is examined only if CP932 can hold the original; otherwise that failure
    // is the problem reported.
    std::string problem = platform::Cp932CanHold(*playerFile) ? PlayerFileNameProblem(name)
                                                              : "the player file name cannot be held in CP932";
    if (!problem.empty()) {
      diagnostics.push_back({"--player-file", 0, false, problem});
      ok = false;
    } else {
      quiz.playerFileName = name;
    }
  }
  // sources[0] exists: inputs is not empty, and each input has either added one source or ended
  // the run.
  CheckParsedQuiz(quiz, ok, sources[0].name, diagnostics);
  std::vector<std::string> names;
  for (const SourceText& source : sources) names.push_back(source.name);
  SortDiagnostics(diagnostics, names);
  bool warned = false;
  for (Diagnostic& d : diagnostics) {
    // Must come before the lines below, which read the flag. For a single warning, --strict clears
    // it, so ok becomes false and the status is 1. Without --strict, warned becomes true and ok
    // stays true: check returns 3, while build writes its file and returns 0.
    if (strict) d.warning = false;
    warned = warned || d.warning;
    ok = ok && d.warning;
    err << FormatDiagnostic(d) << "\n";
  }
  // Leaving here on any error means build doesn't touch the output file.
  if (!ok) return kStatusErrors;
  if (command == "build") {
    if (!WriteFile(output, BuildQuizFile(quiz))) {
      err << output << ": cannot be written\n";
      return kStatusErrors;
    }
    return kStatusOk;
  }
  return warned ? kStatusWarnings : kStatusOk;
}

}  // namespace kvq
