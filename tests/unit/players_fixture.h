// Shared by the player tests: a program on a headless machine with its player data file in a
// fresh temporary directory, and the file's expected bytes built from the layout.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/console.h"
#include "foundation/globals.h"
#include "platform/safe_file.h"
#include "players/player_file.h"
#include "test_machine.h"

namespace players_test {

inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline void PutLe(std::string& s, size_t at, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A 16-byte name field: CP932 bytes, blank-padded.
inline std::string NameField(const std::string& cp932) {
  std::string s = cp932;
  s.resize(16, ' ');
  return s;
}
inline std::string EmptyNameField() { return std::string(1, '\0') + std::string(15, ' '); }

// One 128-byte record slot holding a player record; `behind` fills bytes 98-127.
struct PlayerBytes {
  std::string name = EmptyNameField();
  int16_t games = 0;
  int32_t total = 0, best = 0;
  std::vector<uint32_t> answered = std::vector<uint32_t>(8, 0), correct = std::vector<uint32_t>(8, 0);
  int32_t correctTime = 0, wrongTime = 0;
  char behind = 0;

  std::string Slot() const {
    std::string s(128, behind);
    s.replace(0, 16, name);
    PutLe(s, kPlayerGamesPlayedAt, static_cast<uint16_t>(games), 2);
    PutLe(s, kPlayerTotalScoreAt, static_cast<uint32_t>(total), 4);
    PutLe(s, kPlayerBestScoreAt, static_cast<uint32_t>(best), 4);
    for (int g = 0; g < 8; ++g) PutLe(s, kPlayerAnsweredByGenreAt + 4 * g, answered[g], 4);
    for (int g = 0; g < 8; ++g) PutLe(s, kPlayerCorrectByGenreAt + 4 * g, correct[g], 4);
    PutLe(s, kPlayerCorrectTimeTotalAt, static_cast<uint32_t>(correctTime), 4);
    PutLe(s, kPlayerWrongTimeTotalAt, static_cast<uint32_t>(wrongTime), 4);
    return s;
  }
};

// One 128-byte record slot holding a ranking entry.
struct RankingBytes {
  std::string name = EmptyNameField();
  int32_t score = 0;
  uint32_t rateBits = 0;  // IEEE single
  int16_t stage = 0;
  std::string dateTime = std::string(20, '\0');
  char behind = 0;

  std::string Slot() const {
    std::string s(128, behind);
    s.replace(0, 16, name);
    PutLe(s, 16, static_cast<uint32_t>(score), 4);
    PutLe(s, 20, rateBits, 4);
    PutLe(s, 24, static_cast<uint16_t>(stage), 2);
    s.replace(26, 20, dateTime);
    return s;
  }
};

// The 40 records of a file as the program creates it.
inline std::string EmptyFileBytes() {
  std::string s;
  for (int i = 0; i < 10; ++i) s += PlayerBytes{}.Slot();
  for (int i = 0; i < 30; ++i) s += RankingBytes{}.Slot();
  return s;
}

// Row 17 as ShowMessageLine leaves it with `utf8` on it: centred in columns 25-56.
inline std::string MessageRow(const std::string& utf8) {
  size_t bytes = platform::Utf8ToCp932(utf8).size();
  return std::string(24 + (32 - bytes) / 2, ' ') + utf8;
}

inline std::string Record(const std::string& file, int n) { return file.substr((n - 1) * 128, 128); }

// The program on a headless machine, its player data file in a new temporary directory.
class PlayerFileTest {
 public:
  PlayerFileTest() {
    char pattern[] = "/tmp/korva-players-XXXXXX";
    dir = mkdtemp(pattern);
    chmod(dir.c_str(), 0755);
    dataPath = dir + "/KORVA.PLD";
    // As the quiz data file stores it: a 12-byte name with its trailing blanks.
    playerFilePath = dir + "/KORVA.PLD   ";
    loopRate = 1000000;
  }
  ~PlayerFileTest() {
    platform::SetFileFaultHook(nullptr);
    ResetPlayerFile();
    chmod(dir.c_str(), 0755);
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  // Keys typed one after another from virtual second `start`, 0.1 s apart.
  void TypeKeys(double start, std::initializer_list<std::string> keys) {
    for (const std::string& k : keys) {
      tm.TypeAt(start, k);
      start += 0.1;
    }
  }

  std::string FileBytes() const { return ReadBytes(dataPath); }
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TestMachine tm;
  std::string dir, dataPath;
};

// Runs `body` in a child process; returns what it returned.
inline std::string InChildProcess(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::string result = body();
    ssize_t ignored = write(fds[1], result.data(), result.size());
    (void)ignored;
    _exit(0);
  }
  close(fds[1]);
  std::string result;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fds[0], buffer, sizeof buffer)) > 0) result.append(buffer, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return result;
}

// Runs `body` in a child process as an unprivileged user when the tests run as root (root
// writes into read-only directories), else in this process; returns what it returned.
inline std::string AsUnprivileged(const std::function<std::string()>& body) {
  if (geteuid() != 0) return body();
  return InChildProcess([&] {
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
      return std::string("cannot drop privileges");
    return body();
  });
}

}  // namespace players_test
