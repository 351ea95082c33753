// The signals that end a front end, noted for the host.
#include "frontend/common/ending_signal.h"

#include <signal.h>
#include <unistd.h>

namespace common {

namespace {

constexpr int kEnding[] = {SIGINT, SIGTERM, SIGHUP};
volatile sig_atomic_t noted = 0;
struct sigaction previous[3];
bool caught = false;

void Note(int sig) { noted = sig; }

}  // namespace

void CatchEndingSignals() {
  if (caught) return;
  noted = 0;
  for (int i = 0; i < 3; ++i) {
    sigaction(kEnding[i], nullptr, &previous[i]);
    if (previous[i].sa_handler == SIG_IGN) continue;  // nohup and the like: stays ignored
    struct sigaction sa {};
    sa.sa_handler = Note;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESETHAND;  // no SA_RESTART: a wait in poll() wakes up
    sigaction(kEnding[i], &sa, nullptr);
  }
  caught = true;
}

void ReleaseEndingSignals() {
  if (!caught) return;
  for (int i = 0; i < 3; ++i) sigaction(kEnding[i], &previous[i], nullptr);
  caught = false;
}

int EndingSignal() { return noted; }

void EndBySignal(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
  _exit(128 + sig);
}

}  // namespace common
