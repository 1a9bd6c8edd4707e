// The platform layer's whole-file read and replacing write, run against the system it was built
// for (Linux here, the Windows API under wine64): what each failure answers, and that a write
// that fails at any step leaves the old file byte for byte and no temporary file behind.
#include "platform/whole_file.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#if defined(_WIN32)
#include <share.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

namespace fs = std::filesystem;
using Kestrune::Platform::FileStatus;
using Kestrune::Platform::WriteStep;
using QuilletTest::MakeTempDir;
using QuilletTest::ReadFile;
using QuilletTest::U16;
using QuilletTest::WriteFile;

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::u8path(dir)))
    names.insert(entry.path().filename().u8string());
  return names;
}

// Every write fault set by a test is removed again, whatever the test's outcome.
class WholeFileTest : public ::testing::Test {
 protected:
  void TearDown() override { Kestrune::Platform::InjectWriteFaultForTesting(WriteStep::None); }
  const std::string dir = MakeTempDir("whole-file");
};

TEST_F(WholeFileTest, ReadsEveryByteOrSaysWhyNot) {
  WriteFile(dir + "/data.bin", std::string("\x01\x00\x02\r\n", 5));
  WriteFile(dir + "/empty.bin", "");
  struct Case {
    std::string path;
    FileStatus status;
    std::string bytes;
  };
  const Case cases[] = {
      {dir + "/data.bin", FileStatus::Ok, std::string("\x01\x00\x02\r\n", 5)},  // binary, nothing translated
      {dir + "/empty.bin", FileStatus::Ok, ""},
      {dir + "/missing.bin", FileStatus::NotFound, ""},
      {dir + "/no such folder/x.bin", FileStatus::NotFound, ""},
      {dir, FileStatus::NotAFile, ""},
      {"", FileStatus::NotFound, ""},
  };
  for (const Case& c : cases) {
    std::string bytes = "stale";
    int errorNumber = -1;
    EXPECT_EQ(Kestrune::Platform::ReadWholeFile(U16(c.path), bytes, &errorNumber), c.status) << c.path;
    EXPECT_EQ(bytes, c.bytes) << c.path;
    EXPECT_EQ(errorNumber == 0, c.status == FileStatus::Ok) << c.path;
  }
}

TEST_F(WholeFileTest, ReadsNamesOutsideAscii) {
  const std::string name = dir + "/\u00e9t\u00e9 \u65e5\u672c \U0001F600.xml";
  ASSERT_EQ(Kestrune::Platform::WriteWholeFile(U16(name), "<a/>", 4), FileStatus::Ok);
  std::string bytes;
  EXPECT_EQ(Kestrune::Platform::ReadWholeFile(U16(name), bytes), FileStatus::Ok);
  EXPECT_EQ(bytes, "<a/>");
}

#if !defined(_WIN32)
TEST_F(WholeFileTest, AReadThatFailsPartWayIsReportedWithItsErrorNumber) {
  // The process's memory file opens, but its first page is never mapped: reading it fails.
  std::string bytes = "stale";
  int errorNumber = 0;
  EXPECT_EQ(Kestrune::Platform::ReadWholeFile(u"/proc/self/mem", bytes, &errorNumber), FileStatus::ReadFailed);
  EXPECT_EQ(errorNumber, EIO);
  EXPECT_EQ(bytes, "");
}
#endif

TEST_F(WholeFileTest, AWriteReplacesTheWholeFileAndLeavesNothingElse) {
  const std::string path = dir + "/save.xml";
  WriteFile(path, "an older and much longer content");
  ASSERT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), "new", 3), FileStatus::Ok);
  EXPECT_EQ(ReadFile(path), "new");
  ASSERT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), nullptr, 0), FileStatus::Ok);
  EXPECT_EQ(ReadFile(path), "");
  ASSERT_EQ(Kestrune::Platform::WriteWholeFile(U16(dir + "/fresh.xml"), "x", 1), FileStatus::Ok);
  EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"save.xml", "fresh.xml"}));
}

TEST_F(WholeFileTest, AWriteThatCannotStartSaysWhy) {
  struct Case {
    std::string path;
    FileStatus status;
  } cases[] = {
      {dir + "/no such folder/x.xml", FileStatus::NotFound},
      {dir, FileStatus::NotAFile},
      {"", FileStatus::NotFound},
  };
  WriteFile(dir + "/keep.xml", "kept");
  for (const Case& c : cases) EXPECT_EQ(Kestrune::Platform::WriteWholeFile(U16(c.path), "abc", 3), c.status) << c.path;
  EXPECT_EQ(NamesIn(dir), std::set<std::string>{"keep.xml"});
}

// The heart of a safe save: wherever the write fails, the old file keeps every byte and the
// temporary file is gone; the next write without a fault succeeds.
TEST_F(WholeFileTest, AWriteThatFailsAtAnyStepKeepsTheOldFile) {
  const std::string path = dir + "/progress.xml";
  const std::string old = "<save level=\"1\"/>\n";
  const std::string replacement(100000, 'n');
  struct Case {
    const char* name;
    WriteStep step;
    size_t bytesBeforeFailure;
    FileStatus status;
  } cases[] = {
      {"temporary file cannot be created", WriteStep::Create, 0, FileStatus::OpenFailed},
      {"first write fails", WriteStep::Write, 0, FileStatus::WriteFailed},
      {"disk full part way", WriteStep::Write, 4096, FileStatus::WriteFailed},
      {"flush fails", WriteStep::Flush, 0, FileStatus::WriteFailed},
      {"replace fails (target locked)", WriteStep::Replace, 0, FileStatus::ReplaceFailed},
  };
  for (const Case& c : cases) {
    WriteFile(path, old);
    Kestrune::Platform::InjectWriteFaultForTesting(c.step, c.bytesBeforeFailure);
    EXPECT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), replacement.data(), replacement.size()), c.status)
        << c.name;
    Kestrune::Platform::InjectWriteFaultForTesting(WriteStep::None);
    EXPECT_EQ(ReadFile(path), old) << c.name;
    EXPECT_EQ(NamesIn(dir), std::set<std::string>{"progress.xml"}) << c.name;
  }
  EXPECT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), replacement.data(), replacement.size()), FileStatus::Ok);
  EXPECT_EQ(ReadFile(path), replacement);
}

// A real failure, not the hook: a target the system will not let the write replace.
TEST_F(WholeFileTest, ATargetThatCannotBeReplacedKeepsItsContent) {
#if defined(_WIN32)
  // Another program has the file open and does not share its deletion: neither ReplaceFileW nor
  // MoveFileExW may take its name.
  const std::string path = dir + "/locked.xml";
  WriteFile(path, "old");
  std::wstring widePath;
  for (char16_t c : U16(path)) widePath.push_back(static_cast<wchar_t>(c));
  std::FILE* holder = _wfsopen(widePath.c_str(), L"rb", _SH_DENYNO);
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), "new", 3), FileStatus::ReplaceFailed);
  std::fclose(holder);
  EXPECT_EQ(ReadFile(path), "old");
  EXPECT_EQ(NamesIn(dir), std::set<std::string>{"locked.xml"});
#else
  // A folder that cannot be written: for an ordinary user one without write permission; root
  // writes anywhere, but not into the system's process folder, whose files stay as they are.
  std::string path;
  if (geteuid() != 0) {
    fs::create_directory(fs::u8path(dir + "/read-only"));
    path = dir + "/read-only/progress.xml";
    WriteFile(path, "old");
    fs::permissions(fs::u8path(dir + "/read-only"), fs::perms::owner_read | fs::perms::owner_exec);
  } else {
    path = "/proc/self/cmdline";
  }
  const std::string before = ReadFile(path);
  // No temporary file can be made there: refused (EACCES), or no such entry in /proc (ENOENT).
  EXPECT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), "new", 3),
            geteuid() != 0 ? FileStatus::OpenFailed : FileStatus::NotFound);
  EXPECT_EQ(ReadFile(path), before);
  if (geteuid() != 0) {
    EXPECT_EQ(NamesIn(dir + "/read-only"), std::set<std::string>{"progress.xml"});
    fs::permissions(fs::u8path(dir + "/read-only"), fs::perms::owner_all);
  }
#endif
}

#if !defined(_WIN32)
TEST_F(WholeFileTest, AWriteThroughASymbolicLinkReplacesTheFileItPointsTo) {
  WriteFile(dir + "/real.xml", "old");
  fs::create_symlink("real.xml", fs::u8path(dir + "/link.xml"));
  ASSERT_EQ(Kestrune::Platform::WriteWholeFile(U16(dir + "/link.xml"), "new", 3), FileStatus::Ok);
  EXPECT_TRUE(fs::is_symlink(fs::u8path(dir + "/link.xml")));
  EXPECT_EQ(ReadFile(dir + "/real.xml"), "new");
  EXPECT_EQ(NamesIn(dir), (std::set<std::string>{"real.xml", "link.xml"}));
}

TEST_F(WholeFileTest, TheNewFileKeepsTheOldFilesPermissions) {
  const std::string path = dir + "/shared.xml";
  WriteFile(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_EQ(Kestrune::Platform::WriteWholeFile(U16(path), "new", 3), FileStatus::Ok);
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

TEST(WholeFileStatus, MessagesFollowTheFileName) {
  EXPECT_STREQ(Kestrune::Platform::FileStatusMessage(FileStatus::Ok), "");
  EXPECT_STREQ(Kestrune::Platform::FileStatusMessage(FileStatus::OpenFailed), "cannot be opened");
  EXPECT_STREQ(Kestrune::Platform::FileStatusMessage(FileStatus::ReplaceFailed),
               "cannot be replaced by its new content");
  EXPECT_STREQ(Kestrune::Platform::FileStatusMessage(static_cast<FileStatus>(99)), "unknown file status");
}

}  // namespace
