// korva-sim scripts: input as data, replayed against the headless machine.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace headless {

struct Step {
  enum class Kind {
    kKey, kWait, kUntil, kMouse, kPress, kRelease, kClick, kScreen, kShot,
    kWhen, kWhenOff, kRepeat, kRight, kWrong
  };
  Kind kind = Kind::kKey;
  std::string text;          // key bytes (CP932), UNTIL/WHEN text (UTF-8), SHOT file
  double seconds = 0;        // WAIT, UNTIL limit, RIGHT/WRONG delay
  int amount = 0;            // MOUSE dy, REPEAT count
  std::vector<Step> body;    // WHEN and REPEAT
  int line = 0, column = 0;
};

// Parses a script.  On a fault returns false with `error` as "LINE:COLUMN: message".
bool ParseScript(const std::string& source, std::vector<Step>& steps, std::string& error);

}  // namespace headless
