// Data files: the scanner rules the edit-file readers rely on, handles, and
// the lookup order memory > loose file > packed archive.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive.h"
#include "platform/datafile.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// The fixture sets this key for every archive and restores the build key afterwards. kUnsetNumber
// marks a %d destination the scanner never wrote, which ScanOnce reports as "~".
constexpr const char* kTestKey = "TestKeyA";
constexpr int kUnsetNumber = -555555;

std::vector<unsigned char> Bytes(const std::string& text) {
  return std::vector<unsigned char>(text.begin(), text.end());
}

// Parent folders are created first so tests can write nested paths such as
// "assets/image/etc/sky.dat". The file is truncated so an earlier, longer file never leaves bytes
// behind.
void WriteFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path());
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

std::vector<unsigned char> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

// One destination of either kind; the scanner is given &number or text as
// the format asks.
struct Field {
  // Both members start at sentinels, so a destination the scanner skipped shows as "~" in the
  // joined result.
  int number = kUnsetNumber;
  char text[512] = "~";
};

// 'd' for each %d of the format, 's' for each %s and %[...], none for %*.
std::string Signature(const char* format) {
  // Example: "%[^;,][;,]%d" gives "sd". The "[;,]" after the first conversion is not preceded by
  // '%', so it takes no destination.
  std::string sig;
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p != '%') {
      continue;
    }
    ++p;
    // "%%" is a literal percent and has no destination.
    if (*p == '%') {
      continue;
    }
    // A '*' conversion is scanned and thrown away, so it adds nothing to the signature.
    const bool dropped = *p == '*';
    if (dropped) {
      ++p;
    }
    // Field widths such as the 2 in "%2d" are skipped.
    while (*p >= '0' && *p <= '9') {
      ++p;
    }
    if (*p == '[') {
      // A ']' right after '[' belongs to the set, so "%[]ab]" reads up to its second ']'.
      p += (p[1] == ']') ? 2 : 1;
      while (*p != '\0' && *p != ']') {
        ++p;
      }
    }
    if (!dropped) {
      // Only 'd' stores an int; %s and every %[...] set store text.
      sig += (*p == 'd') ? 'd' : 's';
    }
    // This stops at a specification cut off by the end of the format, so the loop's ++p never
    // steps past the terminator.
    if (*p == '\0') {
      break;
    }
  }
  return sig;
}

// Calls ScanDataFile with one destination per conversion of `sig`, each of
// the type the conversion writes.
template <int N, typename... Args>
int CallScan(int handle, const char* format, const std::string& sig, Field* fields, Args... args) {
  // k counts the destinations gathered so far, and each level appends the one that sig[k] asks
  // for. For sig "sd" the final call is ScanDataFile(handle, format, fields[0].text,
  // &fields[1].number).
  constexpr std::size_t k = sizeof...(Args);
  // if constexpr keeps the N == 0 level from instantiating CallScan<-1>, so N bounds the recursion
  // at four destinations.
  if constexpr (N == 0) {
    return ScanDataFile(handle, format, args...);
  } else {
    // Once every conversion has a destination, the call is made without recursing further.
    if (k == sig.size()) {
      return ScanDataFile(handle, format, args...);
    }
    if (sig[k] == 'd') {
      return CallScan<N - 1>(handle, format, sig, fields, args..., &fields[k].number);
    }
    return CallScan<N - 1>(handle, format, sig, fields, args..., fields[k].text);
  }
}

struct ScanOutcome {
  int result;
  std::string fields;  // "|"-joined, "~" for a destination left untouched
  std::string rest;    // the next token after the scan, "" at the end
};

ScanOutcome ScanOnce(int handle, const char* format) {
  const std::string sig = Signature(format);
  // Only four Field slots exist, so a longer signature would index past them.
  EXPECT_LE(sig.size(), 4u) << format;
  Field fields[4];
  ScanOutcome out;
  out.result = CallScan<4>(handle, format, sig, fields);
  for (std::size_t i = 0; i < sig.size(); ++i) {
    if (i > 0) {
      out.fields += "|";
    }
    if (sig[i] == 'd') {
      out.fields += fields[i].number == kUnsetNumber ? "~" : std::to_string(fields[i].number);
    } else {
      out.fields += fields[i].text;
    }
  }
  // After the scan, the next %s token shows where the scanner stopped. A failed read, for example
  // at the end of the file, is reported as an empty rest.
  char rest[512] = "";
  if (ScanDataFile(handle, "%s", rest) != 1) {
    rest[0] = '\0';
  }
  out.rest = rest;
  return out;
}

// Each case gets its own memory file, handle and cleanup, so no position or content carries over
// between cases. Valid handles are positive, which the check here relies on.
ScanOutcome ScanText(const std::string& input, const char* format) {
  SetMemoryDataFile("scan/case.dat", Bytes(input));
  const int h = OpenDataFile("scan/case.dat", 0);
  EXPECT_GT(h, 0);
  ScanOutcome out = ScanOnce(h, format);
  CloseDataFile(h);
  ClearMemoryDataFiles();
  return out;
}

struct ScanCase {
  const char* input;
  const char* format;
  int result;
  const char* fields;
  const char* rest;
};

// clang-format off
const ScanCase kScanCases[] = {
    // input                    format                    result fields              rest
    // Integers
    {"42",                      "%d",                     1,  "42",                  ""},
    {" \r\n\n  -17 x",          "%d",                     1,  "-17",                 "x"},
    {"007",                     "%d",                     1,  "7",                   ""},
    {"12x",                     "%d",                     1,  "12",                  "x"},
    {"abc",                     "%d",                     0,  "~",                   "abc"},
    {"+5",                      "%d",                     0,  "~",                   "+5"},
    {"-x",                      "%d",                     0,  "~",                   "x"},
    {"\t5",                     "%d",                     0,  "~",                   "\t5"},
    {"2147483647",              "%d",                     1,  "2147483647",          ""},
    {"2147483648",              "%d",                     1,  "2147483647",          ""},
    {"99999999999999999999999", "%d",                     1,  "2147483647",          ""},
    {"-2147483648",             "%d",                     1,  "-2147483648",         ""},
    {"-99999999999999999999999","%d",                     1,  "-2147483648",         ""},
    {"12345",                   "%2d",                    1,  "12",                  "345"},
    // End of input before the first conversion, and partial rows
    {"",                        "%d",                     -1, "~",                   ""},
    {" \n\r\n ",                "%d",                     -1, "~",                   ""},
    {"-",                       "%d",                     -1, "~",                   ""},
    {"",                        "%s",                     -1, "~",                   ""},
    {"   \n",                   "%[^;,]",                 -1, "~",                   ""},
    {"",                        "x%d",                    -1, "~",                   ""},
    {"y5",                      "x%d",                    0,  "~",                   "y5"},
    {"5",                       "%d;%d",                  1,  "5|~",                 ""},
    {"5\n",                     "%d %d",                  1,  "5|~",                 ""},
    {"1;x;3",                   "%d;%d;%d",               1,  "1|~|~",               "x;3"},
    // Tokens and text fields
    {"a\tb c",                  "%s",                     1,  "a\tb",                "c"},
    {"x;y,z w",                 "%s",                     1,  "x;y,z",               "w"},
    {"abcdef",                  "%3s",                    1,  "abc",                 "def"},
    {"  a b ;c",                "%[^;,][;,]%s",           2,  "a b |c",              ""},
    {";x",                      "%[^;,][;,]%s",           2,  "|x",                  ""},
    {"1;;2",                    "%d[;,]%[^;,][;,]%d",     3,  "1||2",                ""},
    {"one\ntwo,5",              "%[^;,][;,]%d",           2,  "one\ntwo|5",          ""},
    {"ab]c",                    "%[]ab]",                 1,  "ab]",                 "c"},
    {"q-a-z",                   "%[a-z]",                 1,  "q",                   "-a-z"},
    // Separators: exactly one character of the set, nothing skipped before it
    {"1,2",                     "%d[;,]%d",               2,  "1|2",                 ""},
    {"1;2",                     "%d[;,]%d",               2,  "1|2",                 ""},
    {"1 ;2",                    "%d[;,]%d",               1,  "1|~",                 ";2"},
    {"1:2",                     "%d[;,]%d",               1,  "1|~",                 ":2"},
    {"1;;2",                    "%d[;,]%d",               1,  "1|~",                 ";2"},
    // Sign runs
    {"+-+40",                   "%[+-]%d",                2,  "+-+|40",              ""},
    {"-40",                     "%[+-]%d",                2,  "-|40",                ""},
    {"40",                      "%[+-]%d",                2,  "|40",                 ""},
    {" 7;+3",                   "%d[;,]%[+-]%d",          3,  "7|+|3",               ""},
    // Dropped fields, literal percent
    {"7;8",                     "%*d[;,]%d",              1,  "8",                   ""},
    {"abc def",                 "%*s",                    0,  "",                    "def"},
    {"",                        "%*s",                    -1, "",                    ""},
    {"%5",                      "%%%d",                   1,  "5",                   ""},
};
// clang-format on

TEST(DataFileScan, FieldRules) {
  // For example, "1 ;2" with "%d[;,]%d" returns 1 and leaves ";2" unread, because nothing is
  // skipped before a separator and the blank matches no separator.
  for (const ScanCase& c : kScanCases) {
    const ScanOutcome out = ScanText(c.input, c.format);
    EXPECT_EQ(out.result, c.result) << "input \"" << c.input << "\" format " << c.format;
    EXPECT_EQ(out.fields, c.fields) << "input \"" << c.input << "\" format " << c.format;
    EXPECT_EQ(out.rest, c.rest) << "input \"" << c.input << "\" format " << c.format;
  }
}

// Text fields store at most 511 characters and a terminator. The 89 'b's stay unread, and the next
// field picks them up. Filling the buffer with 'x' first makes a missing terminator visible.
TEST(DataFileScan, LongFieldKeeps511CharactersAndLeavesTheRestUnread) {
  const std::string head(511, 'a');
  const std::string tail(89, 'b');
  for (const char* format : {"%s", "%[^;,]"}) {
    SetMemoryDataFile("scan/long.dat", Bytes(head + tail + ";next"));
    const int h = OpenDataFile("scan/long.dat", 0);
    ASSERT_GT(h, 0);
    char text[512];
    std::memset(text, 'x', sizeof text);
    EXPECT_EQ(ScanDataFile(h, format, text), 1) << format;
    EXPECT_EQ(std::string(text), head) << format;
    char rest[512] = "";
    EXPECT_EQ(ScanDataFile(h, "%[^;,]", rest), 1);
    EXPECT_EQ(std::string(rest), tail) << format;
    CloseDataFile(h);
  }
  ClearMemoryDataFiles();
}

// A row that breaks off leaves its offending character for the next row,
// which then reads across the line break: rows are not resynchronised.
TEST(DataFileRows, BrokenRowHandsItsRestToTheNextRow) {
  // Trace: "1" is read, the comma matches, and %d fails at "x", so 1 is returned. The next row's
  // %[^;,] then reads "x\n2" across the line break, %d reads 5, and the trailing "\n" uses up the
  // last line feed, so the handle is at its end.
  SetMemoryDataFile("edit/score.dat", Bytes("1,x\n2,5\n"));
  const int h = OpenDataFile("edit/score.dat", 0);
  ASSERT_GT(h, 0);
  char text[512] = "";
  int score = -1;
  EXPECT_EQ(ScanDataFile(h, "%[^;,][;,]%d\n", text, &score), 1);
  EXPECT_STREQ(text, "1");
  EXPECT_EQ(score, -1);
  EXPECT_EQ(ScanDataFile(h, "%[^;,][;,]%d\n", text, &score), 2);
  EXPECT_STREQ(text, "x\n2");
  EXPECT_EQ(score, 5);
  EXPECT_NE(DataFileAtEnd(h), 0);
  EXPECT_EQ(ScanDataFile(h, "%[^;,][;,]%d\n", text, &score), -1);
  CloseDataFile(h);
  ClearMemoryDataFiles();
}

// After "2" the separator set does not match '\n', so the first scan returns 2 with `last`
// untouched. The second scan's %d passes over the line feed and reads the whole next row.
TEST(DataFileRows, ShortRowStopsAtTheLineBreakAndTheNextRowReadsWhole) {
  SetMemoryDataFile("edit/rows.dat", Bytes("1;2\n3;4;C\n"));
  const int h = OpenDataFile("edit/rows.dat", 0);
  ASSERT_GT(h, 0);
  int a = 0, b = 0;
  char last[512] = "~";
  EXPECT_EQ(ScanDataFile(h, "%d[;,]%d[;,]%s\n", &a, &b, last), 2);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 2);
  EXPECT_STREQ(last, "~");
  EXPECT_EQ(DataFileAtEnd(h), 0);
  EXPECT_EQ(ScanDataFile(h, "%d[;,]%d[;,]%s\n", &a, &b, last), 3);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 4);
  EXPECT_STREQ(last, "C");
  EXPECT_NE(DataFileAtEnd(h), 0);
  CloseDataFile(h);
  ClearMemoryDataFiles();
}

// The closing "\n" of a row format eats blank lines and trailing blanks, so
// the end test after the last row is true and no empty row is made up.
TEST(DataFileRows, HeaderRowsAndBlankLinesEndExactlyAtTheLastRow) {
  // "%s" reads the header up to the first blank, separators included. The rows.size() limit keeps
  // the loop finite if the end test never turns true.
  SetMemoryDataFile("edit/t.dat", Bytes("HEADER;with,separators\r\n\r\n1;A\n\n  \n2;B\r\n\n \n"));
  const int h = OpenDataFile("edit/t.dat", 0);
  ASSERT_GT(h, 0);
  char header[512];
  ASSERT_EQ(ScanDataFile(h, "%s", header), 1);
  EXPECT_STREQ(header, "HEADER;with,separators");
  std::vector<std::string> rows;
  while (DataFileAtEnd(h) == 0 && rows.size() < 10) {
    int id = 0;
    char text[512] = "";
    ASSERT_EQ(ScanDataFile(h, "%d[;,]%s\n", &id, text), 2);
    rows.push_back(std::to_string(id) + text);
  }
  EXPECT_EQ(rows, (std::vector<std::string>{"1A", "2B"}));
  CloseDataFile(h);
  ClearMemoryDataFiles();
}

// A handle that was closed, zero, negative or beyond the valid range makes Scan return -1, AtEnd
// report the end and Close return -1. The open handle beside them keeps working.
TEST(DataFileHandles, BadHandlesFailWithoutHarm) {
  SetMemoryDataFile("edit/h.dat", Bytes("5"));
  const int open = OpenDataFile("edit/h.dat", 0);
  ASSERT_GT(open, 0);
  const int closed = OpenDataFile("edit/h.dat", 0);
  ASSERT_GT(closed, 0);
  ASSERT_NE(open, closed);
  ASSERT_EQ(CloseDataFile(closed), 0);
  int value = 0;
  for (int bad : {0, -1, INT_MIN, closed, 4097, INT_MAX}) {
    EXPECT_EQ(ScanDataFile(bad, "%d", &value), -1) << bad;
    EXPECT_NE(DataFileAtEnd(bad), 0) << bad;
    EXPECT_EQ(CloseDataFile(bad), -1) << bad;
  }
  // A null format fails with -1 without consuming anything, so the following %d still reads 5.
  EXPECT_EQ(ScanDataFile(open, nullptr), -1);
  EXPECT_EQ(ScanDataFile(open, "%d", &value), 1);
  EXPECT_EQ(value, 5);
  EXPECT_EQ(CloseDataFile(open), 0);
  EXPECT_EQ(OpenDataFile(nullptr, 0), 0);
  EXPECT_EQ(OpenDataFile("", 0), 0);
  EXPECT_FALSE(ReadDataFileBytes("edit/h.dat", nullptr));
  ClearMemoryDataFiles();
}

// Two handles on the same file keep separate positions: a1 reads 1 and 2, a2 then reads 1, and a1
// goes on with 3.
TEST(DataFileHandles, OpenFilesKeepTheirOwnPositions) {
  SetMemoryDataFile("edit/a.dat", Bytes("1 2 3"));
  SetMemoryDataFile("edit/b.dat", Bytes(""));
  const int a1 = OpenDataFile("edit/a.dat", 0);
  const int a2 = OpenDataFile("edit/a.dat", 0);
  const int b = OpenDataFile("edit/b.dat", 0);
  ASSERT_GT(a1, 0);
  ASSERT_GT(a2, 0);
  ASSERT_GT(b, 0);
  EXPECT_NE(DataFileAtEnd(b), 0);  // an empty file starts at its end
  int x = 0, y = 0;
  EXPECT_EQ(ScanDataFile(a1, "%d %d", &x, &y), 2);
  EXPECT_EQ(DataFileAtEnd(a1), 0);
  EXPECT_EQ(ScanDataFile(a2, "%d", &x), 1);
  EXPECT_EQ(x, 1);
  EXPECT_EQ(ScanDataFile(a1, "%d", &x), 1);
  EXPECT_EQ(x, 3);
  EXPECT_NE(DataFileAtEnd(a1), 0);
  for (int h : {a1, a2, b}) {
    EXPECT_EQ(CloseDataFile(h), 0);
  }
  ClearMemoryDataFiles();
}

// Every test below runs in an empty working directory of its own, with the
// archive state dropped before and after.
class DataFileDisk : public ::testing::Test {
 protected:
  // Archives and memory files are cleared before the key is set, so nothing mounted or served
  // under another key carries into the test.
  void SetUp() override {
    CloseDataArchives();
    ClearMemoryDataFiles();
    SetArchiveKey(kTestKey);
    dir_ = std::make_unique<ScopedTempDir>("korvane-datafile");
    ASSERT_FALSE(dir_->Path().empty());
  }
  void TearDown() override {
    CloseDataArchives();
    ClearMemoryDataFiles();
    dir_.reset();
    // The build key is restored so later tests read archives as the game would.
    SetArchiveKey(KORVANE_ARCHIVE_KEY);
  }

  // Writes "<folder>.kpk" holding `members`, scrambled with `key`.
  static std::vector<unsigned char> WriteArchive(const std::string& folder,
                                                 const std::vector<ArchiveMember>& members,
                                                 const char* key = kTestKey) {
    // EXPECT rather than ASSERT lets a static helper report a build failure. The image is still
    // written and returned so the truncation test can cut it.
    std::vector<unsigned char> image;
    std::string error;
    EXPECT_TRUE(BuildArchiveImage(members, key, &image, &error)) << error;
    WriteFile(folder + ".kpk", image);
    return image;
  }

  // "<missing>" keeps a failed read apart from an empty file, which reads as "".
  static std::string ReadText(const char* path) {
    std::vector<unsigned char> bytes;
    if (!ReadDataFileBytes(path, &bytes)) {
      return "<missing>";
    }
    return std::string(bytes.begin(), bytes.end());
  }

  std::unique_ptr<ScopedTempDir> dir_;
};

TEST_F(DataFileDisk, LooseFilesAreReadByteForByte) {
  std::vector<unsigned char> binary;
  // i * 7 wraps through every byte value, so the loose-file read must be byte exact, including
  // zeros and CR/LF bytes.
  for (int i = 0; i < 700; ++i) {
    binary.push_back(static_cast<unsigned char>(i * 7));
  }
  WriteFile("edit/bin.dat", binary);
  fs::create_directories("edit/folder.dat");
  std::vector<unsigned char> got;
  ASSERT_TRUE(ReadDataFileBytes("edit/bin.dat", &got));
  EXPECT_EQ(got, binary);
  EXPECT_FALSE(ReadDataFileBytes("edit/missing.dat", &got));
  EXPECT_EQ(OpenDataFile("edit/missing.dat", 0), 0);
  // A folder with a .dat name is not a file and does not open.
  EXPECT_EQ(OpenDataFile("edit/folder.dat", 0), 0);
}

// A memory file shadows the loose file of the same path until the memory files are cleared, and a
// memory-only path disappears with them.
TEST_F(DataFileDisk, MemoryFileWinsOverTheLooseFileUntilCleared) {
  WriteFile("save/stage1_score.dat", Bytes("loose"));
  SetMemoryDataFile("save/stage1_score.dat", Bytes("memory"));
  SetMemoryDataFile("save/only_memory.dat", Bytes("m"));
  EXPECT_EQ(ReadText("save/stage1_score.dat"), "memory");
  EXPECT_EQ(ReadText("save/only_memory.dat"), "m");
  ClearMemoryDataFiles();
  EXPECT_EQ(ReadText("save/stage1_score.dat"), "loose");
  EXPECT_EQ(ReadText("save/only_memory.dat"), "<missing>");
}

// Members are listed under "<folder>/" and sorted by name. A nested member keeps its inner path.
TEST_F(DataFileDisk, ArchiveMembersReadBackUnderTheFolderName) {
  std::vector<unsigned char> binary;
  for (int i = 0; i < 3 * 256; ++i) {
    binary.push_back(static_cast<unsigned char>(i));
  }
  WriteArchive("image", {{"a.dat", Bytes("alpha")},
                         {"etc/sky.dat", Bytes("1;Sky\n")},
                         {"bin.dat", binary},
                         {"empty.dat", {}}});
  std::vector<std::string> listed;
  ASSERT_TRUE(ListArchiveMembers("image", &listed));
  EXPECT_EQ(listed, (std::vector<std::string>{"image/a.dat", "image/bin.dat", "image/empty.dat",
                                              "image/etc/sky.dat"}));
  EXPECT_EQ(ReadText("image/a.dat"), "alpha");
  std::vector<unsigned char> got;
  ASSERT_TRUE(ReadDataFileBytes("image/bin.dat", &got));
  EXPECT_EQ(got, binary);

  const int h = OpenDataFile("image/etc/sky.dat", 0);
  ASSERT_GT(h, 0);
  int id = 0;
  char name[512] = "";
  EXPECT_EQ(ScanDataFile(h, "%d[;,]%s\n", &id, name), 2);
  EXPECT_EQ(id, 1);
  EXPECT_STREQ(name, "Sky");
  EXPECT_NE(DataFileAtEnd(h), 0);
  CloseDataFile(h);

  const int empty = OpenDataFile("image/empty.dat", 0);
  ASSERT_GT(empty, 0);
  EXPECT_NE(DataFileAtEnd(empty), 0);
  CloseDataFile(empty);

  // Lookup is by the exact member path: a folder, the bare archive name, a "..", a leading slash,
  // another folder or a path without the folder all miss.
  for (const char* missing : {"image/none.dat", "image/etc", "image/", "image",
                              "image/../image/a.dat", "sound/a.dat", "a.dat", "/image/a.dat"}) {
    EXPECT_EQ(OpenDataFile(missing, 0), 0) << missing;
  }
}

// The loose file wins while it exists. Removing it uncovers the packed member again.
TEST_F(DataFileDisk, LooseFileOverridesTheArchive) {
  WriteArchive("image", {{"a.dat", Bytes("packed")}, {"b.dat", Bytes("packed b")}});
  WriteFile("image/a.dat", Bytes("loose"));
  EXPECT_EQ(ReadText("image/a.dat"), "loose");
  EXPECT_EQ(ReadText("image/b.dat"), "packed b");
  fs::remove("image/a.dat");
  EXPECT_EQ(ReadText("image/a.dat"), "packed");
}

// A mount that failed under the wrong key is not remembered, so the right key mounts it.
TEST_F(DataFileDisk, WrongKeyReadsAsMissingAndTheMountKeepsItsKey) {
  WriteArchive("sound", {{"shot.dat", Bytes("bang")}});
  SetArchiveKey("WrongKey");
  EXPECT_EQ(ReadText("sound/shot.dat"), "<missing>");
  // The failed mount is tried again once the key changes...
  SetArchiveKey(kTestKey);
  EXPECT_EQ(ReadText("sound/shot.dat"), "bang");
  // ...and a mounted archive keeps the key it was opened with.
  SetArchiveKey("WrongKey");
  EXPECT_EQ(ReadText("sound/shot.dat"), "bang");
  CloseDataArchives();
  EXPECT_EQ(ReadText("sound/shot.dat"), "<missing>");
}

// "ABCDEFGHIJKL" is shared by the 16- and 15-character keys, so they open the same archive, while
// the 11-character key does not. Archives are closed first because a mounted archive keeps its
// key.
TEST_F(DataFileDisk, OnlyTwelveKeyCharactersCount) {
  WriteArchive("bgm", {{"t.dat", Bytes("music")}}, "ABCDEFGHIJKLmnop");
  SetArchiveKey("ABCDEFGHIJKLxyz");
  EXPECT_EQ(ReadText("bgm/t.dat"), "music");
  CloseDataArchives();
  SetArchiveKey("ABCDEFGHIJK");
  EXPECT_EQ(ReadText("bgm/t.dat"), "<missing>");
}

// Once mounted, members stay readable even after the .kpk file is deleted from disk.
TEST_F(DataFileDisk, MountedArchiveStaysReadableAfterItsFileIsRemoved) {
  WriteArchive("image", {{"a.dat", Bytes("A")}, {"b.dat", Bytes("B")}});
  EXPECT_EQ(ReadText("image/a.dat"), "A");
  fs::remove("image.kpk");
  EXPECT_EQ(ReadText("image/b.dat"), "B");
}

// A miss does not stop later lookups from mounting a .kpk written afterwards.
TEST_F(DataFileDisk, ArchiveWrittenAfterAMissWillBeFound) {
  EXPECT_EQ(ReadText("image/a.dat"), "<missing>");
  WriteArchive("image", {{"a.dat", Bytes("late")}});
  EXPECT_EQ(ReadText("image/a.dat"), "late");
}

TEST_F(DataFileDisk, TruncatedArchivesReadAsMissing) {
  const std::vector<unsigned char> image =
      WriteArchive("image", {{"a.dat", Bytes("first member")}, {"dir/b.dat", Bytes("second")}});
  EXPECT_EQ(ReadText("image/dir/b.dat"), "second");
  // Every prefix of the image is tried, including the empty file at cut 0. Archives are closed
  // each time so the cut file is mounted afresh.
  for (std::size_t cut = 0; cut < image.size(); ++cut) {
    CloseDataArchives();
    WriteFile("image.kpk", std::vector<unsigned char>(image.begin(), image.begin() + cut));
    EXPECT_EQ(ReadText("image/a.dat"), "<missing>") << "cut at " << cut;
    EXPECT_EQ(ReadText("image/dir/b.dat"), "<missing>") << "cut at " << cut;
  }
}

TEST_F(DataFileDisk, GarbageAndNonFilesReadAsMissing) {
  std::vector<unsigned char> garbage;
  // A fixed-seed linear congruential generator makes the same 5000 garbage bytes on every run.
  unsigned state = 12345;
  for (int i = 0; i < 5000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<unsigned char>(state >> 16));
  }
  WriteFile("image.kpk", garbage);
  // A folder named sound.kpk and an empty bgm.kpk must fail to mount just like garbage does.
  fs::create_directories("sound.kpk");
  WriteFile("bgm.kpk", {});
  EXPECT_EQ(ReadText("image/a.dat"), "<missing>");
  EXPECT_EQ(ReadText("sound/a.dat"), "<missing>");
  EXPECT_EQ(ReadText("bgm/a.dat"), "<missing>");
}

TEST_F(DataFileDisk, PackedFolderIsDeterministicAndScrambled) {
  WriteFile("assets/image/etc/sky.dat", Bytes("sky picture bytes"));
  WriteFile("assets/image/b.dat", Bytes("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"));
  WriteFile("assets/image/zeros.dat", std::vector<unsigned char>(4096, 0));
  std::string error;
  ASSERT_TRUE(PackArchiveFolder("assets/image", "image.kpk", kTestKey, &error)) << error;
  ASSERT_TRUE(PackArchiveFolder("assets/image", "out/again/image.kpk", kTestKey, &error)) << error;
  // Packing the same folder twice gives identical bytes, and the target's missing folders are
  // created.
  const std::vector<unsigned char> first = ReadFile("image.kpk");
  EXPECT_EQ(first, ReadFile("out/again/image.kpk"));
  // Only the two archives: no temporary file is left behind.
  EXPECT_EQ(std::distance(fs::directory_iterator("out/again"), fs::directory_iterator()), 1);

  const std::string raw(first.begin(), first.end());
  // The image shows neither the zip local-header signature nor any member text in the clear.
  EXPECT_EQ(raw.find("PK\x03\x04"), std::string::npos);
  EXPECT_EQ(raw.find("sky picture"), std::string::npos);
  EXPECT_EQ(raw.find(kTestKey), std::string::npos);  // the zero run does not spell the key

  EXPECT_EQ(ReadText("image/etc/sky.dat"), "sky picture bytes");
  std::vector<unsigned char> zeros;
  ASSERT_TRUE(ReadDataFileBytes("image/zeros.dat", &zeros));
  EXPECT_EQ(zeros, std::vector<unsigned char>(4096, 0));

  // A missing source folder fails with an error message and leaves no output file.
  EXPECT_FALSE(PackArchiveFolder("assets/none", "x.kpk", kTestKey, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(fs::exists("x.kpk"));
}

TEST(DataFileArchiveWriter, RefusesNamesTheReaderCannotLookUp) {
  // The refused names are empty, absolute, a doubled slash, "." or ".." segments, a backslash, a
  // drive colon and a trailing slash. The last two sets are a duplicate name and a name used as
  // both a file and a folder.
  const std::vector<std::vector<std::string>> badSets = {
      {""},         {"/abs.dat"}, {"a//b.dat"}, {"./a.dat"}, {"a/../b.dat"},
      {"a\\b.dat"}, {"c:x.dat"},  {"dir/"},     {"a", "a"},  {"a", "a/b"}};
  for (const std::vector<std::string>& names : badSets) {
    std::vector<ArchiveMember> members;
    for (const std::string& name : names) {
      members.push_back({name, Bytes("x")});
    }
    std::vector<unsigned char> image;
    std::string error;
    EXPECT_FALSE(BuildArchiveImage(members, kTestKey, &image, &error)) << names.back();
    EXPECT_FALSE(error.empty()) << names.back();
  }
}

TEST(DataFileArchiveWriter, ScramblingAnyRangeMatchesTheWhole) {
  const ArchiveKey key = MakeArchiveKey(kTestKey);
  std::vector<unsigned char> whole(1000, 0x5a);
  // The second argument is the byte offset in the stream. So scrambling a piece that starts at
  // `start` must equal the same slice of the whole, and scrambling the whole twice from 0 gives
  // back the input.
  ScrambleArchiveBytes(key, 0, whole.data(), whole.size());
  for (std::size_t start : {0u, 1u, 3u, 4u, 5u, 511u, 997u}) {
    std::vector<unsigned char> piece(whole.size() - start, 0x5a);
    ScrambleArchiveBytes(key, start, piece.data(), piece.size());
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), whole.begin() + start)) << start;
  }
  ScrambleArchiveBytes(key, 0, whole.data(), whole.size());
  EXPECT_EQ(whole, std::vector<unsigned char>(1000, 0x5a));
}

TEST_F(DataFileDisk, ArchiveMountedFromMemory) {
  std::vector<unsigned char> image;
  std::string error;
  ASSERT_TRUE(BuildArchiveImage({{"x.dat", Bytes("in memory")}}, kTestKey, &image, &error));
  // An image built in memory is mounted under a folder name without any file. Bytes that are not
  // an archive fail to mount, and nothing is found under their folder.
  ASSERT_TRUE(MountArchiveImage("mem", image));
  EXPECT_EQ(ReadText("mem/x.dat"), "in memory");
  EXPECT_FALSE(MountArchiveImage("junk", Bytes("definitely not a zip")));
  EXPECT_EQ(ReadText("junk/x.dat"), "<missing>");
}

}  // namespace
