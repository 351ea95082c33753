// A quiz source named on the command line, built into a quiz data file before the program
// starts: the game plays a spreadsheet's TSV, CSV or text file as kvq would build it.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace common {

// The quiz path among the program's arguments, as the program will read them: the last
// argument that goes to it as a path, none after an empty argument (which ends the list).
// Empty when there is none.
std::string QuizPathArgument(const std::vector<std::string>& arguments);

// Whether a file of this name and these bytes is a quiz source: the name ends in ".tsv",
// ".csv" or ".txt" (in any letter case) and the bytes do not hold a quiz data file's magic.
bool IsQuizSource(const std::string& name, const std::string& bytes);

// When the quiz path of `arguments` names a quiz source: builds it with kvq's code, writes its
// messages to `err` as kvq prints them, and has the machine's file layer serve the built file
// in the source's place, so that the program opens it there (its player data file named from
// the built header, beside the source).  Returns false when the source has errors: the run
// ends then, before anything is shown.  Any other file (a quiz data file, a file that cannot
// be read) is left to the program.
bool PrepareQuizSource(const std::vector<std::string>& arguments, std::FILE* err);

}  // namespace common
