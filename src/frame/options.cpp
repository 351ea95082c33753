// Command line and options.
#include "frame/options.h"

#include <string_view>

#include "console/selector.h"
#include "foundation/console.h"
#include "foundation/fatal_error.h"
#include "foundation/globals.h"
#include "frame/main_program.h"
#include "platform/cp932.h"
#include "platform/host_paths.h"
#include "sound/music.h"

namespace {

// The colour blocks of the display modes 0 digital, 1 analog, 2 monochrome: eight palette
// values, then the codes of colorBlack, colorBlue, colorRed, colorMagenta, colorGreen,
// colorCyan, colorYellow, colorWhite.
constexpr int16_t kColourBlocks[3][16] = {
    {0, 1, 0, 1, 4, 3, 6, 7, /**/ 0, 1, 4, 5, 2, 3, 6, 7},
    {0x000, 0x800, 0x700, 0xB00, 0x0F0, 0xF0F, 0x0FF, 0x777, /**/ 0, 1, 4, 5, 2, 3, 6, 7},
    {0, 4, 1, 5, 3, 7, 6, 3, /**/ 0, 1, 2, 6, 3, 3, 6, 7},
};

void LoadColourBlock(int16_t block) {
  const int16_t* data = kColourBlocks[block];
  for (int16_t entry = 0; entry < 8; ++entry) paletteTable[entry] = *data++;
  for (int16_t* colour : {&colorBlack, &colorBlue, &colorRed, &colorMagenta, &colorGreen,
                          &colorCyan, &colorYellow, &colorWhite})
    *colour = *data++;
}

// Capitals of the 1-byte letters; 2-byte characters are kept whole, so a trail byte that
// looks like a small letter is not touched.
std::string Capitals(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    auto b = static_cast<uint8_t>(out[i]);
    if (platform::IsLeadByte(b) && i + 1 < out.size()) {
      ++i;
    } else if (b >= 'a' && b <= 'z') {
      out[i] = static_cast<char>(b - 'a' + 'A');
    }
  }
  return out;
}

// The quiz path as the command line spelled it; quizPath holds it in capitals.
std::string quizPathTyped;

// A missing argument that begins with a switch character is read as option text, whatever
// characters it holds, unless the first component of its path exists: "/S0.", "/S'0",
// "/S0|/X" and "/?" reach the options (the tokenizer makes of them what it makes, an
// unknown option the usage text), while a missing file under an existing directory,
// "/home/quiz/MYQUIZ" or "-quiz/MY.KVQ" beside a directory "-quiz", is looked for and not
// found.  "\" ends the first component as well, as the file layer reads it.
bool IsOptionText(const std::string& argument) {
  if (argument.empty() || (argument[0] != '/' && argument[0] != '-')) return false;
  size_t start = argument.find_first_not_of("/\\");
  if (start == std::string::npos) return false;  // separators only: the root
  size_t end = argument.find_first_of("/\\", start);
  return !platform::HostPathExists(argument.substr(0, end));
}

// One argument as a quoted path for the tokenizer: runs of ordinary characters inside
// quotes, a quote character or "'" taken literally with "'" between them.  Characters go
// by lead bytes as the tokenizer reads them (a lead byte pairs only with a trail byte).
std::string QuotedPath(std::string_view cp932) {
  std::string out;
  bool open = false;
  for (size_t i = 0; i < cp932.size(); ++i) {
    auto b = static_cast<uint8_t>(cp932[i]);
    if (b == '"' || b == '\'') {
      if (open) out += '"';
      open = false;
      out += '\'';
      out += static_cast<char>(b);
      continue;
    }
    if (!open) out += '"';
    open = true;
    out += cp932[i];
    if (platform::IsLeadByte(b) && i + 1 < cp932.size() && platform::IsTrailByte(static_cast<uint8_t>(cp932[i + 1])))
      out += cp932[++i];
  }
  if (open) out += '"';
  return out;
}

}  // namespace

std::string CommandTailFromArguments(const std::vector<std::string>& arguments) {
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // A name CP932 cannot hold goes in the host's own bytes, which the file layer matches
    // as they are; "?" in its place would never be found.  No file name holds a code 0,
    // and the tokenizer would end the line at it (malformed UTF-8 can decode to one).
    std::string cp932;
    for (char c : platform::Cp932CanHold(argument) ? platform::Utf8ToCp932(argument) : argument)
      if (c != '\0') cp932 += c;
    if (i > 0) tail += ' ';
    if (cp932.empty()) {
      tail += "\"\"";
    } else if (!platform::HostPathExists(argument) && IsOptionText(argument)) {
      tail += cp932;
    } else {
      tail += QuotedPath(cp932);
    }
  }
  return tail;
}

void ReadOptions() {
  soundEnabled = -1;
  displayMode = 1;
  mouseEnabled = 0;
  int16_t colourBlock = 1;
  int16_t soundTestWanted = 0;

  for (int16_t n = 1;; ++n) {
    std::string typed = NextArgument(n);
    std::string argument = Capitals(typed);
    if (argument.empty()) break;
    if (argument[0] != kSwitchMarker) {
      quizPath = argument;
      quizPathTyped = typed;
      continue;
    }
    std::string option = argument.substr(1);
    if (option == "S0") {
      soundEnabled = 0;
    } else if (option == "DD") {
      displayMode = 0;
      colourBlock = 0;
    } else if (option == "DM") {
      displayMode = 2;
      colourBlock = 2;
    } else if (option == "M") {
      mouseEnabled = -1;
    } else if (option == "ST") {
      soundTestWanted = -1;
    } else {
      FatalError(5);
    }
  }

  LoadColourBlock(colourBlock);

  if (mouseEnabled && DetectMouse() == 0) {
    mouseEnabled = 0;
    PutLine("マウスが使用できません。"_sj);
  }

  // The sound test needs no data files: it runs before the quiz data file is looked for.
  if (soundTestWanted) {
    SoundTest();
    EndProgram();
  }
}

std::string QuizPathAsTyped() { return Capitals(quizPathTyped) == quizPath ? quizPathTyped : quizPath; }

void ResetOptions() {
  ResetCommandLine();
  quizPathTyped.clear();
}
