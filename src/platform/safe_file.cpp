// Atomic replacement of small data files, and the advisory lock beside them (POSIX).
#include "platform/safe_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <utility>

namespace platform {

namespace {

FileFaultHook faultHook;

// Asks the hook before a call; sets errno and returns true when the call is to fail.
bool Injected(FileCall call) {
  if (!faultHook) return false;
  int error = faultHook(call);
  if (error == 0) return false;
  errno = error;
  return true;
}

int Open(const std::string& path, int flags, mode_t mode = 0) {
  if (Injected(FileCall::kOpen)) return -1;
  int fd;
  do fd = ::open(path.c_str(), flags | O_CLOEXEC, mode);
  while (fd < 0 && errno == EINTR);
  return fd;
}

// close() is not retried on EINTR: on Linux the descriptor is gone either way.
int Close(int fd) {
  if (Injected(FileCall::kClose)) {
    int error = errno;
    ::close(fd);  // the descriptor must not leak even when its close is made to fail
    errno = error;
    return -1;
  }
  return ::close(fd);
}

ssize_t Read(int fd, char* buffer, size_t count) {
  if (Injected(FileCall::kRead)) return -1;
  ssize_t n;
  do n = ::read(fd, buffer, count);
  while (n < 0 && errno == EINTR);
  return n;
}

// Writes all of `data`; a short write continues where it stopped.
bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    if (Injected(FileCall::kWrite)) return false;
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

int Sync(int fd, FileCall call) {
  if (Injected(call)) return -1;
  return ::fsync(fd);
}

std::string DirectoryOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseNameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Links in a shared directory are followed as the kernel's protection of them
// (fs.protected_symlinks) has it: in a sticky directory that anyone may write, only a link
// that belongs to this user or to the directory's owner.  Another user's link there, planted
// under the name of this user's file, would otherwise make a save replace whatever it points
// at, or a lock create it.  Returns 0, or ELOOP for a link that must not be followed.
// `noFollow` tells the opens that come next not to follow a link either: in such a directory
// one put there after this look would be another user's.
int CheckLink(const std::string& path, bool& noFollow) {
  noFollow = false;
  struct stat directory {};
  if (::stat(DirectoryOf(path).c_str(), &directory) != 0) return 0;  // the open will tell
  const bool shared = (directory.st_mode & S_ISVTX) && (directory.st_mode & S_IWOTH);
  if (!shared) return 0;
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
    noFollow = true;
    return 0;
  }
  if (st.st_uid == ::geteuid() || st.st_uid == directory.st_uid) return 0;
  return ELOOP;
}

// The target of a symbolic link at `path`, or `path` itself.
bool FollowLink(const std::string& path, std::string& target, int& error) {
  struct stat st {};
  if (Injected(FileCall::kStat) || ::lstat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) {
      target = path;
      return true;
    }
    error = errno;
    return false;
  }
  if (!S_ISLNK(st.st_mode)) {
    target = path;
    return true;
  }
  bool noFollow = false;
  if (int refused = CheckLink(path, noFollow); refused != 0) {
    error = refused;
    return false;
  }
  if (Injected(FileCall::kResolve)) {
    error = errno;
    return false;
  }
  char* resolved = ::realpath(path.c_str(), nullptr);
  if (!resolved) {
    // A dangling link: the file it names is created.
    if (errno != ENOENT) {
      error = errno;
      return false;
    }
    char buffer[PATH_MAX];
    ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n < 0) {
      error = errno;
      return false;
    }
    std::string link(buffer, static_cast<size_t>(n));
    target = link.starts_with('/') ? link : DirectoryOf(path) + "/" + link;
    return true;
  }
  target = resolved;
  std::free(resolved);
  return true;
}

// The name of a temporary file of `target`'s: ".NAME.tmp" and six characters of mkstemp's.
std::string TemporaryPattern(const std::string& target) {
  return DirectoryOf(target) + "/." + BaseNameOf(target) + ".tmpXXXXXX";
}

#ifndef __EMSCRIPTEN__
// Removes the temporary files of `target` that a killed run of this user left behind.  Only
// this user's, and only regular files: in a shared directory the others' are none of ours.
void RemoveLeftTemporaries(const std::string& target) {
  const std::string prefix = "." + BaseNameOf(target) + ".tmp";
  const std::string directory = DirectoryOf(target);
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return;
  while (const struct dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name.size() != prefix.size() + 6 || !name.starts_with(prefix)) continue;
    struct stat st {};
    std::string path = directory + "/" + name;
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) ::unlink(path.c_str());
  }
  ::closedir(dir);
}
#endif

// Permission bits of a new file: what open() with 0666 would give under the umask.
mode_t NewFileMode() {
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void RemoveTemporary(const std::string& path) {
  if (Injected(FileCall::kUnlink)) return;
  ::unlink(path.c_str());
}

}  // namespace

void SetFileFaultHook(FileFaultHook hook) { faultHook = std::move(hook); }

int ReadFileHead(const std::string& path, size_t limit, std::string& data) {
  data.clear();
  bool noFollow = false;
  if (int refused = CheckLink(path, noFollow); refused != 0) return refused;
  // Not blocking at the open: a pipe or a device by that name is refused below instead.
  int fd = Open(path, O_RDONLY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
  if (fd < 0) return errno;
  struct stat st {};
  if (Injected(FileCall::kStat) || ::fstat(fd, &st) != 0) {
    int error = errno;
    ::close(fd);
    return error;
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
  }
  std::string buffer(limit, '\0');
  size_t have = 0;
  while (have < limit) {
    ssize_t n = Read(fd, buffer.data() + have, limit - have);
    if (n < 0) {
      int error = errno;
      ::close(fd);
      return error;
    }
    if (n == 0) break;
    have += static_cast<size_t>(n);
  }
  if (Close(fd) != 0) return errno;
  buffer.resize(have);
  data = std::move(buffer);
  return 0;
}

ReplaceResult ReplaceFile(const std::string& path, std::string_view head, bool keepTail) {
  ReplaceResult result;
  std::string target;
  if (!FollowLink(path, target, result.error)) return result;
  const std::string directory = DirectoryOf(target);
  bool noFollow = false;
  CheckLink(target, noFollow);  // the target itself is no link (or a dangling one's name)
  // A name of its own for each save: another user's file of a fixed name in a shared
  // directory would block every save.
  std::string temporary = TemporaryPattern(target);

  auto fail = [&](int oldFd, int tempFd) {
    result.error = errno ? errno : EIO;
    if (oldFd >= 0) ::close(oldFd);
    if (tempFd >= 0) {
      ::close(tempFd);
      RemoveTemporary(temporary);
    }
    return result;
  };

  errno = 0;
  int oldFd = Open(target, O_RDONLY | O_NONBLOCK | (noFollow ? O_NOFOLLOW : 0));
  mode_t mode = NewFileMode();
  if (oldFd < 0) {
    if (errno != ENOENT) return fail(-1, -1);
  } else {
    struct stat st {};
    if (Injected(FileCall::kStat) || ::fstat(oldFd, &st) != 0) return fail(oldFd, -1);
    if (!S_ISREG(st.st_mode)) {
      errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
      return fail(oldFd, -1);
    }
    // A write-protected file stays protected: the rename would replace it all the same.
    if (Injected(FileCall::kStat) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0)
      return fail(oldFd, -1);
    mode = st.st_mode & 07777;
  }

#ifdef __EMSCRIPTEN__
  // The browser's file system has one user and no other process, so no shared directory:
  // the one fixed name, made as it always was there (made by mkostemp and fchmod, the first
  // save of the page's test failed).
  temporary = DirectoryOf(target) + "/." + BaseNameOf(target) + ".tmp";
  RemoveTemporary(temporary);
  int tempFd = Open(temporary, O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (tempFd < 0) return fail(oldFd, -1);
  if (oldFd >= 0 && (Injected(FileCall::kChmod) || ::fchmod(tempFd, mode) != 0)) return fail(oldFd, tempFd);
#else
  RemoveLeftTemporaries(target);
  int tempFd = -1;
  if (!Injected(FileCall::kOpen)) tempFd = ::mkostemp(temporary.data(), O_CLOEXEC);
  if (tempFd < 0) return fail(oldFd, -1);
  if (Injected(FileCall::kChmod) || ::fchmod(tempFd, mode) != 0) return fail(oldFd, tempFd);
#endif

  if (!WriteAll(tempFd, head)) return fail(oldFd, tempFd);
  if (oldFd >= 0 && keepTail) {
    // The bytes behind the head go over unchanged, in pieces.
    if (::lseek(oldFd, static_cast<off_t>(head.size()), SEEK_SET) < 0) return fail(oldFd, tempFd);
    char buffer[65536];
    while (true) {
      ssize_t n = Read(oldFd, buffer, sizeof buffer);
      if (n < 0) return fail(oldFd, tempFd);
      if (n == 0) break;
      if (!WriteAll(tempFd, std::string_view(buffer, static_cast<size_t>(n)))) return fail(oldFd, tempFd);
    }
  }
  if (oldFd >= 0) {
    ::close(oldFd);
    oldFd = -1;
  }
  if (Sync(tempFd, FileCall::kSync) != 0) return fail(-1, tempFd);
  if (Close(tempFd) != 0) {
    result.error = errno;
    RemoveTemporary(temporary);
    return result;
  }
  if (Injected(FileCall::kRename) || ::rename(temporary.c_str(), target.c_str()) != 0) {
    result.error = errno;
    RemoveTemporary(temporary);
    return result;
  }
  result.replaced = true;

  // The rename itself must reach the disk as well.
  int dirFd = Open(directory, O_RDONLY | O_DIRECTORY);
  if (dirFd < 0) {
    result.error = errno;
    return result;
  }
  if (Sync(dirFd, FileCall::kSyncDirectory) != 0) {
    result.error = errno;
    ::close(dirFd);
    return result;
  }
  ::close(dirFd);
  return result;
}

LockOutcome AcquireLock(const std::string& path, FileLock& lock, int& error) {
  error = 0;
  ReleaseLock(lock);
  bool noFollow = false;
  if (int refused = CheckLink(path, noFollow); refused != 0) {
    error = refused;
    return LockOutcome::kFailed;
  }
  const int follow = noFollow ? O_NOFOLLOW : 0;
  int fd = Open(path, O_RDWR | O_CREAT | follow, 0666);
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EISDIR || errno == EPERM))
    fd = Open(path, O_RDONLY | follow);
  if (fd < 0) {
    error = errno;
    return LockOutcome::kFailed;
  }
  int rc;
  if (Injected(FileCall::kLock)) {
    rc = -1;
  } else {
    do rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
  }
  if (rc != 0) {
    error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? LockOutcome::kBusy : LockOutcome::kFailed;
  }
  lock.fd = fd;
  return LockOutcome::kLocked;
}

void ReleaseLock(FileLock& lock) {
  if (lock.fd >= 0) ::close(lock.fd);  // closing the last descriptor drops the flock
  lock.fd = -1;
}

}  // namespace platform
