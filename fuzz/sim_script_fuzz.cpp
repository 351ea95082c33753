// Fuzz target: any bytes as a korva-sim script.
//
// A script the reader refuses has an error of the form "LINE:COLUMN: message" inside the
// script.  A script it accepts holds only steps the runner can carry out (keys of one or two
// bytes, finite times, waits and counts of 0 or more, positions inside the script), and
// writing its steps out again in the script language reads back as the same steps.
//
// Seed corpus (fuzz/corpus/sim_script/): the scenario scripts and the examples of
// docs/korva-sim.md.
// Run: sim_script_fuzz -max_len=4096 fuzz/corpus/sim_script
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frontend/headless/script.h"
#include "fuzz_support.h"

namespace {

using headless::Step;

std::string Number(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17g", value);
  return buffer;
}

std::string Quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The steps in the script language, one a line.
void Write(const std::vector<Step>& steps, std::string& out) {
  for (const Step& s : steps) {
    switch (s.kind) {
      case Step::Kind::kKey:
        out += "KEY " + std::to_string(static_cast<uint8_t>(s.text[0]));
        if (s.text.size() == 2) out += "," + std::to_string(static_cast<uint8_t>(s.text[1]));
        break;
      case Step::Kind::kWait: out += "WAIT " + Number(s.seconds); break;
      case Step::Kind::kUntil: out += "UNTIL " + Quoted(s.text) + " " + Number(s.seconds); break;
      case Step::Kind::kMouse: out += "MOUSE " + std::to_string(s.amount); break;
      case Step::Kind::kPress: out += "PRESS"; break;
      case Step::Kind::kRelease: out += "RELEASE"; break;
      case Step::Kind::kClick: out += "CLICK"; break;
      case Step::Kind::kScreen: out += "SCREEN"; break;
      case Step::Kind::kShot: out += "SHOT " + Quoted(s.text); break;
      case Step::Kind::kWhenOff: out += "WHEN " + Quoted(s.text) + " OFF"; break;
      case Step::Kind::kWhen:
        out += "WHEN " + Quoted(s.text) + "\n";
        Write(s.body, out);
        out += "END";
        break;
      case Step::Kind::kRepeat:
        out += "REPEAT " + std::to_string(s.amount) + "\n";
        Write(s.body, out);
        out += "END";
        break;
      case Step::Kind::kRight: out += "RIGHT " + Number(s.seconds); break;
      case Step::Kind::kWrong: out += "WRONG " + Number(s.seconds); break;
    }
    out += "\n";
  }
}

void CheckSteps(const std::vector<Step>& steps, int lines) {
  for (const Step& s : steps) {
    Require(s.line >= 1 && s.line <= lines && s.column >= 1, "a step's position lies in the script");
    // (An UNTIL limit or a RIGHT delay below 0 only means "at once".)
    Require(std::isfinite(s.seconds), "times are finite");
    Require(s.seconds >= 0 || s.kind != Step::Kind::kWait, "a WAIT is 0 or more");
    Require(s.amount >= 0 || s.kind == Step::Kind::kMouse, "counts are 0 or more");
    bool nests = s.kind == Step::Kind::kWhen || s.kind == Step::Kind::kRepeat;
    Require(nests || s.body.empty(), "only WHEN and REPEAT hold steps");
    if (s.kind == Step::Kind::kKey) Require(s.text.size() == 1 || s.text.size() == 2, "a key is one or two bytes");
    CheckSteps(s.body, lines);
  }
}

bool Same(const std::vector<Step>& a, const std::vector<Step>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].text != b[i].text || a[i].seconds != b[i].seconds ||
        a[i].amount != b[i].amount || !Same(a[i].body, b[i].body))
      return false;
  }
  return true;
}

// "LINE:COLUMN: message" with LINE inside the script.
bool WellFormedError(const std::string& error, int lines) {
  char* end = nullptr;
  long line = std::strtol(error.c_str(), &end, 10);
  if (end == error.c_str() || *end != ':' || line < 1 || line > lines) return false;
  const char* rest = end + 1;
  long column = std::strtol(rest, &end, 10);
  return end != rest && column >= 1 && end[0] == ':' && end[1] == ' ' && end[2] != '\0';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  int lines = 1;
  for (char c : script) lines += c == '\n';

  std::vector<Step> steps;
  std::string error;
  if (!headless::ParseScript(script, steps, error)) {
    Require(WellFormedError(error, lines), "a refusal names line and column");
    return 0;
  }
  CheckSteps(steps, lines);

  std::string written;
  Write(steps, written);
  std::vector<Step> again;
  std::string againError;
  if (!headless::ParseScript(written, again, againError)) {
    std::fprintf(stderr, "%s\n--- written as\n%s", againError.c_str(), written.c_str());
    Require(false, "the steps written out read again");
  }
  Require(Same(steps, again), "the steps written out read back the same");
  return 0;
}
