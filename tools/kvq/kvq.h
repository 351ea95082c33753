// kvq: writes, checks and reads back quiz data files (docs/quiz-format.md).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "quiz/quiz_source.h"

namespace kvq {

// The command line: returns the exit status (0 done, 1 errors, 2 usage error, 3 warnings only).
int KvqMain(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);

}  // namespace kvq
