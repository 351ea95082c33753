// A quiz source on the command line, built before the program starts.
#include "frontend/common/source_quiz.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <sstream>

#include "frame/main_program.h"
#include "platform/cp932.h"
#include "platform/dosfs.h"
#include "quiz/quiz_format.h"
#include "quiz/quiz_source.h"

namespace common {

std::string QuizPathArgument(const std::vector<std::string>& arguments) {
  std::string path;
  for (const std::string& argument : arguments) {
    if (argument.empty()) break;
    // The program's own rule of what is a path: what its command tail quotes.
    if (CommandTailFromArguments({argument}).front() == '"') path = argument;
  }
  return path;
}

bool IsQuizSource(const std::string& name, const std::string& bytes) {
  std::string ending = name.size() >= 4 ? name.substr(name.size() - 4) : "";
  for (char& c : ending) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  if (ending != ".tsv" && ending != ".csv" && ending != ".txt") return false;
  const size_t magicEnd = kGenreFileMagicAt + sizeof kFileMagic - 1;
  return !(bytes.size() >= magicEnd &&
           bytes.compare(kGenreFileMagicAt, sizeof kFileMagic - 1, kFileMagic) == 0);
}

bool PrepareQuizSource(const std::vector<std::string>& arguments, std::FILE* err) {
  const std::string path = QuizPathArgument(arguments);
  if (path.empty()) return true;
  // The file the program will open: the path as it reaches the program (CP932 where CP932
  // can hold it), resolved by the file layer's rules (letter case aside, "\" or "/").
  std::string dosPath;
  for (char c : platform::Cp932CanHold(path) ? platform::Utf8ToCp932(path) : path)
    if (c != '\0') dosPath += c;
  std::optional<std::string> host = platform::ResolveDosPath(dosPath);
  struct stat st {};
  if (!host || ::stat(host->c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return true;
  std::ifstream in(*host, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (!in || !IsQuizSource(path, bytes.str())) return true;

  kvq::BuiltQuiz built = kvq::BuildQuizFromSource(bytes.str(), path);
  for (const kvq::Diagnostic& message : built.messages) {
    std::fprintf(err, "%s\n", kvq::FormatDiagnostic(message).c_str());
  }
  std::fflush(err);
  if (!built.ok) return false;
  // (Gone since it was read: the program finds what is there now.)
  platform::ServeFromMemory(*host, std::move(built.image));
  return true;
}

}  // namespace common
