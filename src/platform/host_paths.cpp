// The host file system questions of the command line and of an installed game.
#include "platform/host_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#ifndef KORVA_DATA_DIR
#define KORVA_DATA_DIR ""
#endif

namespace platform {

namespace {

std::string builtInDataDirectory = KORVA_DATA_DIR;
DataDirectoryRefusal lastRefusal;

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? std::string(value) : std::string();
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Joined(const std::string& directory, const std::string& name) {
  if (!directory.empty() && directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// $HOME, else the password database's home; empty when neither names an absolute path.
std::string HomeDirectory() {
  std::string home = Environment("HOME");
  if (home.empty() || home[0] != '/') {
    const struct passwd* entry = getpwuid(getuid());
    home = entry && entry->pw_dir ? entry->pw_dir : "";
  }
  return !home.empty() && home[0] == '/' ? home : std::string();
}

// An absolute path from the environment, else `fallback` under the home directory.
std::string BaseDirectory(const char* variable, const char* fallback) {
  std::string value = Environment(variable);
  if (!value.empty() && value[0] == '/') return value;
  std::string home = HomeDirectory();
  return home.empty() ? std::string() : Joined(home, fallback);
}

// Makes `path` and its missing parents with mode 0700.
bool MakePrivateDirectories(const std::string& path) {
  if (IsDirectory(path)) return true;
  size_t slash = path.find_last_of('/');
  if (slash != std::string::npos && slash > 0 && !MakePrivateDirectories(path.substr(0, slash))) return false;
  if (mkdir(path.c_str(), 0700) == 0) return true;
  return errno == EEXIST && IsDirectory(path);
}

// The value of XDG_PICTURES_DIR in user-dirs.dirs: a line XDG_PICTURES_DIR="$HOME/…" or
// "/…" (the only forms the file allows).  Empty when the file or the line is missing.
std::string PicturesFromUserDirs() {
  std::string config = BaseDirectory("XDG_CONFIG_HOME", ".config");
  if (config.empty()) return {};
  std::ifstream in(Joined(config, "user-dirs.dirs"));
  std::string line;
  std::string found;
  const std::string key = "XDG_PICTURES_DIR=\"";
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) != 0) continue;
    size_t end = line.find('"', key.size());
    if (end == std::string::npos) continue;
    std::string value = line.substr(key.size(), end - key.size());
    if (value.compare(0, 5, "$HOME") == 0) {
      std::string home = HomeDirectory();
      if (home.empty()) continue;
      value = home + value.substr(5);
    }
    if (!value.empty() && value[0] == '/') found = value;  // the last line wins, as in a shell
  }
  return found;
}

}  // namespace

bool HostPathExists(const std::string& hostPath) {
  if (hostPath.empty() || hostPath.find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::exists(std::filesystem::path(hostPath), error) && !error;
}

void SetBuiltInDataDirectory(const std::string& directory) { builtInDataDirectory = directory; }
std::string BuiltInDataDirectory() { return builtInDataDirectory; }

std::optional<std::string> InstalledDataFile(const std::string& name) {
  std::vector<std::string> directories;
  if (!builtInDataDirectory.empty()) directories.push_back(builtInDataDirectory);
  std::string list = Environment("XDG_DATA_DIRS");
  if (list.empty()) list = "/usr/local/share:/usr/share";
  size_t start = 0;
  while (start <= list.size()) {
    size_t colon = list.find(':', start);
    if (colon == std::string::npos) colon = list.size();
    std::string entry = list.substr(start, colon - start);
    if (!entry.empty() && entry[0] == '/') directories.push_back(Joined(entry, "korva"));
    start = colon + 1;
  }
  for (const std::string& directory : directories) {
    std::string path = Joined(directory, name);
    if (IsRegularFile(path)) return path;
  }
  return std::nullopt;
}

bool HostDirectoryWritable(const std::string& hostPath) {
  return IsDirectory(hostPath) && access(hostPath.c_str(), W_OK | X_OK) == 0;
}

std::optional<std::string> UserDataDirectory() {
  std::string base = BaseDirectory("XDG_DATA_HOME", ".local/share");
  if (base.empty()) return std::nullopt;
  std::string directory = Joined(base, "korva");
  lastRefusal = {};
  if (!MakePrivateDirectories(directory)) return std::nullopt;
  // What the directory is, through a link too: its owner and who may write it.
  struct stat st {};
  if (stat(directory.c_str(), &st) != 0) return std::nullopt;
  if (st.st_uid != geteuid()) {
    lastRefusal = {DataDirectoryProblem::kOwnedByAnother, directory};
    return std::nullopt;
  }
  if (st.st_mode & (S_IWGRP | S_IWOTH)) {
    lastRefusal = {DataDirectoryProblem::kWritableByOthers, directory};
    return std::nullopt;
  }
  return directory;
}

DataDirectoryRefusal LastDataDirectoryRefusal() { return lastRefusal; }

std::optional<std::string> PicturesDirectory() {
  std::string pictures = Environment("XDG_PICTURES_DIR");
  if (pictures.empty() || pictures[0] != '/') pictures = PicturesFromUserDirs();
  if (IsDirectory(pictures)) return pictures;
  std::string home = HomeDirectory();
  if (!home.empty() && IsDirectory(Joined(home, "Pictures"))) return Joined(home, "Pictures");
  return UserDataDirectory();
}

bool HostDirectoryExists(const std::string& hostPath) {
  if (hostPath.empty() || hostPath.find('\0') != std::string::npos) return false;
  std::error_code error;
  return std::filesystem::is_directory(std::filesystem::path(hostPath), error) && !error;
}

}  // namespace platform
