// The signals that end a front end (SIGINT, SIGTERM, SIGHUP), taken as a request to end.
//
// Catch installs handlers that only note the signal (a signal its starter ignored stays
// ignored); the host sees it at its next service step and ends the program, the front end
// cleans up and then ends by the same signal, so its parent sees status 128 + the signal's
// number.  A second signal of the same kind, before the first was handled, ends the process
// at once by the default action.
#pragma once

namespace common {

void CatchEndingSignals();
// Puts the previous handlers back.
void ReleaseEndingSignals();
// The signal noted, or 0.
int EndingSignal();
// Ends the process by `signal` with its default action (status 128 + signal).
[[noreturn]] void EndBySignal(int signal);

}  // namespace common
