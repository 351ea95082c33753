// The DOS-style file layer over the host's POSIX file system.
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string_view>
#include <vector>

#include "platform/cp932.h"
#include "platform/little_endian.h"

namespace platform {
namespace {

// A double-byte character is a lead byte followed by a trail byte; a lead byte followed by
// anything else stands alone, so a "\" or "/" after it still separates.
bool StartsPair(std::string_view s, size_t i) {
  // The caller must stand at the start of a character, since many trail bytes are also lead bytes.
  // A trail byte may be 0x5C, the code of "\": the bytes 0x83 0x5C are one character and hold no
  // separator.
  return i + 1 < s.size() && IsLeadByte(static_cast<uint8_t>(s[i])) &&
         IsTrailByte(static_cast<uint8_t>(s[i + 1]));
}

// No components with `absolute` set means the root; no components without it means the path names
// nothing.
struct SplitPath {
  bool absolute = false;
  std::vector<std::string> components;  // non-empty, trailing blanks kept
};

// Splits at "\" and "/" that are characters of their own; a drive prefix is dropped and the
// path ends at its first byte 0.
SplitPath SplitDosPath(const std::string& dosPath) {
  // find gives npos when there is no byte 0, so the minimum is then the whole length.
  std::string_view path(dosPath.data(), std::min(dosPath.size(), dosPath.find('\0')));
  SplitPath result;
  size_t i = 0;
  // Only the two prefix bytes go, so "C:\A" splits as "\A" does, and "C:A" becomes the relative
  // path "A".
  if (path.size() >= 2 && path[1] == ':' &&
      ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'))) {
    i = 2;
  }
  if (i < path.size() && (path[i] == '\\' || path[i] == '/')) result.absolute = true;
  std::string current;
  // A leading separator is still at `i` here. Like the second of two in a row, it meets an empty
  // `current` and adds no component.
  for (; i < path.size(); ++i) {
    auto b = static_cast<uint8_t>(path[i]);
    if (StartsPair(path, i)) {
      current += path[i];
      current += path[++i];
    } else if (b == '\\' || b == '/') {
      if (!current.empty()) result.components.push_back(std::move(current));
      current.clear();
    } else {
      current += path[i];
    }
  }
  if (!current.empty()) result.components.push_back(std::move(current));
  return result;
}

// What names are compared by: trailing blanks dropped, single-byte letters in capitals.
std::string MatchKey(std::string_view cp932) {
  // Cutting blanks from the end cannot split a character, because a trail byte is 0x40 or higher
  // and a blank is 0x20.
  size_t end = cp932.size();
  while (end > 0 && cp932[end - 1] == ' ') --end;
  std::string key;
  key.reserve(end);
  for (size_t i = 0; i < end; ++i) {
    char c = cp932[i];
    // Pairs are copied untouched: trail bytes include 0x61-0x7A, the codes of "a" to "z", and
    // capitalising one would turn it into another character.
    if (StartsPair(cp932.substr(0, end), i)) {
      key += c;
      key += cp932[++i];
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    key += c;
  }
  return key;
}

// The CP932 form of a host name when it is UTF-8 that CP932 can hold.
std::optional<std::string> Cp932Form(const std::string& hostName) {
  if (!Cp932CanHold(hostName)) return std::nullopt;
  return Utf8ToCp932(hostName);
}

// An empty directory is the working directory, so the name stays relative; the root already ends
// in its slash.
std::string JoinHost(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory == "/") return "/" + name;
  return directory + "/" + name;
}

bool StatHost(const std::string& hostPath, struct stat& st) {
  return ::stat(hostPath.empty() ? "." : hostPath.c_str(), &st) == 0;
}

bool IsHostDirectory(const std::string& hostPath) {
  struct stat st{};
  return StatHost(hostPath, st) && S_ISDIR(st.st_mode);
}

// The entry of `directory` (a host path, "" for the working directory) that a component
// names, or nullopt.  "." and ".." are the host's.
std::optional<std::string> FindEntry(const std::string& directory, const std::string& component) {
  // The dots are appended, not folded away, so the host itself resolves ".." through any symbolic
  // link before it.
  if (component == "." || component == "..") {
    std::string path = JoinHost(directory, component);
    return IsHostDirectory(path) ? std::optional<std::string>(path) : std::nullopt;
  }
  std::string key = MatchKey(component);
  // A component made only of blanks has an empty key and names nothing.
  if (key.empty()) return std::nullopt;
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> best;
  // Worse than either real rank, so the first match is taken before `*best` is ever read.
  int bestRank = 3;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    std::optional<std::string> cp932 = Cp932Form(name);
    int rank;
    // The raw bytes are compared as well as the CP932 form, so an entry whose host name is not
    // UTF-8 can still be found.
    if (name == component || (cp932 && *cp932 == component)) {
      rank = 0;
    } else if (MatchKey(name) == key || (cp932 && MatchKey(*cp932) == key)) {
      rank = 1;
    } else {
      continue;
    }
    // An exact name beats one that differs in case or trailing blanks, and ties go to the lowest
    // in byte order, so the result does not depend on the order of readdir. For "Data.txt" with
    // "data.txt" and "DATA.TXT" present, both rank 1 and "DATA.TXT" wins.
    if (rank < bestRank || (rank == bestRank && name < *best)) {
      best = name;
      bestRank = rank;
    }
  }
  ::closedir(dir);
  if (!best) return std::nullopt;
  return JoinHost(directory, *best);
}

// Walks the components from the start; every component but the last must be a directory.
std::optional<std::string> ResolveComponents(const SplitPath& split, size_t count) {
  // With `count` 0 this start is the result: "/" or "" for the working directory.
  // HostPathForNewFile relies on that for a bare file name.
  std::string host = split.absolute ? "/" : "";
  for (size_t i = 0; i < count; ++i) {
    std::optional<std::string> next = FindEntry(host, split.components[i]);
    if (!next) return std::nullopt;
    host = *next;
    if (i + 1 < count && !IsHostDirectory(host)) return std::nullopt;
  }
  return host;
}

std::string LastHostName(const std::string& hostPath) {
  size_t slash = hostPath.rfind('/');
  return slash == std::string::npos ? hostPath : hostPath.substr(slash + 1);
}

// At most `limit` bytes of a CP932 name, never half of a double-byte character.
std::string CutName(const std::string& cp932, size_t limit) {
  size_t end = 0;
  while (end < cp932.size()) {
    // With a limit of 3 and two double-byte characters, the first takes 2 bytes and the second
    // would reach 4, so 2 bytes are kept.
    size_t width = StartsPair(cp932, end) ? 2 : 1;
    if (end + width > limit) break;
    end += width;
  }
  return cp932.substr(0, end);
}

}  // namespace

// A path of separators alone gives the root; an empty path or a bare drive prefix gives nothing.
std::optional<std::string> ResolveDosPath(const std::string& dosPath) {
  SplitPath split = SplitDosPath(dosPath);
  if (split.components.empty()) {
    if (split.absolute) return std::string("/");
    return std::nullopt;
  }
  return ResolveComponents(split, split.components.size());
}

// Everything but the last component must already exist, as no directory is created here. The last
// may be new or name an existing file, but not a directory.
std::optional<std::string> HostPathForNewFile(const std::string& dosPath) {
  SplitPath split = SplitDosPath(dosPath);
  if (split.components.empty()) return std::nullopt;
  std::string last = split.components.back();
  while (!last.empty() && last.back() == ' ') last.pop_back();
  if (last.empty() || last == "." || last == "..") return std::nullopt;
  std::optional<std::string> directory = ResolveComponents(split, split.components.size() - 1);
  if (!directory || !IsHostDirectory(*directory)) return std::nullopt;
  // An existing file that matches is reused under its host spelling, so writing "data.dat" beside
  // "DATA.DAT" does not make a second file that differs only in case.
  if (std::optional<std::string> existing = FindEntry(*directory, last)) {
    if (IsHostDirectory(*existing)) return std::nullopt;
    return existing;
  }
  std::string hostName = Cp932ToUtf8(last);
  // A byte that CP932 cannot decode must not become a separator of the host.
  if (hostName.find('/') != std::string::npos) return std::nullopt;
  return JoinHost(*directory, hostName);
}

// The last separator is kept, so the result can be put straight before a file name: "A\B.DAT"
// gives "A\", and "B.DAT" gives an empty string.
std::string DosDirectoryPart(const std::string& dosPath) {
  size_t end = 0;
  for (size_t i = 0; i < dosPath.size(); ++i) {
    if (StartsPair(dosPath, i)) {
      ++i;
    } else if (dosPath[i] == '\\' || dosPath[i] == '/') {
      end = i + 1;
    }
  }
  return dosPath.substr(0, end);
}

// ---- Files served from memory ---------------------------------------------------------

namespace {

// A file is known by device and inode, not by path, so every spelling or link that leads to it
// finds the same bytes.
struct ServedFile {
  dev_t device;
  ino_t inode;
  std::shared_ptr<const std::string> bytes;
};
std::vector<ServedFile>& ServedFiles() {
  // Allocated once and never destroyed, so it can still be used while other globals are being torn
  // down.
  static auto& served = *new std::vector<ServedFile>();
  return served;
}

// What is served for the file `st` describes, or nothing.
std::shared_ptr<const std::string> ServedFor(const struct stat& st) {
  if (!S_ISREG(st.st_mode)) return nullptr;
  for (const ServedFile& file : ServedFiles()) {
    if (file.device == st.st_dev && file.inode == st.st_ino) return file.bytes;
  }
  return nullptr;
}

}  // namespace

// Takes a host path, not a DOS one, and the file must exist because its identity comes from stat.
bool ServeFromMemory(const std::string& hostPath, std::string bytes) {
  struct stat st{};
  if (::stat(hostPath.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  auto& served = ServedFiles();
  // Dropping the earlier entry keeps at most one per file; ServedFor returns the first match, so
  // an old entry left in place would hide the new bytes.
  served.erase(std::remove_if(served.begin(), served.end(),
                              [&](const ServedFile& f) { return f.device == st.st_dev && f.inode == st.st_ino; }),
               served.end());
  served.push_back({st.st_dev, st.st_ino, std::make_shared<const std::string>(std::move(bytes))});
  return true;
}

// Record files already open share ownership of their bytes and go on reading them.
void StopServingFromMemory() { ServedFiles().clear(); }

// The pattern is resolved like an ordinary path, with no wildcards, so it yields at most one
// entry. `dta` is left untouched on failure.
bool FindFirst(const std::string& pattern, uint8_t attributeMask, TransferArea& dta) {
  SplitPath split = SplitDosPath(pattern);
  if (split.components.empty()) return false;
  std::optional<std::string> host = ResolveComponents(split, split.components.size());
  if (!host) return false;
  struct stat st{};
  if (!StatHost(*host, st)) return false;
  bool directory = S_ISDIR(st.st_mode);
  if (directory && (attributeMask & kAttributeDirectory) == 0) return false;

  std::string name = split.components.back();
  if (name != "." && name != "..") {
    std::string hostName = LastHostName(*host);
    // The name reported is the host's spelling, not the caller's. One that CP932 cannot hold is
    // passed on as its raw bytes.
    name = Cp932Form(hostName).value_or(hostName);
  }
  name = CutName(name, kTransferNameLength);

  dta.fill(0);
  dta[kTransferAttribute] = directory ? kAttributeDirectory : kAttributeArchive;
  std::time_t modified = st.st_mtime;
  std::tm local{};
  // The date keeps the year in 7 bits counted from 1980, so 2107 (127) is the last that fits.
  // Outside that range time and date stay 0 from the fill above.
  if (::localtime_r(&modified, &local) != nullptr && local.tm_year + 1900 >= 1980 &&
      local.tm_year + 1900 <= 2107) {
    // Seconds are stored halved to fit 5 bits: 13:45:30 is 13 << 11 | 45 << 5 | 15, which is
    // 0x6DAF.
    PutLe16(dta.data() + kTransferTime,
            static_cast<uint16_t>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2));
    // tm_mon counts from 0, hence the + 1: 17 August 1995 is 15 << 9 | 8 << 5 | 17, which is
    // 0x1F11.
    PutLe16(dta.data() + kTransferDate,
            static_cast<uint16_t>((local.tm_year + 1900 - 1980) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday));
  }
  int64_t bytes = st.st_size;
  // The size must agree with what RecordFile will read, so served bytes take precedence over the
  // file on disk.
  if (auto served = ServedFor(st)) bytes = static_cast<int64_t>(served->size());
  uint32_t size = bytes > 0xFFFFFFFFLL ? 0xFFFFFFFFu : static_cast<uint32_t>(bytes);
  PutLe32(dta.data() + kTransferSize, size);
  std::copy(name.begin(), name.end(), dta.begin() + kTransferName);
  return true;
}

// FindFirst has already reported the only entry there can be.
bool FindNext(TransferArea&) { return false; }

// ---- RecordFile ---------------------------------------------------------------------------

namespace {

// The system's file table: every record file open now, in the order of opening.  Never
// destroyed: a record file that outlives main() (a global) still leaves it at its end.
std::vector<const RecordFile*>& FileTable() {
  static auto& table = *new std::vector<const RecordFile*>();
  return table;
}
uint64_t openings = 0;

void Unlist(const RecordFile* file) {
  auto& table = FileTable();
  table.erase(std::remove(table.begin(), table.end(), file), table.end());
}

// Replaces the pointer in place, so a moved file keeps its position in the order of opening.
void Relist(const RecordFile* from, const RecordFile* to) {
  for (const RecordFile*& entry : FileTable())
    if (entry == from) entry = to;
}

}  // namespace

// The list is a copy, but its pointers are not owned: each holds only until that file is closed,
// moved or destroyed.
std::vector<const RecordFile*> OpenRecordFiles() { return FileTable(); }

RecordFile::~RecordFile() { Close(); }

RecordFile::RecordFile(RecordFile&& other) noexcept
    : fd_(other.fd_),
      served_(std::move(other.served_)),
      size_(other.size_),
      recordSize_(other.recordSize_),
      opening_(other.opening_) {
  if (fd_ >= 0) Relist(&other, this);
  // The descriptor now belongs to this object; without this the source's destructor would close
  // it.
  other.fd_ = -1;
  other.size_ = 0;
}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    // Releases this object's own descriptor and table entry before they are overwritten; the
    // self-check above keeps a self-assignment from closing the file.
    Close();
    fd_ = other.fd_;
    served_ = std::move(other.served_);
    size_ = other.size_;
    recordSize_ = other.recordSize_;
    opening_ = other.opening_;
    if (fd_ >= 0) Relist(&other, this);
    other.fd_ = -1;
    other.size_ = 0;
  }
  return *this;
}

// Any file open before is closed first, so a failed call leaves the object closed. `openError_` is
// set ahead of each check to the errno value that check would fail with.
bool RecordFile::Open(const std::string& dosPath, int32_t recordSize) {
  Close();
  openError_ = EINVAL;
  // RecordCount divides by the record size, so it must be positive.
  if (recordSize <= 0) return false;
  std::optional<std::string> host = ResolveDosPath(dosPath);
  openError_ = ENOENT;
  if (!host) return false;
  // Non-blocking, so that a pipe found at the path cannot hold the program; refused below.
  int fd = ::open(host->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    openError_ = errno;
    return false;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    openError_ = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return false;
  }
  openError_ = 0;
  fd_ = fd;
  // Contents and size are fixed at opening; later calls to ServeFromMemory or
  // StopServingFromMemory do not affect this file.
  served_ = ServedFor(st);
  size_ = served_ ? static_cast<int64_t>(served_->size()) : st.st_size;
  recordSize_ = recordSize;
  opening_ = ++openings;
  FileTable().push_back(this);
  return true;
}

// May be called repeatedly: a closed file has descriptor -1 and no table entry.
void RecordFile::Close() {
  if (fd_ >= 0) {
    ::close(fd_);
    Unlist(this);
  }
  fd_ = -1;
  served_.reset();
  size_ = 0;
}

int32_t RecordFile::RecordCount() const {
  // Rounds up, so a partial last record counts: 250 bytes in records of 100 give 349 / 100 = 3,
  // and an empty file gives 0.
  int64_t records = (size_ + recordSize_ - 1) / recordSize_;
  return static_cast<int32_t>(std::min<int64_t>(records, INT32_MAX));
}

// Records count from 1. Whatever lies outside the file reads as blanks and still counts as
// success; only a read error returns false.
bool RecordFile::Read(int32_t record, int32_t offset, uint8_t* bytes, int32_t count) const {
  if (count <= 0) return true;
  std::fill(bytes, bytes + count, static_cast<uint8_t>(' '));
  if (fd_ < 0) return true;
  // With 250 bytes and records of 100, record 3 at offset 40 for 20 bytes spans 240 to 260: 10
  // bytes come from the file and 10 stay blank. The 64-bit arithmetic keeps large record numbers
  // from overflowing.
  int64_t start = (static_cast<int64_t>(record) - 1) * recordSize_ + offset;
  int64_t end = start + count;
  int64_t from = std::max<int64_t>(start, 0);
  int64_t to = std::min<int64_t>(end, size_);
  if (served_) {
    if (from < to) std::copy(served_->data() + from, served_->data() + to, bytes + (from - start));
    return true;
  }
  while (from < to) {
    // pread may return fewer bytes than asked, so the loop goes on from where it stopped; `from -
    // start` keeps each piece at its place in the buffer.
    ssize_t got = ::pread(fd_, bytes + (from - start), static_cast<size_t>(to - from), from);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Wipes pieces already read, so a failed call leaves only blanks.
      std::fill(bytes, bytes + count, static_cast<uint8_t>(' '));
      return false;
    }
    if (got == 0) break;  // the file was cut since it was opened: the rest reads as blanks
    from += got;
  }
  return true;
}

}  // namespace platform
