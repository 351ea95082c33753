// The DOS-style file layer: paths as the program writes them, resolved on the host's file
// system, a directory search with a DOS transfer area, and read-only files of fixed records.
//
// A DOS path is CP932 bytes and ends at its first byte 0, as an ASCIIZ string does.
//  - "\" and "/" both separate directories (a byte 0x5C that is the trail byte of a
//    double-byte character is part of the name, not a separator; a lead byte not followed
//    by a trail byte stands alone).
//  - A drive prefix (one letter and ":") is accepted and ignored: the machine has a single
//    drive, the host's file system.  "A:\QUIZ" is "\QUIZ", "A:MY.DAT" is "MY.DAT".
//  - A path starting with a separator is absolute; any other path resolves against the
//    process's working directory.  Empty components ("A\\B", a trailing "\") are skipped;
//    "." stays and ".." goes up, as on the host.
//  - Each component is matched against the real entries of its directory with single-byte
//    letters compared without regard to case (ASCII only; the bytes of a double-byte
//    character are compared as they are) and trailing blanks ignored on both sides, as a DOS
//    file system does with a stored 8.3 name.  A host entry matches by its own bytes or,
//    when it is UTF-8 that CP932 can hold, by its CP932 form.  When several entries match,
//    one spelled exactly as given wins; otherwise the first in byte order.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// Host path of the existing entry a DOS path names (file or directory); nullopt when there
// is none.  A path of separators only names the root.
std::optional<std::string> ResolveDosPath(const std::string& dosPath);

// Host path for a file to be created or replaced: the directory part must resolve to an
// existing directory; the last component resolves to the existing entry it matches (which
// must not be a directory) or, when there is none, is taken as given (trailing blanks
// dropped, converted to UTF-8).  nullopt when the directory is missing or the last component
// is empty, "." or "..".
std::optional<std::string> HostPathForNewFile(const std::string& dosPath);

// The directory part of a DOS path: everything up to and including its last separator,
// empty when it has none.
std::string DosDirectoryPart(const std::string& dosPath);

// ---- Directory search ---------------------------------------------------------------
// The 43-byte disk transfer area of find first / find next:
//   0-20  search state (zero here)        21  attribute of the entry found
//   22-23 time, DOS packed (hour << 11 | minute << 5 | second / 2), little-endian
//   24-25 date, DOS packed ((year - 1980) << 9 | month << 5 | day), little-endian
//   26-29 size in bytes, little-endian (0xFFFFFFFF for larger files)
//   30-42 name, ended by a byte 0
using TransferArea = std::array<uint8_t, 43>;
constexpr uint8_t kAttributeDirectory = 0x10;
constexpr uint8_t kAttributeArchive = 0x20;  // reported for every entry that is not a directory
constexpr int kTransferAttribute = 21;
constexpr int kTransferTime = 22;
constexpr int kTransferDate = 24;
constexpr int kTransferSize = 26;
constexpr int kTransferName = 30;
constexpr int kTransferNameLength = 12;

// Find first: searches for the entry a plain path names (no wildcards).  A directory is
// found only when attributeMask has bit 4 set; other entries always.  On success fills dta
// and returns true; on failure returns false and leaves dta as it was (the carry flag).
// The name reported is the last component as it resolves on the host: its CP932 form, or
// its bytes when CP932 cannot hold it; names longer than 12 bytes are still found by their
// full path and reported cut to 12 bytes (never splitting a double-byte character).  "."
// and ".." report themselves; the root has no entry and is never found.
bool FindFirst(const std::string& pattern, uint8_t attributeMask, TransferArea& dta);
// Find next: a plain path names one entry at most, so the search that find first started
// has no further entries; returns false.
bool FindNext(TransferArea& dta);

// ---- Files served from memory --------------------------------------------------------
// A front end that turns a file into another before the program starts (a quiz source built
// into a quiz data file) has the file layer serve the result in its place: while served,
// the regular file at `hostPath` (the same file on the host, whatever path names it) opens
// as a RecordFile holding `bytes`, and find first reports their size.  False when there is
// no regular file at hostPath.
bool ServeFromMemory(const std::string& hostPath, std::string bytes);
// Ends every serving; files already open keep what they hold.
void StopServingFromMemory();

// ---- Files of fixed-size records, read only -----------------------------------------
// Records are numbered from 1; record r occupies bytes (r - 1) * size to r * size - 1.
class RecordFile {
 public:
  RecordFile() = default;
  ~RecordFile();
  RecordFile(RecordFile&& other) noexcept;
  RecordFile& operator=(RecordFile&& other) noexcept;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the regular file a DOS path names for reading.  False when there is none, when
  // it is not a regular file (a directory, a device, a pipe), or when the host refuses it.
  bool Open(const std::string& dosPath, int32_t recordSize);
  // Why the last Open failed: ENOENT when the path names nothing, EISDIR or EINVAL for a
  // directory or another entry that is not a regular file, else the host's reason for
  // refusing it (EACCES for a file without read permission).  0 after a successful Open.
  int OpenError() const { return openError_; }
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  int64_t Size() const { return size_; }  // bytes, taken when opened
  int32_t recordSize() const { return recordSize_; }
  // Tells one opening from every other of the run (the same object opened again included).
  uint64_t opening() const { return opening_; }
  // Records holding at least one byte of the file (a cut last record counts).
  int32_t RecordCount() const;

  // Reads `count` bytes from `offset` within record `record`.  Bytes beyond the end of the
  // file, or of records before the first, read as blanks (0x20).  Returns false on a read
  // error of the host (all bytes are blanks then).
  bool Read(int32_t record, int32_t offset, uint8_t* bytes, int32_t count) const;

 private:
  int fd_ = -1;
  std::shared_ptr<const std::string> served_;  // the bytes read in place of the file's
  int openError_ = 0;
  int64_t size_ = 0;
  int32_t recordSize_ = 256;
  uint64_t opening_ = 0;
};

// The record files open now, in the order they were opened, as the system's file table
// lists them: for a front end that looks at what the program reads (korva-sim's answers).
std::vector<const RecordFile*> OpenRecordFiles();

}  // namespace platform
