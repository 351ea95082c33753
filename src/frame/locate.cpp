// Finding the quiz data file: the working path followed through directories, the magic
// tested, the player data file's path built beside it.
#include "frame/locate.h"

#include <algorithm>
#include <cerrno>
#include <optional>

#include "foundation/console.h"
#include "foundation/fatal_error.h"
#include "foundation/globals.h"
#include "frame/options.h"
#include "platform/cp932.h"
#include "platform/host_paths.h"
#include "quiz/quiz_data.h"

namespace {
constexpr char kDefaultFileName[] = "QDATA.KVQ";
constexpr size_t kLongestPath = 4096;
}

std::string FindFile(const std::string& pattern, int16_t& attribute, SearchBuffer& buffer,
                     int16_t& count) {
  bool found = count == 0 ? platform::FindFirst(pattern, 0xFF, buffer) : platform::FindNext(buffer);
  if (!found) {
    count = 0;
    attribute = 0;
    return {};
  }
  std::string name;
  for (size_t i = platform::kTransferName; i < buffer.size() && buffer[i] != 0; ++i) {
    name += static_cast<char>(buffer[i]);
  }
  count += 1;
  attribute = buffer[platform::kTransferAttribute];
  return name;
}

void LocateQuizFile() {
  // Looked up as typed: of two names that differ only in letter case, the one spelled as the
  // user wrote it is opened.
  std::string workingPath = quizPath.empty() ? std::string(kDefaultFileName) : QuizPathAsTyped();
  if (platform::DosDirectoryPart(workingPath).size() == workingPath.size()) {
    workingPath += kDefaultFileName;
  }

  // A directory is followed into, also one named like the default file.  A loop of links
  // (a QDATA.KVQ that leads back to its own directory) ends at the host's path length limit,
  // and then nothing is found.
  std::string name;
  while (workingPath.size() <= kLongestPath) {
    int16_t count = 0;
    int16_t attribute = 0;
    SearchBuffer buffer{};
    name = FindFile(workingPath, attribute, buffer, count);
    if ((attribute & platform::kAttributeDirectory) == 0) break;
    workingPath += "\\";
    workingPath += kDefaultFileName;
  }
  // Nothing given and nothing here: the quiz installed with the game.
  if (name.empty() && quizPath.empty()) {
    if (std::optional<std::string> installed = platform::InstalledDataFile(kDefaultFileName)) {
      workingPath = *installed;
      name = kDefaultFileName;
    }
  }
  if (name.empty()) FatalError(1);
  if (!OpenQuizFile(workingPath)) {
    int error = QuizFileOpenError();
    if (error == ENOENT || error == EISDIR || error == EINVAL) FatalError(1);
    // The file is there but the system refuses it (no read permission): said as for the
    // player data file, so that the user looks at the file, not at the path.
    PutLine("クイズデータファイルが読めません。"_sj);
    Beep();
    EndProgram();
  }

  std::string directory = platform::DosDirectoryPart(workingPath);

  std::array<uint8_t, 256> bytes;
  ReadQuizRecord(1, bytes);
  GenreRecord header;
  DecodeGenreRecord(bytes.data(), header);
  if (!std::equal(header.fileMagic.begin(), header.fileMagic.end(), kFileMagic)) FatalError(3);
  // The name comes from the data file: it must name a file beside the quiz file.
  if (!PlayerFileNameIsSafe(header.playerFileName)) FatalError(3);

  std::string playerFileName = PlayerFileNameText(header.playerFileName);
  playerFilePath = directory + playerFileName;
  // An installed quiz lies where players may not write: a player file not there yet goes to
  // the user's data directory instead.  One that is there is used where it is.
  if (!platform::ResolveDosPath(playerFilePath)) {
    std::optional<std::string> quizDirectory = platform::ResolveDosPath(directory.empty() ? "." : directory);
    if (quizDirectory && !platform::HostDirectoryWritable(*quizDirectory)) {
      if (std::optional<std::string> own = platform::UserDataDirectory())
        playerFilePath = *own + "/" + playerFileName;
    }
  }
}
