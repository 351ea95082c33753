// korva-sim's limits: the idle limit and --max-time always end a run, at the moment they
// name, and a run in which nothing can move on ends with status 5 instead of spinning.
#include <gtest/gtest.h>

#include <string>

#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "game_fixture.h"

namespace game_test {
namespace {

struct SimRun {
  int status = -1;  // the Stop's status; -1 when the program ended by itself
  double end = 0;
};

SimRun RunProgram(const std::string& dir, const std::string& source, double idleLimit,
                  double maxTime = 36000) {
  std::vector<headless::Step> steps;
  std::string error;
  EXPECT_TRUE(headless::ParseScript(source, steps, error)) << error;
  ResetProgram();
  headless::HeadlessHost host(platform::WallClock{}, false);
  host.idleLimit = idleLimit;
  host.maxTime = maxTime;
  platform::Machine machine(host);
  platform::SetMachine(&machine);
  platform::FrontEndFace(machine).SetSoundLogging(false);
  headless::ScriptRunner runner(std::move(steps));
  runner.screenOut = nullptr;
  host.SetRunner(&runner);
  SimRun run;
  try {
    KorvaMain(CommandTailFromArguments({dir + "/QDATA.KVQ"}));
  } catch (const platform::ProgramExit&) {
  } catch (const headless::Stop& s) {
    run.status = s.status;
  }
  run.end = host.Now();
  platform::SetMachine(nullptr);
  ResetProgram();
  return run;
}

struct Dir {
  Dir() {
    char pattern[] = "/tmp/korva-simlimits-XXXXXX";
    path = mkdtemp(pattern);
    WriteBytes(path + "/QDATA.KVQ", QuizFileBytes(Counts(17)));
  }
  ~Dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

TEST(SimLimits, IdleLimitEndsEveryRunAtItsMoment) {
  Dir withPlayer;
  WriteBytes(withPlayer.path + "/KORVA.PLD", PlayerFileBytes(PlayerBytes{PlayerName()}));
  Dir withoutPlayers;  // the start-up question waits for the answer to "create it?"
  struct Screen {
    const char* name;
    const std::string& dir;
    std::string script;  // run before the final WAIT; ends where the run then idles
  } screens[] = {
      {"menu", withPlayer.path, ""},
      {"personal data", withPlayer.path,
       "UNTIL \"終了する\" DOWN DOWN ENTER UNTIL \"誰のデータを見ますか？\" ENTER UNTIL \"AnyKey\" "},
      {"start-up question", withoutPlayers.path, "UNTIL \"新しく作成しますか\" "},
  };
  for (const auto& screen : screens) {
    // Where the script ends: a run up to it, stopped there by an idle limit of 0.
    SimRun probe = RunProgram(screen.dir, screen.script, 0);
    ASSERT_EQ(probe.status, 3) << screen.name;
    for (double limit : {1.0, 2.0, 60.0}) {
      for (int tenths = 1; tenths <= 50; ++tenths) {
        const double wait = tenths / 10.0;
        SCOPED_TRACE(std::string(screen.name) + ", WAIT " + std::to_string(wait) + ", limit " +
                     std::to_string(limit));
        SimRun run = RunProgram(screen.dir, screen.script + "WAIT " + std::to_string(wait), limit);
        ASSERT_EQ(run.status, 3);
        EXPECT_NEAR(run.end, probe.end + wait + limit, 1e-6);
      }
    }
  }
}

TEST(SimLimits, MaxTimeIsAHardBound) {
  Dir dir;
  WriteBytes(dir.path + "/KORVA.PLD", PlayerFileBytes(PlayerBytes{PlayerName()}));
  for (double maxTime : {0.3, 2.3, 4.1, 7.77}) {
    // The script still waits for a text that never comes.
    SimRun run = RunProgram(dir.path, "UNTIL \"never\" 100", 60, maxTime);
    EXPECT_EQ(run.status, 3) << maxTime;
    EXPECT_EQ(run.end, maxTime);
  }
}

// A script that spends no virtual time, keys the program reads without waiting, is bounded
// by --max-time all the same: in real seconds.
TEST(SimLimits, MaxTimeBoundsARunThatSpendsNoVirtualTime) {
  std::vector<headless::Step> steps;
  std::string error;
  ASSERT_TRUE(headless::ParseScript("REPEAT 2000000000 \"N\" END", steps, error)) << error;
  headless::HeadlessHost host(platform::WallClock{}, false);
  host.maxTime = 0.5;
  platform::Machine machine(host);
  platform::SetMachine(&machine);
  headless::ScriptRunner runner(std::move(steps));
  host.SetRunner(&runner);
  int status = -1;
  long keys = 0;
  try {
    for (;;)
      if (!ReadKey().empty()) ++keys;
  } catch (const headless::Stop& s) {
    status = s.status;
  }
  platform::SetMachine(nullptr);
  EXPECT_EQ(status, 3);
  EXPECT_EQ(host.Now(), 0);  // virtual time never moved
  EXPECT_GT(keys, 0);
}

TEST(SimLimits, ALoopThatCannotMoveOnEndsWithStatus5) {
  headless::HeadlessHost host(platform::WallClock{}, false);
  host.stallLimit = 1000;
  platform::Machine machine(host);
  platform::SetMachine(&machine);
  headless::ScriptRunner runner({});
  host.SetRunner(&runner);
  SimRun run;
  long calls = 0;
  try {
    WaitSeconds(0);
    WaitSeconds(0.5f);
    // A loop that neither waits nor gets input: virtual time could never move again.
    for (;;) {
      machine.Service();
      ++calls;
      ASSERT_LT(calls, 1000000);
    }
  } catch (const headless::Stop& s) {
    run.status = s.status;
  }
  platform::SetMachine(nullptr);
  EXPECT_EQ(run.status, 5);
  EXPECT_EQ(host.Now(), 0.5);
  EXPECT_LE(calls, 1000);
}

}  // namespace
}  // namespace game_test
