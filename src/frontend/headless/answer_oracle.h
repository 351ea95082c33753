// The answers korva-sim's RIGHT and WRONG give: found from the screen and the quiz data file
// the program has open.
#pragma once

#include <string>
#include <vector>

#include "platform/frontend_face.h"

namespace headless {

// When a question's choices are shown and its countdown runs: the keys that move the cursor
// to a choice that is (right) or is not (wrong) the correct answer and press Enter.
// Empty while no question waits for an answer.
std::vector<std::string> AnswerKeys(const platform::FrontEndFace& machine, bool right);

}  // namespace headless
