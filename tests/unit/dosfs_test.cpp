// The DOS-style file layer: path resolution, directory search, record files.
#include "platform/dosfs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <utility>
#include <vector>

#include "quiz_test_files.h"

namespace {

using platform::FindFirst;
using platform::ResolveDosPath;
using platform::TransferArea;

// File layer calls here take CP932 names, while the names written to disk and the host paths
// expected back are UTF-8, so Japanese DOS paths pass through this first.
std::string Sj(const std::string& utf8) { return platform::Utf8ToCp932(utf8); }

// The name FindFirst left in the transfer area.
std::string TransferName(const TransferArea& dta) {
  std::string name;
  // Stops at the terminating 0 or at the end of the array, so a name without a terminator cannot
  // lead the loop past the area.
  for (size_t i = platform::kTransferName; i < dta.size() && dta[i] != 0; ++i) name += static_cast<char>(dta[i]);
  return name;
}

TEST(DosFs, ResolvesPathsTheDosWay) {
  TempWorkDirectory dir;
  dir.Write("Quiz/Sub Dir/My.Kvq", "x");
  dir.Write("KORVAPLY.DAT", "x");
  dir.Write("表.DAT", "x");  // CP932 0x95 0x5C: a trail byte that reads as "\"
  std::string absolute = dir.path().string();
  // Upper case and backslashes make the resolver find every component again on disk; the matching
  // case expects the real spelling back. The cast matters because toupper is undefined for
  // negative char values, which UTF-8 bytes can be.
  for (char& c : absolute) c = (c == '/') ? '\\' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));

  struct Case {
    std::string dosPath;
    // Host path in its on-disk spelling, or nullopt when the DOS path names nothing that exists.
    std::optional<std::string> host;
  } cases[] = {
      {"QUIZ\\SUB DIR\\MY.KVQ", "Quiz/Sub Dir/My.Kvq"},
      {"quiz/sub dir/my.kvq", "Quiz/Sub Dir/My.Kvq"},
      {"Quiz\\\\Sub Dir/\\My.Kvq", "Quiz/Sub Dir/My.Kvq"},
      {"A:QUIZ\\SUB DIR\\MY.KVQ", "Quiz/Sub Dir/My.Kvq"},
      {".\\QUIZ\\..\\QUIZ\\SUB DIR", "./Quiz/../Quiz/Sub Dir"},
      {"QUIZ\\", "Quiz"},
      {"KORVAPLY.DAT    ", "KORVAPLY.DAT"},
      {"korvaply.dat", "KORVAPLY.DAT"},
      {Sj("表.DAT"), "表.DAT"},
      {Sj("表.dat"), "表.DAT"},
      {"C:" + absolute + "\\QUIZ\\MY.KVQ", std::nullopt},
      {"C:" + absolute + "\\QUIZ\\SUB DIR\\MY.KVQ", dir.path().string() + "/Quiz/Sub Dir/My.Kvq"},
      {"\\", "/"},
      {"QUIZ\\MISSING.KVQ", std::nullopt},
      {"KORVAPLY.DAT\\X", std::nullopt},
      {"KORVAPLY.DA", std::nullopt},
      {"   ", std::nullopt},
      {"", std::nullopt},
      {std::string("KORVAPLY.DAT\0..\\X", 17), "KORVAPLY.DAT"},  // ends at its byte 0
  };
  // The last case gives its length, 17, because the literal holds a 0 after the 12 name bytes and
  // 4 more bytes behind it; built from a plain C string it would lose that tail and test nothing.
  for (const Case& c : cases) {
    EXPECT_EQ(ResolveDosPath(c.dosPath), c.host) << c.dosPath;
  }
}

// Needs a case-sensitive host file system, where both names can exist side by side. "Data" equals
// neither, so byte order decides: 'A' (0x41) sorts before 'a' (0x61), which gives "DATA".
TEST(DosFs, PrefersTheExactSpellingThenByteOrder) {
  TempWorkDirectory dir;
  dir.Write("data", "lower");
  dir.Write("DATA", "upper");
  EXPECT_EQ(ResolveDosPath("data"), "data");
  EXPECT_EQ(ResolveDosPath("DATA"), "DATA");
  EXPECT_EQ(ResolveDosPath("Data"), "DATA");
}

TEST(DosFs, HostPathForNewFile) {
  TempWorkDirectory dir;
  dir.Write("Quiz/Player.Dat", "x");
  dir.MakeDirectory("Quiz/Sub");
  // The directory must exist and comes back in its disk spelling, while a new last name keeps the
  // spelling asked for, less its trailing blanks. If a file of that name already exists, its own
  // spelling is returned, so no second file differing only in case appears beside it.
  EXPECT_EQ(platform::HostPathForNewFile("QUIZ\\NEW.DAT  "), "Quiz/NEW.DAT");
  EXPECT_EQ(platform::HostPathForNewFile("QUIZ\\PLAYER.DAT"), "Quiz/Player.Dat");
  EXPECT_EQ(platform::HostPathForNewFile(Sj("QUIZ\\表.DAT")), "Quiz/表.DAT");
  EXPECT_EQ(platform::HostPathForNewFile("NEW.DAT"), "NEW.DAT");
  for (const char* refused : {"NOWHERE\\NEW.DAT", "QUIZ\\", "QUIZ\\..", "QUIZ\\.", "QUIZ\\SUB", "",
                              "QUIZ\\PLAYER.DAT\\NEW.DAT", "QUIZ\\\x81/NEW.DAT"}) {
    EXPECT_EQ(platform::HostPathForNewFile(refused), std::nullopt) << refused;
  }
}

TEST(DosFs, DirectoryPart) {
  EXPECT_EQ(platform::DosDirectoryPart("A:\\QUIZ\\MY.DAT"), "A:\\QUIZ\\");
  EXPECT_EQ(platform::DosDirectoryPart("quiz/sub\\MY.DAT"), "quiz/sub\\");
  EXPECT_EQ(platform::DosDirectoryPart("A:MY.DAT"), "");
  // The second byte of 表 is 0x5C, so a plain search for the last backslash byte would return the
  // whole string instead of "DIR\".
  EXPECT_EQ(platform::DosDirectoryPart(Sj("DIR\\表")), "DIR\\");
}

TEST(DosFs, FindFirstFillsTheTransferArea) {
  TempWorkDirectory dir;
  dir.Write("Quiz/My.Kvq", std::string(300, 'x'));
  dir.Write("a-very-long-file-name.kvq", "x");
  dir.Write("日本語のファイル名.KVQ", "x");
  dir.Write("a日本語のファイル名.KVQ", "x");

  TransferArea dta{};
  ASSERT_TRUE(FindFirst("QUIZ\\MY.KVQ", 0xFF, dta));
  EXPECT_EQ(dta[21], 0x20);
  EXPECT_EQ(TransferName(dta), "My.Kvq");
  // The size is stored low byte first: 300 is 0x012C, so the bytes are 0x2C, 0x01, 0, 0 and 44 +
  // 256 gives 300.
  EXPECT_EQ(dta[26] | dta[27] << 8 | dta[28] << 16 | dta[29] << 24, 300);
  EXPECT_FALSE(platform::FindNext(dta));

  ASSERT_TRUE(FindFirst("quiz", 0xFF, dta));
  EXPECT_EQ(dta[21], 0x10);
  EXPECT_EQ(TransferName(dta), "Quiz");
  // Kept to show that a failed search leaves the earlier result in the area unchanged.
  TransferArea untouched = dta;
  EXPECT_FALSE(FindFirst("quiz", 0x00, dta)) << "a directory needs bit 4 of the mask";
  EXPECT_EQ(dta, untouched);

  ASSERT_TRUE(FindFirst("A-VERY-LONG-FILE-NAME.KVQ", 0xFF, dta));
  EXPECT_EQ(TransferName(dta), "a-very-long-");
  ASSERT_TRUE(FindFirst(Sj("日本語のファイル名.kvq"), 0xFF, dta));
  EXPECT_EQ(TransferName(dta), Sj("日本語のファ"));  // 12 bytes, whole characters
  ASSERT_TRUE(FindFirst(Sj("a日本語のファイル名.kvq"), 0xFF, dta));
  // "a" and five 2-byte characters make 11 bytes; a sixth would end at byte 13, past the limit of
  // 12, so the name stops at 11.
  EXPECT_EQ(TransferName(dta), Sj("a日本語のフ")) << "never half a character";

  EXPECT_FALSE(FindFirst("QUIZ\\NONE.KVQ", 0xFF, dta));
  EXPECT_FALSE(FindFirst("\\", 0xFF, dta)) << "the root has no entry";
  ASSERT_TRUE(FindFirst("QUIZ\\..", 0xFF, dta));
  EXPECT_EQ(TransferName(dta), "..");
}

TEST(DosFs, RecordFileReadsBlanksBeyondTheEnd) {
  TempWorkDirectory dir;
  std::string bytes;
  // The pattern repeats every 251 bytes, not every 256, so records differ: record 2 starts with
  // 256 % 251 = 5, and reading the wrong record cannot pass.
  for (int i = 0; i < 600; ++i) bytes += static_cast<char>(i % 251);
  dir.Write("Data/Records.bin", bytes);

  platform::RecordFile file;
  ASSERT_TRUE(file.Open("DATA\\RECORDS.BIN", 256));
  EXPECT_EQ(file.Size(), 600);
  EXPECT_EQ(file.RecordCount(), 3);

  std::array<uint8_t, 256> record;
  ASSERT_TRUE(file.Read(2, 0, record.data(), 256));
  EXPECT_EQ(std::string(record.begin(), record.end()), bytes.substr(256, 256));
  ASSERT_TRUE(file.Read(3, 0, record.data(), 256));
  // Record 3 starts at byte 512, so 600 - 512 = 88 bytes come from the file and the other 168 are
  // blanks.
  EXPECT_EQ(std::string(record.begin(), record.begin() + 88), bytes.substr(512));
  EXPECT_EQ(std::string(record.begin() + 88, record.end()), std::string(168, ' '));
  // Records count from 1, so 0 and 4 lie just outside the three. Such reads still succeed. For
  // INT32_MAX the byte offset, (INT32_MAX - 1) * 256, does not fit in 32 bits.
  for (int32_t outside : {0, -5, 4, INT32_MAX}) {
    // Clears the blanks of the previous read, which would otherwise hide a Read that writes
    // nothing.
    record.fill(0);
    ASSERT_TRUE(file.Read(outside, 0, record.data(), 256));
    EXPECT_EQ(std::string(record.begin(), record.end()), std::string(256, ' ')) << outside;
  }
  uint8_t header[8];
  // Covers bytes 250 to 257, so a read may run across the record boundary at 256.
  ASSERT_TRUE(file.Read(1, 250, header, 8));
  EXPECT_EQ(std::string(header, header + 8), bytes.substr(250, 8));
}

TEST(DosFs, RecordFileOpensRegularFilesOnly) {
  TempWorkDirectory dir;
  dir.MakeDirectory("Folder");
  // A plain read-only open of a pipe blocks until a writer appears, which would hang the test
  // here.
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  platform::RecordFile file;
  EXPECT_FALSE(file.Open("FOLDER", 256));
  EXPECT_FALSE(file.Open("PIPE", 256)) << "and does not wait for a writer";
  EXPECT_FALSE(file.Open("MISSING", 256));
  EXPECT_FALSE(file.IsOpen());
}

// The file table lists the record files open now, whichever object holds them: korva-sim
// finds the quiz file there.
TEST(DosFs, FileTableFollowsOpeningsMovesAndCloses) {
  TempWorkDirectory dir;
  dir.Write("A.DAT", std::string(512, 'a'));
  dir.Write("B.DAT", std::string(256, 'b'));
  using Table = std::vector<const platform::RecordFile*>;
  // Expectations build on this snapshot, so record files already open elsewhere do not matter.
  const Table before = platform::OpenRecordFiles();

  platform::RecordFile a, b;
  ASSERT_TRUE(a.Open("A.DAT", 256));
  ASSERT_TRUE(b.Open("B.DAT", 128));
  Table expected = before;
  expected.insert(expected.end(), {&a, &b});
  EXPECT_EQ(platform::OpenRecordFiles(), expected);
  EXPECT_EQ(b.recordSize(), 128);
  EXPECT_NE(a.opening(), b.opening());

  {
    // The new object takes the old one's place in the table, ahead of b, instead of being added at
    // the end.
    platform::RecordFile moved(std::move(a));  // the table follows the open file
    expected = before;
    expected.insert(expected.end(), {&moved, &b});
    EXPECT_EQ(platform::OpenRecordFiles(), expected);
  }  // closed as it goes
  expected = before;
  expected.push_back(&b);
  EXPECT_EQ(platform::OpenRecordFiles(), expected);

  const uint64_t first = b.opening();
  ASSERT_TRUE(b.Open("B.DAT", 128));  // opened again: another opening
  EXPECT_NE(b.opening(), first);
  // A failed Open still closes the file the object held, so b leaves the table too.
  EXPECT_FALSE(b.Open("MISSING", 128));
  EXPECT_EQ(platform::OpenRecordFiles(), before);
}

}  // namespace

// A file served from memory opens with the served bytes by any path that names it, and find
// first reports their size; other files, and the file once no longer served, read as they are.
TEST(DosFs, ServesAFileFromMemory) {
  // A destructor does this because a failed ASSERT returns from the test early, and serving would
  // then carry on into later tests.
  struct StopServing {
    ~StopServing() { platform::StopServingFromMemory(); }  // an inode freed here may be reused
  } stop;
  TempWorkDirectory dir;
  dir.Write("Class/Quiz.tsv", "the source");
  dir.Write("Class/Other.tsv", "another");
  // The link shares no path text with the served file, so comparing paths alone would miss it.
  ASSERT_EQ(symlink("Class/Quiz.tsv", "link.tsv"), 0);
  // 600 bytes make 3 records, while the 10 bytes on disk would make only 1, so the record count
  // already tells the two apart.
  const std::string image(600, 'k');
  EXPECT_FALSE(platform::ServeFromMemory("Class/Missing.tsv", "x"));
  EXPECT_FALSE(platform::ServeFromMemory("Class", "x")) << "a directory";
  ASSERT_TRUE(platform::ServeFromMemory("Class/Quiz.tsv", image));

  auto contents = [](const platform::RecordFile& file) {
    std::string bytes(static_cast<size_t>(file.Size()), '\0');
    // One read from the start of record 1 fetches the whole file, across record boundaries.
    EXPECT_TRUE(file.Read(1, 0, reinterpret_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(file.Size())));
    return bytes;
  };
  platform::RecordFile served, other;
  for (const char* path : {"CLASS\\QUIZ.TSV", "LINK.TSV", "A:CLASS/../CLASS/quiz.tsv"}) {
    ASSERT_TRUE(served.Open(path, 256)) << path;
    EXPECT_EQ(served.RecordCount(), 3) << path;
    EXPECT_EQ(contents(served), image) << path;
  }
  std::array<uint8_t, 256> record;
  ASSERT_TRUE(served.Read(3, 0, record.data(), 256));
  EXPECT_EQ(std::string(record.begin(), record.end()), std::string(88, 'k') + std::string(168, ' '));
  TransferArea dta{};
  ASSERT_TRUE(FindFirst("CLASS\\QUIZ.TSV", 0xFF, dta));
  // The two low bytes are enough for 600: 0x58 + (2 << 8) = 88 + 512.
  EXPECT_EQ(dta[platform::kTransferSize] | dta[platform::kTransferSize + 1] << 8, 600);
  ASSERT_TRUE(other.Open("CLASS\\OTHER.TSV", 256));
  EXPECT_EQ(contents(other), "another");

  platform::StopServingFromMemory();
  EXPECT_EQ(contents(served), image) << "an open file keeps what it holds";
  // Only a new opening sees the file on disk again.
  ASSERT_TRUE(served.Open("CLASS\\QUIZ.TSV", 256));
  EXPECT_EQ(contents(served), "the source");
  ASSERT_TRUE(FindFirst("CLASS\\QUIZ.TSV", 0xFF, dta));
  EXPECT_EQ(dta[platform::kTransferSize], 10);
}
