// A quiz source built in the page by the library kvq builds with (quiz/quiz_source.h), so
// that the page's quiz data file is byte for byte what `kvq build SOURCE -o FILE` writes.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "quiz/quiz_source.h"

namespace {

void AppendJsonString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else {
      out += static_cast<char>(c);
    }
  }
  out += '"';
}

}  // namespace

extern "C" {

// Builds the quiz source `name` (its `size` bytes at `bytes`) as kvq build does, with its
// encoding and format found as kvq finds them.  When no error was found the quiz data file is
// written to `outputPath`.  Returns, as JSON, {"built": bool, "messages": [{"line", "warning",
// "text"}]} in kvq's order (by line); the texts are kvq's, in UTF-8.
EMSCRIPTEN_KEEPALIVE const char* korva_build_quiz(const char* bytes, int size, const char* name,
                                                  const char* outputPath) {
  static std::string json;
  const kvq::BuiltQuiz quiz =
      kvq::BuildQuizFromSource(std::string(bytes, static_cast<size_t>(std::max(0, size))), name);
  const std::vector<kvq::Diagnostic>& diagnostics = quiz.messages;
  bool built = false;
  if (quiz.ok) {
    std::ofstream out(outputPath, std::ios::binary | std::ios::trunc);
    out.write(quiz.image.data(), static_cast<std::streamsize>(quiz.image.size()));
    built = static_cast<bool>(out.flush());
  }
  json = "{\"built\":";
  json += built ? "true" : "false";
  json += ",\"messages\":[";
  for (size_t i = 0; i < diagnostics.size(); ++i) {
    const kvq::Diagnostic& d = diagnostics[i];
    if (i) json += ',';
    json += "{\"line\":" + std::to_string(d.line) + ",\"warning\":" + (d.warning ? "true" : "false") + ",\"text\":";
    AppendJsonString(json, d.message);
    json += '}';
  }
  json += "]}";
  return json.c_str();
}

}  // extern "C"
