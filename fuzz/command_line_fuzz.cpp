// Fuzzes the command line: the tail built from the shell's arguments, and the tokenizer on
// that tail and on the raw input as a tail of its own.
//
// Input: arguments separated by byte 0x0A.  Checked: the tokenizer never yields more than
// kMaxArguments arguments, no argument holds a code 0, slot 0 stays empty, and arguments
// that go as quoted paths come back exactly as their CP932 form (or their own bytes, when
// CP932 cannot hold them).  ReadOptions then reads the raw tail: it returns or ends the
// program with the usage text, and a path it keeps is one of the arguments.
//
// Seed corpus (fuzz/corpus/command_line/): command lines of the program's documentation.
// Run: command_line_fuzz -max_len=512 fuzz/corpus/command_line
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "frame/main_program.h"
#include "frame/options.h"
#include "fuzz_support.h"
#include "platform/cp932.h"
#include "platform/frontend_face.h"
#include "platform/host.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> Tokens(const std::string& tail) {
  SetCommandTail(tail);
  std::vector<std::string> tokens;
  for (int16_t n = -2; n <= kMaxArguments + 2; ++n) {
    std::string token = NextArgument(n);
    if (n < 1 || n > kMaxArguments) Check(token.empty());
    Check(token.find('\0') == std::string::npos);
    if (n >= 1 && n <= kMaxArguments) tokens.push_back(token);
  }
  return tokens;
}

// Whether an argument may be written as option text: a switch character first, whatever
// follows (whether it goes as options also depends on what exists on the disk).
bool MayBeOptionText(const std::string& argument) {
  return !argument.empty() && (argument[0] == '/' || argument[0] == '-');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FuzzHost host;
  static platform::Machine machine(host);
  platform::SetMachine(&machine);

  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> raw = Tokens(input);  // a raw tail
  bool soundTest = false;
  for (const std::string& token : raw) {
    std::string upper = token;
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (upper == std::string(1, kSwitchMarker) + "ST") soundTest = true;
  }
  if (!soundTest) {  // the sound test waits for keys; its options are tested elsewhere
    ResetProgram();
    ClearScreen();
    SetCommandTail(input);
    bool ended = false;
    try {
      ReadOptions();
    } catch (const platform::ProgramExit&) {
      ended = true;
    }
    Check(ended == platform::FrontEndFace(machine).ScreenContains("パラメータが無効です。"));
    Check(displayMode >= 0 && displayMode <= 2);
    bool known = quizPath.empty();
    for (const std::string& token : raw) {
      std::string upper = token;
      for (size_t i = 0; i < upper.size(); ++i) {
        auto b = static_cast<uint8_t>(upper[i]);
        if (platform::IsLeadByte(b) && i + 1 < upper.size()) ++i;
        else if (b >= 'a' && b <= 'z') upper[i] = static_cast<char>(b - 'a' + 'A');
      }
      if (upper == quizPath) known = true;
    }
    Check(known);
  }

  std::vector<std::string> arguments(1);
  for (char c : input) {
    if (c == '\n') {
      arguments.emplace_back();
    } else {
      arguments.back() += c;
    }
  }
  const std::vector<std::string> tokens = Tokens(CommandTailFromArguments(arguments));

  // Without option text and empty arguments every argument is one quoted path, so the
  // first twenty come back one by one.  (Option text may also name existing files, and
  // whether it goes as options depends on the directories there: the fuzzer's own working
  // directory decides, so those inputs are only checked for safety.)
  bool plain = arguments.size() <= static_cast<size_t>(kMaxArguments);
  std::vector<std::string> expected;
  for (const std::string& a : arguments) {
    std::string cp932;
    for (char c : platform::Cp932CanHold(a) ? platform::Utf8ToCp932(a) : a)
      if (c != '\0') cp932 += c;
    if (cp932.empty() || MayBeOptionText(a)) plain = false;
    expected.push_back(cp932);
  }
  if (plain) {
    for (size_t i = 0; i < arguments.size(); ++i) Check(tokens[i] == expected[i]);
  }
  ResetProgram();
  return 0;
}
