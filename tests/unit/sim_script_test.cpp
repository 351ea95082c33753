// korva-sim scripts: the reader and the runner on the headless host.
#include <gtest/gtest.h>

#include "foundation/console.h"
#include "frontend/headless/headless_host.h"
#include "frontend/headless/script.h"
#include "platform/cp932.h"

namespace {

std::vector<headless::Step> Parse(const std::string& source) {
  std::vector<headless::Step> steps;
  std::string error;
  EXPECT_TRUE(headless::ParseScript(source, steps, error)) << error;
  return steps;
}

std::string ParseError(const std::string& source) {
  std::vector<headless::Step> steps;
  std::string error;
  EXPECT_FALSE(headless::ParseScript(source, steps, error)) << source;
  return error;
}

// Runs a small program that echoes every key it reads, with its read time, on the headless
// host under the script; returns the log of keys.
struct ScriptRun {
  std::vector<std::pair<double, std::string>> keys;
  int status = -1;
  double end = 0;
};

ScriptRun RunScript(const std::string& source, const std::function<void()>& before = {}) {
  headless::HeadlessHost host(platform::WallClock{}, false);
  host.idleLimit = 5;
  platform::Machine machine(host);
  platform::SetMachine(&machine);
  headless::ScriptRunner runner(Parse(source));
  runner.screenOut = nullptr;
  host.SetRunner(&runner);
  ScriptRun run;
  try {
    if (before) before();
    WaitSeconds(0);
    while (true) {
      std::string key = ReadKey();
      if (!key.empty()) run.keys.emplace_back(host.Now(), key);
      if (host.Now() > 1.0 && host.Now() < 1.05) PutText("READY");
      WaitSeconds(0.02f);
    }
  } catch (const headless::Stop& s) {
    run.status = s.status;
  }
  run.end = host.Now();
  platform::SetMachine(nullptr);
  return run;
}

}  // namespace

TEST(SimScript, ReadsEveryStepKind) {
  auto steps = Parse(
      "# a comment\n"
      "ENTER ESC BS SPACE UP DOWN \"aあ\" KEY 0,72 KEY 0x41\n"
      "WAIT 1.5 UNTIL \"x\" UNTIL \"y\" 3 MOUSE -16 PRESS RELEASE CLICK SCREEN SHOT a.png\n"
      "WHEN \"キー\" SPACE END WHEN \"キー\" OFF REPEAT 2 ENTER END RIGHT WRONG 2.5\n");
  using K = headless::Step::Kind;
  std::vector<K> kinds;
  for (const auto& s : steps) kinds.push_back(s.kind);
  EXPECT_EQ(kinds, (std::vector<K>{K::kKey, K::kKey, K::kKey, K::kKey, K::kKey, K::kKey, K::kKey,
                                   K::kKey, K::kKey, K::kKey, K::kWait, K::kUntil, K::kUntil,
                                   K::kMouse, K::kPress, K::kRelease, K::kClick, K::kScreen,
                                   K::kShot, K::kWhen, K::kWhenOff, K::kRepeat, K::kRight,
                                   K::kWrong}));
  EXPECT_EQ(steps[4].text, std::string("\0H", 2));
  EXPECT_EQ(steps[7].text, "あ"_sj);
  EXPECT_EQ(steps[8].text, std::string("\0H", 2));
  EXPECT_EQ(steps[9].text, "A");
  EXPECT_EQ(steps[10].seconds, 1.5);
  EXPECT_EQ(steps[11].seconds, 120);  // the default limit
  EXPECT_EQ(steps[12].seconds, 3);
  EXPECT_EQ(steps[13].amount, -16);
  EXPECT_EQ(steps[21].amount, 2);
  EXPECT_EQ(steps[21].body.size(), 1u);
  EXPECT_EQ(steps[22].seconds, 0);
  EXPECT_EQ(steps[23].seconds, 2.5);
}

TEST(SimScript, FaultsNameTheirLineAndColumn) {
  EXPECT_EQ(ParseError("ENTER\n  FOO"), "2:3: unknown word \"FOO\"");
  EXPECT_EQ(ParseError("WAIT x"), "1:6: a number is expected");
  EXPECT_EQ(ParseError("UNTIL ENTER"), "1:7: a quoted text is expected");
  EXPECT_EQ(ParseError("\"abc"), "1:1: unterminated text");
  EXPECT_EQ(ParseError("REPEAT 2 ENTER"), "1:10: missing END");
  EXPECT_EQ(ParseError("END"), "1:1: END without WHEN or REPEAT");
  EXPECT_EQ(ParseError("KEY 300"), "1:5: a byte value 0-255 is expected");
  EXPECT_EQ(ParseError("\"😀\""), "1:1: the character \"😀\" has no CP932 form");
}

TEST(SimScript, KeysWaitsAndRules) {
  // Keys are typed when the script reaches them and one at a time; after UNTIL, 0.1 s later.
  ScriptRun run = RunScript("\"a\" WAIT 0.5 \"b\" UNTIL \"READY\" \"c\" REPEAT 2 \"d\" END");
  ASSERT_EQ(run.keys.size(), 5u);
  EXPECT_NEAR(run.keys[0].first, 0.02, 0.021);
  EXPECT_NEAR(run.keys[1].first, 0.52, 0.03);
  EXPECT_EQ(run.keys[2].second, "c");
  EXPECT_NEAR(run.keys[2].first, 1.12, 0.03);
  EXPECT_EQ(run.keys[4].second, "d");
  EXPECT_EQ(run.status, 3);  // the idle limit after the script ran out
  EXPECT_NEAR(run.end, run.keys[4].first + 5, 0.05);

  // A standing rule fires when its text newly appears.
  run = RunScript("WHEN \"READY\" \"w\" END WAIT 3");
  ASSERT_EQ(run.keys.size(), 1u);
  EXPECT_EQ(run.keys[0].second, "w");

  // An UNTIL that is never met stops with status 4 at its limit.
  run = RunScript("UNTIL \"never\" 2");
  EXPECT_EQ(run.status, 4);
  EXPECT_NEAR(run.end, 2.0, 0.03);
}

// An UNTIL beneath a rule's steps looks at the screen as it is once they are done: text that
// came while the rule's WAIT ran counts, though the screen no longer changes after it.
TEST(SimScript, UntilBeneathARuleSeesTextThatCameMeanwhile) {
  for (const char* rule : {"", "WHEN \"START\" WAIT 0.3 END ", "WHEN \"START\" \"r\" WAIT 0.3 END "}) {
    SCOPED_TRACE(rule);
    headless::HeadlessHost host(platform::WallClock{}, false);
    host.idleLimit = 1;
    platform::Machine machine(host);
    platform::SetMachine(&machine);
    headless::ScriptRunner runner(Parse(std::string(rule) + "UNTIL \"READY\" 5 \"x\""));
    runner.screenOut = nullptr;
    host.SetRunner(&runner);
    std::vector<std::pair<double, std::string>> keys;
    int status = -1;
    try {
      bool start = false, ready = false;
      while (true) {
        std::string key = ReadKey();
        if (!key.empty()) keys.emplace_back(host.Now(), key);
        if (!start && host.Now() >= 0.9) start = (PutText("START "), true);
        if (!ready && host.Now() >= 1.0) ready = (PutText("READY"), true);
        WaitSeconds(0.02f);
      }
    } catch (const headless::Stop& s) {
      status = s.status;
    }
    platform::SetMachine(nullptr);
    EXPECT_EQ(status, 3);  // the idle limit, after the script was used up
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back().second, "x");
    EXPECT_LT(keys.back().first, 1.5);  // as soon as the rule's steps are done, not at the limit
  }
}

// A script may hold at most ScriptRunner::kMaxRules rules at once: one more stops the run
// with status 2 at once, where rules added without bound would take all the memory there is.
TEST(SimScript, RulesPastTheLimitStopTheRun) {
  EXPECT_EQ(RunScript("REPEAT 1000 WHEN \"zz\" END END WAIT 1").status, 3);
  ScriptRun run = RunScript("REPEAT 2000000000 WHEN \"zz\" END END");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.end, 0);
}
