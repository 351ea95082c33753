// Small data files written so that nothing is ever half written, and the advisory lock that
// keeps a second copy of the program away from them.
//
// Paths here are host paths (as the front end's file system spells them); finding a file
// by its DOS name is dosfs.h's business.  Every call reports failure by an errno value
// (0 = success) and never throws.
//
// Symbolic links are followed as the kernel's protection of links in shared directories
// (fs.protected_symlinks) follows them, for every call here: in a sticky directory that
// anyone may write (/tmp, a class's shared folder), a link is followed only when it belongs to
// this user or to the directory's owner; another one is refused with ELOOP, and the opens in
// such a directory never follow a link that appears after that look.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace platform {

// The system calls this layer makes, as seen by the fault hook.
enum class FileCall {
  kStat,           // lstat / fstat / access
  kOpen,           // the data file, the temporary file, a lock file or the directory
  kRead,
  kWrite,
  kSync,           // fsync of the temporary file
  kClose,
  kRename,         // the temporary file over the data file
  kSyncDirectory,  // fsync of the directory after the rename
  kUnlink,         // removal of a temporary file
  kChmod,
  kLock,           // flock
  kResolve,        // realpath of a symbolic link
};

// Test hook, asked before each system call of this layer.  A non-zero result fails that
// call with that errno value instead of making it; 0 lets it run.  An empty hook (the
// default) lets everything run.
using FileFaultHook = std::function<int(FileCall)>;
void SetFileFaultHook(FileFaultHook hook);

// Reads the file's bytes from its start, at most `limit` of them, into `data` (shorter when
// the file is).  Returns 0 or the errno value of the failing call (EISDIR or EINVAL for
// anything but a regular file); `data` is then empty.
int ReadFileHead(const std::string& path, size_t limit, std::string& data);

struct ReplaceResult {
  int error = 0;          // 0 or the errno value of the first failing call
  bool replaced = false;  // the new content is in place (an error then came from the
                          // directory's fsync, after the rename)
};

// Replaces the file at `path` by `head`, followed, when `keepTail` is set, by the current
// file's bytes behind head.size() (a shorter file adds nothing).  The new content is written
// to a temporary file in the same directory, fsynced, renamed over the old file, and the
// directory is fsynced.  Unless `replaced` comes back set, the file at `path` is exactly as
// it was (or still absent) and no temporary file is left behind.  The temporary file has a
// name of its own (".NAME.tmp" and six characters, mkstemp); those of this user's that a
// killed run left are removed.  A symbolic link at `path` is followed (ELOOP when the rule
// above refuses it): its target is replaced.  The new file gets the old file's permission bits; an
// old file this process may not write is not replaced (EACCES), nor is anything but a
// regular file.
// A failed fsync is reported, never retried: the next replacement writes a new temporary
// file from scratch.
ReplaceResult ReplaceFile(const std::string& path, std::string_view head, bool keepTail);

// An exclusive advisory lock (flock) held for as long as the handle is kept.
struct FileLock {
  int fd = -1;
};

enum class LockOutcome { kLocked, kBusy, kFailed };

// Locks the file at `path` without waiting, creating it when missing.  When it cannot be
// created or opened for writing (read-only directory) an existing file, or a directory, is
// locked through a read-only descriptor.  kBusy: another process (or another descriptor of
// this one) holds the lock; `error` is then EWOULDBLOCK.  kFailed: `error` tells why (ELOOP
// for a link the rule above refuses).
LockOutcome AcquireLock(const std::string& path, FileLock& lock, int& error);
void ReleaseLock(FileLock& lock);

}  // namespace platform
