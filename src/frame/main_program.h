// The program's entry: what a front end calls to run it, and the restart of its state.
#pragma once

#include <string>
#include <vector>

// Runs the program with the command tail the system hands over (see CommandTailFromArguments).
// Returns only by throwing platform::ProgramExit.
[[noreturn]] void KorvaMain(const std::string& commandTail);

// Builds the command tail from arguments the shell already split (the host's bytes, UTF-8),
// converted to CP932 (an argument CP932 cannot hold keeps the host's bytes), joined with one
// blank:
//   - an argument naming an existing file or directory goes as one quoted path;
//   - otherwise option text goes as it stands: a switch character first, then only letters,
//     digits, switch characters, the separators "," ";" blank and tab, and "?" ("/S0/DD",
//     "-m", "/?", "/S0,/DD"), unless an existing directory stands before its last "/"
//     (then it is a missing file there: "/home/quiz/MYQUIZ");
//   - anything else goes as one quoted path.
// In a quoted path a quote character or "'" is written literally with "'"; an empty
// argument becomes two quote characters, which ends the option list.
std::string CommandTailFromArguments(const std::vector<std::string>& arguments);

// Loads the stage table from the program's data, count first.
void LoadStageTable();

// Restarts every subsystem's state (tests running the program again in-process).
void ResetProgram();
