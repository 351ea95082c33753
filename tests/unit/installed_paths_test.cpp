// Where an installed game finds its quiz and keeps its players: the installed quiz when
// nothing is given or here, the user's data directory when the quiz's directory is read-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/globals.h"
#include "frame/locate.h"
#include "platform/host_paths.h"
#include "players/player_file.h"
#include "players_fixture.h"
#include "quiz/quiz_data.h"
#include "quiz_test_files.h"
#include "test_machine.h"

namespace {

namespace fs = std::filesystem;

// No test of this program may find a quiz installed on the machine that runs it.
class NoInstalledQuiz : public ::testing::Environment {
 public:
  void SetUp() override {
    platform::SetBuiltInDataDirectory("");
    setenv("XDG_DATA_DIRS", "/nonexistent-korva-test", 1);
  }
};
const auto* const kNoInstalledQuiz = ::testing::AddGlobalTestEnvironment(new NoInstalledQuiz);

// Sets environment variables (nullptr: unset) and the built-in data directory for a test,
// and puts them back after it.
class Surroundings {
 public:
  Surroundings(std::vector<std::pair<const char*, const char*>> variables, const std::string& builtIn)
      : builtIn_(platform::BuiltInDataDirectory()) {
    for (const auto& [name, value] : variables) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
    platform::SetBuiltInDataDirectory(builtIn);
  }
  ~Surroundings() {
    for (const auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    platform::SetBuiltInDataDirectory(builtIn_);
  }

 private:
  std::string builtIn_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

std::string QuizNamed(const std::string& label, const std::string& playerFileName = "KORVAPLY.DAT") {
  std::array<HandGenre, 8> genres;
  genres[0] = {label, 1, 8};
  return GenreRecords(genres, playerFileName, "KORVAQDT") +
         QuestionRecordBytes({"問題", {"一", "二", "三", "四", "五"}});
}

std::string OpenedLabel() {
  LoadGenreTable();
  return TextOf(genreTable[1].genreName.data(), 16);
}

TEST(InstalledGame, FoundWhenNothingIsGivenAndNothingIsHere) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // host path below the work directory, label
    std::string builtIn;                                     // below the work directory; "" for none
    std::string dataDirs;  // ":"-separated; "@" stands for the work directory
    std::string quizPath;
    std::string label;  // "" when FatalError 1 is expected
  } cases[] = {
      {"the built-in directory first",
       {{"built/QDATA.KVQ", "built"}, {"xdg/korva/QDATA.KVQ", "xdg"}},
       "built",
       "@/xdg",
       "",
       "built"},
      {"then each absolute entry of XDG_DATA_DIRS",
       {{"b/korva/QDATA.KVQ", "b"}, {"c/korva/QDATA.KVQ", "c"}, {"rel/korva/QDATA.KVQ", "relative"}},
       "missing",
       "rel:@/a:@/b:@/c",
       "",
       "b"},
      {"a directory there is no quiz",
       {{"a/korva/QDATA.KVQ/x", "x"}, {"b/korva/QDATA.KVQ", "b"}},
       "",
       "@/a:@/b",
       "",
       "b"},
      {"the working directory's file wins",
       {{"QDATA.KVQ", "here"}, {"built/QDATA.KVQ", "built"}},
       "built",
       "",
       "",
       "here"},
      {"a path given is not replaced", {{"built/QDATA.KVQ", "built"}}, "built", "", "MISSING.KVQ", ""},
      {"nothing installed anywhere", {}, "missing", "@/none", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDirectory dir;
    for (const auto& [path, label] : c.files) dir.Write(path, QuizNamed(label));
    std::string dataDirs = c.dataDirs;
    for (size_t at; (at = dataDirs.find('@')) != std::string::npos;)
      dataDirs.replace(at, 1, dir.path().string());
    Surroundings env({{"XDG_DATA_DIRS", dataDirs.empty() ? "/nonexistent-korva-test" : dataDirs.c_str()}},
                     c.builtIn.empty() ? "" : (dir.path() / c.builtIn).string());
    TestMachine tm;
    quizPath = c.quizPath;
    if (c.label.empty()) {
      EXPECT_EQ(tm.Run([] { LocateQuizFile(); }), 0);
      EXPECT_EQ(tm.Row(1), "データが見つかりません。");
    } else {
      ASSERT_EQ(tm.Run([] { LocateQuizFile(); }), -1) << tm.Screen();
      EXPECT_EQ(OpenedLabel(), c.label);
    }
  }
}

// The player data file of a quiz in a directory the player may not write.  Run as nobody
// when the tests run as root, who could write anywhere.
TEST(InstalledGame, PlayerFileGoesToTheUserDataDirectoryWhenTheQuizDirectoryIsReadOnly) {
  struct Case {
    const char* name;
    bool readOnly;
    std::vector<std::string> existing;  // files already there, below the work directory
    bool dataHomeSet;                   // XDG_DATA_HOME, else HOME/.local/share
    std::string storedName;
    std::string expected;  // playerFilePath below the work directory
  } cases[] = {
      {"a writable directory keeps it beside the quiz", false, {}, true, "KORVAPLY.DAT", "quiz/KORVAPLY.DAT"},
      {"a read-only directory: the user's data directory",
       true,
       {},
       true,
       "KORVAPLY.DAT",
       "data/korva/KORVAPLY.DAT"},
      {"without XDG_DATA_HOME: ~/.local/share/korva",
       true,
       {},
       false,
       "KORVAPLY.DAT",
       "home/.local/share/korva/KORVAPLY.DAT"},
      {"another quiz, another file", true, {}, true, "OTHER.PLY", "data/korva/OTHER.PLY"},
      {"a file beside the quiz is used there",
       true,
       {"quiz/korvaply.dat"},
       true,
       "KORVAPLY.DAT",
       "quiz/KORVAPLY.DAT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDirectory dir;
    chmod(dir.path().c_str(), 0755);
    dir.Write("quiz/QDATA.KVQ", QuizNamed("installed", c.storedName));
    for (const std::string& file : c.existing) dir.Write(file, players_test::EmptyFileBytes());
    dir.MakeDirectory("home");
    dir.MakeDirectory("data");
    chmod((dir.path() / "home").c_str(), 0777);
    chmod((dir.path() / "data").c_str(), 0777);
    chmod((dir.path() / "quiz").c_str(), c.readOnly ? 0555 : 0777);
    std::string home = (dir.path() / "home").string(), data = (dir.path() / "data").string();
    Surroundings env({{"HOME", home.c_str()}, {"XDG_DATA_HOME", c.dataHomeSet ? data.c_str() : nullptr}}, "");
    std::string report = players_test::AsUnprivileged([&] {
      TestMachine tm;
      quizPath = (dir.path() / "quiz").string();
      if (tm.Run([] { LocateQuizFile(); }) != -1) return "ended: " + tm.Screen();
      std::string r = playerFilePath;
      struct stat st;
      if (playerFilePath.find('\\') == std::string::npos &&
          stat(fs::path(playerFilePath).parent_path().c_str(), &st) == 0)
        r += " mode " + std::to_string(st.st_mode & 0777);
      return r;
    });
    chmod((dir.path() / "quiz").c_str(), 0755);
    // Beside the quiz the path is the DOS form, the stored name after the quiz's directory;
    // a directory made for the player file has mode 0700 (448).
    std::string expected = c.expected.rfind("quiz/", 0) == 0
                               ? (dir.path() / "quiz").string() + "\\" + c.storedName
                               : (dir.path() / c.expected).string() + " mode 448";
    EXPECT_EQ(report, expected);
  }
}

// The whole way: the file is created, after asking, in the user's data directory, with its
// lock beside it, and a second start finds it there without asking.
TEST(InstalledGame, PlayerFileCreatedAndFoundAgainInTheUserDataDirectory) {
  TempWorkDirectory dir;
  chmod(dir.path().c_str(), 0755);
  dir.Write("share/korva/QDATA.KVQ", QuizNamed("installed"));
  dir.MakeDirectory("home");
  dir.MakeDirectory("work");
  chmod((dir.path() / "home").c_str(), 0777);
  chmod((dir.path() / "work").c_str(), 0777);
  chmod((dir.path() / "share/korva").c_str(), 0555);
  std::string home = (dir.path() / "home").string();
  Surroundings env({{"HOME", home.c_str()}, {"XDG_DATA_HOME", nullptr}},
                   (dir.path() / "share/korva").string());
  std::string report = players_test::AsUnprivileged([&] {
    fs::current_path(dir.path() / "work");
    std::string r;
    for (int run = 1; run <= 2; ++run) {
      ResetPlayerFile();
      TestMachine tm;
      tm.TypeAt(0.5, "y");
      tm.TypeAt(0.6, "\r");
      quizPath.clear();
      int code = tm.Run([] {
        LocateQuizFile();
        LoadPlayers(playerTable);
      });
      r += std::to_string(code) +
           (tm.Screen().find("新しく作成しますか") != std::string::npos ? " asked\n" : " found\n");
    }
    return r;
  });
  chmod((dir.path() / "share/korva").c_str(), 0755);
  EXPECT_EQ(report, "-1 asked\n-1 found\n");
  EXPECT_EQ(fs::file_size(dir.path() / "home/.local/share/korva/KORVAPLY.DAT"), 5120u);
  EXPECT_TRUE(fs::exists(dir.path() / "home/.local/share/korva/KORVAPLY.DAT.LCK"));
  EXPECT_EQ(std::vector<fs::path>(fs::directory_iterator(dir.path() / "share/korva"), {}),
            std::vector<fs::path>{dir.path() / "share/korva/QDATA.KVQ"});
  EXPECT_TRUE(fs::is_empty(dir.path() / "work"));
}

// A user data directory that another user owns, that group or others may write, or that is
// a link to another user's directory is not used for the player file: the player is told so,
// with the directory, and the file is looked for beside the quiz (where it cannot be made).
TEST(InstalledGame, AUserDataDirectoryOthersCouldTouchIsRefused) {
  const bool root = geteuid() == 0;  // only root can hand a directory to another user
  struct Case {
    const char* name;
    bool needsRoot;
    std::string message;
  } cases[] = {
      {"writable by others", false, "ユーザーデータのディレクトリに他のユーザーも書き込めるので使いません。"},
      {"writable by the group", false, "ユーザーデータのディレクトリに他のユーザーも書き込めるので使いません。"},
      {"owned by another user", true, "ユーザーデータのディレクトリが他のユーザーのものなので使いません。"},
      {"a link to another user's directory", true, "ユーザーデータのディレクトリが他のユーザーのものなので使いません。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsRoot && !root) continue;
    TempWorkDirectory dir;
    chmod(dir.path().c_str(), 0755);
    dir.Write("share/korva/QDATA.KVQ", QuizNamed("installed"));
    chmod((dir.path() / "share/korva").c_str(), 0555);
    const fs::path data = dir.path() / "data", own = data / "korva";
    dir.MakeDirectory("data");
    dir.MakeDirectory("other");
    const std::string name = c.name;
    if (name.starts_with("a link")) {
      fs::create_symlink(dir.path() / "other", own);
    } else {
      fs::create_directory(own);
      chmod(own.c_str(), name == "writable by others" ? 0703 : name == "writable by the group" ? 0730 : 0700);
      if (root && !c.needsRoot) {
        ASSERT_EQ(chown(own.c_str(), 65534, 65534), 0);
      }
    }
    Surroundings env({{"XDG_DATA_HOME", data.c_str()}}, (dir.path() / "share/korva").string());
    std::string report = players_test::AsUnprivileged([&] {
      ResetPlayerFile();
      TestMachine tm;
      tm.host.limit = 2;  // the question waits for its answer
      quizPath.clear();
      int code = tm.Run([] {
        LocateQuizFile();
        LoadPlayers(playerTable);
      });
      return std::to_string(code) + "\n" + tm.Row(1) + "\n" + tm.Row(2) + "\n" + tm.Row(3);
    });
    chmod((dir.path() / "share/korva").c_str(), 0755);
    EXPECT_EQ(report, "-2\n" + c.message + "\n" + own.string() + "\nプレーヤーデータファイルがありません。");
  }
}

}  // namespace

namespace {

// Where screenshots go, and the user's data directory they fall back to.
TEST(InstalledGame, PicturesDirectoryOrder) {
  struct Case {
    const char* name;
    const char* picturesVariable;       // XDG_PICTURES_DIR; "@" stands for the work directory
    const char* userDirsLine;           // the line in config/user-dirs.dirs, or nullptr
    std::vector<std::string> existing;  // directories below the work directory
    const char* dataHome;               // XDG_DATA_HOME
    std::string expected;               // below the work directory; "" for none
  } cases[] = {
      {"the environment first",
       "@/shots",
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"",
       {"shots", "home/Bilder"},
       nullptr,
       "shots"},
      {"then user-dirs.dirs, $HOME expanded",
       nullptr,
       "XDG_PICTURES_DIR=\"$HOME/Bilder\"",
       {"home/Bilder", "home/Pictures"},
       nullptr,
       "home/Bilder"},
      {"an absolute path in user-dirs.dirs",
       nullptr,
       "XDG_PICTURES_DIR=\"@/elsewhere\"",
       {"elsewhere"},
       nullptr,
       "elsewhere"},
      {"a relative variable and a missing directory are passed over",
       "shots",
       "XDG_PICTURES_DIR=\"$HOME/Gone\"",
       {"shots", "home/Pictures"},
       nullptr,
       "home/Pictures"},
      {"then the user's data directory, made", nullptr, nullptr, {}, nullptr, "home/.local/share/korva"},
      {"a relative XDG_DATA_HOME is passed over", nullptr, nullptr, {}, "data", "home/.local/share/korva"},
      {"an absolute XDG_DATA_HOME", nullptr, nullptr, {"data"}, "@/data", "data/korva"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempWorkDirectory dir;
    const std::string root = dir.path().string();
    auto expand = [&](const char* text) {
      std::string s = text ? text : "";
      for (size_t at; (at = s.find('@')) != std::string::npos;) s.replace(at, 1, root);
      return s;
    };
    dir.MakeDirectory("home");
    for (const std::string& d : c.existing) dir.MakeDirectory(d);
    if (c.userDirsLine)
      dir.Write("config/user-dirs.dirs", "# written by a test\n" + expand(c.userDirsLine) + "\n");
    std::string home = root + "/home", config = root + "/config";
    std::string pictures = expand(c.picturesVariable), dataHome = expand(c.dataHome);
    Surroundings env({{"HOME", home.c_str()},
                      {"XDG_CONFIG_HOME", config.c_str()},
                      {"XDG_PICTURES_DIR", c.picturesVariable ? pictures.c_str() : nullptr},
                      {"XDG_DATA_HOME", c.dataHome ? dataHome.c_str() : nullptr}},
                     "");
    EXPECT_EQ(platform::PicturesDirectory().value_or(""), root + "/" + c.expected);
  }
}

}  // namespace
