// Questions about the host's own file system: the command line's, and where an installed
// game keeps its data (the XDG base directories).  The environment is read here only.
#pragma once

#include <optional>
#include <string>

namespace platform {

// True when `hostPath` (the host's bytes, as the shell passed them) names an existing file
// or directory.  Never throws; an unreadable or malformed path counts as missing.
bool HostPathExists(const std::string& hostPath);
// The same for an existing directory (a link to one counts).
bool HostDirectoryExists(const std::string& hostPath);

// The installed copy of a data file: `name` in the data directory compiled into the program
// (KORVA_DATA_DIR, e.g. /usr/share/korva), then in "korva" under each entry of
// $XDG_DATA_DIRS (default /usr/local/share:/usr/share), the first regular file found.
// Relative entries are skipped, as the base directory rules ask.  nullopt when none is.
std::optional<std::string> InstalledDataFile(const std::string& name);
// Replaces the compiled-in data directory (tests; an empty text means none).
void SetBuiltInDataDirectory(const std::string& directory);
std::string BuiltInDataDirectory();

// True when the directory the host path names exists and this user may create files in it
// (a read-only file system counts as not writable).
bool HostDirectoryWritable(const std::string& hostPath);

// The user's data directory of the game, $XDG_DATA_HOME/korva (default
// $HOME/.local/share/korva), made with mode 0700 (missing parents too) when it is not there.
// nullopt when there is no home to put it in, it cannot be made, or it is refused: a
// directory (or a link to one) that another user owns, or that group or others may write,
// would let them read or replace the player's files, so it is not used, as programs that
// keep private files do not use such a directory.  The refusal is kept for
// DataDirectoryRefusal.
std::optional<std::string> UserDataDirectory();

enum class DataDirectoryProblem { kNone, kOwnedByAnother, kWritableByOthers };
struct DataDirectoryRefusal {
  DataDirectoryProblem problem = DataDirectoryProblem::kNone;
  std::string directory;  // the host path refused
};
// Why the last UserDataDirectory refused the directory (kNone when it did not).
DataDirectoryRefusal LastDataDirectoryRefusal();

// Where screenshots go: $XDG_PICTURES_DIR (the environment, else user-dirs.dirs in
// $XDG_CONFIG_HOME, default ~/.config), else ~/Pictures, each only when it is an existing
// directory; else the user's data directory.  nullopt when none of them is there.
std::optional<std::string> PicturesDirectory();

}  // namespace platform
