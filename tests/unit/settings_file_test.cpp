// The settings file: normalisation and look-up as tables over bytes, then the one-time load
// through a real Extensions folder (location, caching, missing file, the three error boxes,
// no retry, concurrent first reads).
#include "core/settings_file.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <share.h>
#else
#include <unistd.h>
#endif

using namespace Kestrune;
using QuilletTest::Recorder;
using QuilletTest::U16;

namespace {

#if defined(_WIN32)
// Paths are built with the host system's separator, but every expected box text below spells the
// location as "Extensions\\Kestrune.ini" with a backslash on both systems.
const std::string kSeparator = "\\";
#else
const std::string kSeparator = "/";
#endif

// A text with embedded zero bytes, taken whole.
template <size_t N>
std::string Bytes(const char (&text)[N]) {
  // N counts the terminating zero of the literal, so N - 1 keeps every byte, including embedded
  // zeros that the const char* constructor would stop at; Bytes("a\0b") has length 3, not 1.
  return std::string(text, N - 1);
}

// Wraps the raw file bytes exactly as the load does before looking up, so these table cases see
// content of the same shape as a real read.
std::string Look(const std::string& fileBytes, const std::string& key) {
  return LookUpSetting(MakeSettingsContent(fileBytes.data(), fileBytes.size()), key.data(), key.size());
}

// ---------------------------------------------------------------------------------------------
// Pure core
// ---------------------------------------------------------------------------------------------

TEST(SettingsNormalise, RemovesOneSpaceOnEachSideOfEveryEquals) {
  struct Case {
    const char* input;
    const char* expected;
  } cases[] = {
      {"a = b", "a=b"},
      {"a  =  b", "a = b"},  // only one space on each side
      {"a==b", "a==b"},
      {"a = = b", "a==b"},   // the space after the first "=" goes, then none is before the second
      {"a =  = b", "a==b"},  // one after the first, one before the second
      {" = ", "="},
      {"=", "="},
      {"", ""},
      {"a\t=\tb", "a\t=\tb"},  // tabs are not spaces
      {"a =\nb = c\r\n", "a=\nb=c\r\n"},
      {"no equals here ", "no equals here "},
  };
  // NormaliseSettings rewrites its argument in place, so each case first copies the literal into a
  // fresh string.
  for (const Case& c : cases) {
    std::string content = c.input;
    NormaliseSettings(content);
    EXPECT_EQ(content, c.expected) << "input \"" << c.input << "\"";
  }
}

TEST(SettingsContent, WrapsTheBytesInLineFeeds) {
  // Even empty input gets both line feeds. The leading one gives the first line the same line-feed
  // prefix as every later line, which the "key at the very start" look-up case relies on.
  EXPECT_EQ(MakeSettingsContent("", 0), "\n\n");
  // Normalisation happens during wrapping: the 5 bytes "K = v" lose the space on each side of "="
  // and become "\nK=v\n".
  EXPECT_EQ(MakeSettingsContent("K = v", 5), "\nK=v\n");
  // A null pointer with length zero is accepted and gives the same content as an empty file.
  EXPECT_EQ(MakeSettingsContent(nullptr, 0), "\n\n");
}

// Taken together, the cases show that a key matches only at the start of a line, exactly and
// case-sensitively, and only when "=" follows it directly. The value runs to the next CR, LF or
// end of content, and a repeated key yields its first line.
TEST(SettingsLookUp, FindsTheValueOfTheFirstLineThatStartsWithTheKey) {
  struct Case {
    const char* name;
    std::string file;
    std::string key;
    std::string expected;
  } cases[] = {
      {"spaces around equals", "Languages = French;UK English\n", "Languages", "French;UK English"},
      {"two spaces after equals keep one", "MsgBoxForMinorUpdate =  true\n", "MsgBoxForMinorUpdate", " true"},
      {"indented key is not found", " Languages=French\n", "Languages", ""},
      {"tab-indented key is not found", "\tLanguages=French\n", "Languages", ""},
      {"CRLF ends the value", "A=1\r\nB=two\r\n", "B", "two"},
      {"lone CR ends the value", "A=v\rmore\n", "A", "v"},
      {"duplicate key gives the first", "Key=first\nKey=second\n", "Key", "first"},
      {"first occurrence empty stays empty", "Key=\nKey=second\n", "Key", ""},
      {"key at the very start", "Languages=French\nOther=1\n", "Languages", "French"},
      {"value at end without line end", "X=1\nLast=end", "Last", "end"},
      {"empty value", "Key=\nOther=1", "Key", ""},
      {"empty file", "", "Key", ""},
      {"case-sensitive key", "languages=French\n", "Languages", ""},
      {"longer key sharing a prefix", "LanguagesOld=a\nLanguages=b\n", "Languages", "b"},
      {"key after equals mid-line", "Other=Languages=x\n", "Languages", ""},
      {"headings and remarks ignored", "[General]\n; remark\nKey = v\n", "Key", "v"},
      {"equals in the value normalised", "Key = a = b\n", "Key", "a=b"},
      {"two spaces before equals keep one in the key", "Key  = v\n", "Key ", "v"},
      {"two spaces before equals hide the bare key", "Key  = v\n", "Key", ""},
      {"bytes pass unchanged", Bytes("Key=a\0\xff\xc3\xa9 b\n"), "Key", Bytes("a\0\xff\xc3\xa9 b")},
      {"empty key matches a line starting with equals", "x\n= v\n", "", "v"},
  };
  // The case name is streamed into the message so a failing row can be identified.
  for (const Case& c : cases) EXPECT_EQ(Look(c.file, c.key), c.expected) << c.name;
}

TEST(SettingsLookUp, WorksOnContentWithoutTheClosingLineFeedAndRejectsANullKey) {
  const std::string content = "\nKey=tail";
  // With no closing line feed, the value runs to the end of the string.
  EXPECT_EQ(LookUpSetting(content, "Key", 3), "tail");
  // The whole line used as a key has no "=" after it in the content, so nothing matches.
  EXPECT_EQ(LookUpSetting(content, "Key=tail", 8), "");
  // A null key answers empty rather than being read.
  EXPECT_EQ(LookUpSetting(content, nullptr, 0), "");
  // Content without even the leading line feed gives empty for any key.
  EXPECT_EQ(LookUpSetting(std::string(), "Key", 3), "");
}

// ---------------------------------------------------------------------------------------------
// The file in the Extensions folder
// ---------------------------------------------------------------------------------------------

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is installed before anything can show a box, and its record from earlier tests
    // is cleared.
    rec.Install();
    rec.Reset();
    root = QuilletTest::MakeTempDir("settings");
    extensions = root + kSeparator + "Extensions";
    std::filesystem::create_directories(extensions + kSeparator + "Unicode");
    // The library sits in Extensions/Unicode, so the settings file is expected one folder up, in
    // Extensions.
    UseLibraryIn(extensions + kSeparator + "Unicode");
    // The loaded settings are kept once per process, so the cached copy from a previous test must
    // be dropped before this test reads.
    QuilletTest::ResetProcessState();
  }
  // Permissions are restored before removal because one test leaves the file with no permissions,
  // which could make remove_all fail. The error_code overloads ignore failures such as a file that
  // was never created.
  void TearDown() override {
    QuilletTest::ResetProcessState();
    Platform::OverrideLibraryPath(u"");
    std::error_code ignored;
    std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(root, ignored);
  }
  static void UseLibraryIn(const std::string& folder) {
    // Only the folder of this path matters; the file name given to the platform need not exist.
    Platform::OverrideLibraryPath(U16(folder + kSeparator + "Quillet.mfx"));
  }
  std::string IniPath() const { return extensions + kSeparator + "Kestrune.ini"; }
  static std::string Read(const std::string& key) { return ReadSetting(key.data(), key.size()); }
  // The count is asserted so that boxes[0] is never read from an empty list.
  void ExpectOneBox(const std::string& text) {
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, "Kestrune SDK error - Quillet");
    EXPECT_EQ(rec.boxes[0].text, text);
    // Masking with 0xF0 keeps only the style bits compared against the error icon constant, so
    // other style flags do not affect the check.
    EXPECT_EQ(rec.boxes[0].style & 0xF0u, static_cast<unsigned>(Platform::BoxIconError));
  }

  // The recorder is a process-wide singleton shared by every test.
  Recorder& rec = Recorder::Instance();
  std::string root;
  std::string extensions;
};

TEST_F(SettingsFileTest, ReadsTheFileBesideTheUnicodeFolderOnceAndKeepsIt) {
  QuilletTest::WriteFile(IniPath(), "Languages = French;UK English\r\nMsgBoxForMinorUpdate =  true\r\n");
  EXPECT_EQ(Read("Languages"), "French;UK English");
  // Normalisation removes only one of the two spaces after "=", so the value keeps a leading
  // space.
  EXPECT_EQ(Read("MsgBoxForMinorUpdate"), " true");
  EXPECT_EQ(Read("Absent"), "");

  // Later edits are not seen: the content is loaded once per process.
  QuilletTest::WriteFile(IniPath(), "Languages=German\n");
  // The file was rewritten, but the first read already loaded and kept the content.
  EXPECT_EQ(Read("Languages"), "French;UK English");
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(SettingsFileTest, LibraryDirectlyInExtensionsReadsTheSameFile) {
  QuilletTest::WriteFile(IniPath(), "Key=v");
  // With the library directly in Extensions, the same file is found. Together with the next test,
  // this shows the file is taken from the Extensions folder, not simply from the library's own
  // folder.
  UseLibraryIn(extensions);
  EXPECT_EQ(Read("Key"), "v");
}

TEST_F(SettingsFileTest, FileInTheLibraryFolderItselfIsNotRead) {
  QuilletTest::WriteFile(extensions + kSeparator + "Unicode" + kSeparator + "Kestrune.ini", "Key=v\n");
  EXPECT_EQ(Read("Key"), "");
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(SettingsFileTest, MissingFileOrUnknownLibraryFolderIsSilentAndEmpty) {
  // Nothing was written, so the first read finds no file and stays silent.
  EXPECT_EQ(Read("Languages"), "");
  EXPECT_TRUE(rec.boxes.empty());

  // A library path without a folder: the file in the current directory is not taken instead.
  QuilletTest::WriteFile(root + kSeparator + "Kestrune.ini", "Languages=French\n");
  // The working directory is changed only for this read and restored before the checks, so later
  // tests do not run in root.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(root);
  // The first read above cached its empty result, so the state is reset to force a new load with
  // the new library path.
  QuilletTest::ResetProcessState();
  // A bare file name has no folder part from which to locate Extensions.
  Platform::OverrideLibraryPath(u"Quillet.mfx");
  const std::string answer = Read("Languages");
  std::filesystem::current_path(previous);
  EXPECT_EQ(answer, "");
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(SettingsFileTest, DirectoryInPlaceOfTheFileIsReportedOnceWithARealCode) {
  std::filesystem::create_directory(IniPath());
#if defined(_WIN32)
  // Opening a directory as a file is refused on Windows with this access-denied code.
  const unsigned code = 5;  // ERROR_ACCESS_DENIED
#else
  const unsigned code = EISDIR;
#endif
  // The failed load returns empty for the key and shows one box carrying the system code.
  EXPECT_EQ(Read("Key"), "");
  ExpectOneBox("Error " + std::to_string(code) + " opening Extensions\\Kestrune.ini.");
  // A second read neither retries nor shows another box, because the failure is kept as the loaded
  // result.
  EXPECT_EQ(Read("Key"), "");
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST_F(SettingsFileTest, QueryFailureShowsTheSystemCodeOnce) {
#if defined(_WIN32)
  // A folder name the system refuses outright.
  extensions = root + kSeparator + "bad|name";
  UseLibraryIn(extensions);
#else
  // A symbolic link that points at itself cannot be followed, even by root.
  std::filesystem::create_symlink(IniPath(), IniPath());
#endif
  uint32_t expectedCode = 0;
  // The expected code is taken from the platform's own query of the same path, so the test does
  // not hard-code a system value that differs between systems.
  ASSERT_EQ(Platform::QueryFile(U16(IniPath()), expectedCode), Platform::FileQuery::Error);
  EXPECT_EQ(Read("Key"), "");
  ExpectOneBox("Error " + std::to_string(expectedCode) + " opening Extensions\\Kestrune.ini.");
  EXPECT_EQ(Read("Key"), "");
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST_F(SettingsFileTest, FileThatCannotBeOpenedIsReportedOnceAndNotRetried) {
  QuilletTest::WriteFile(IniPath(), "Key=v\n");
#if defined(_WIN32)
  // Another program holds the file open for writing; the shared-read open lets no writer in.
  std::wstring widePath;
  // Each UTF-16 unit is copied into a wchar_t, which on Windows is also 16 bits wide.
  for (char16_t c : U16(IniPath())) widePath.push_back(static_cast<wchar_t>(c));
  // _SH_DENYNO lets the load's open proceed, and that open fails only because it refuses to share
  // with a writer; this gives EACCES.
  std::FILE* writer = _wfsopen(widePath.c_str(), L"ab", _SH_DENYNO);
  ASSERT_NE(writer, nullptr);
  EXPECT_EQ(Read("Key"), "");
  // The writer is closed only after the read, so the failure was seen while it still held the
  // file.
  std::fclose(writer);
  ExpectOneBox("Couldn't open Extensions\\Kestrune.ini, error " + std::to_string(EACCES) + ".");
#else
  // Root ignores the permission bits, so the open would succeed and the test would prove nothing.
  if (geteuid() == 0) GTEST_SKIP() << "Linux has no share modes and root opens any file: no open failure to provoke";
  std::filesystem::permissions(IniPath(), std::filesystem::perms::none);
  EXPECT_EQ(Read("Key"), "");
  // Readable again before the checks, so the retry check below would succeed if a retry happened.
  std::filesystem::permissions(IniPath(), std::filesystem::perms::owner_all);
  ExpectOneBox("Couldn't open Extensions\\Kestrune.ini, error " + std::to_string(EACCES) + ".");
#endif
  // The file is readable now, but a failed load is not retried.
  EXPECT_EQ(Read("Key"), "");
  // Still exactly one box, from the first failed open.
  EXPECT_EQ(rec.boxes.size(), 1u);
}

TEST_F(SettingsFileTest, FileThatCannotBeReadIsReportedOnceWithTheErrorNumber) {
#if defined(_WIN32)
  GTEST_SKIP() << "no file on Windows opens and then fails to read";
#else
  // The process's own memory file opens and claims to be a regular file, but reading its first
  // page (never mapped) fails with EIO.
  std::filesystem::create_symlink("/proc/self/mem", IniPath());
  EXPECT_EQ(Read("Key"), "");
  // A read failure uses a third wording, with "file" after the path and the errno value.
  ExpectOneBox("Couldn't read Extensions\\Kestrune.ini file, error " + std::to_string(EIO) + ".");
  EXPECT_EQ(Read("Key"), "");
  EXPECT_EQ(rec.boxes.size(), 1u);
#endif
}

TEST_F(SettingsFileTest, ConcurrentFirstReadsLoadOnce) {
  // The file is large enough that its load takes a while, so a reader that did not wait for the
  // loading thread would see the content half-made; the threads start together.
  const std::string largeFile = "Languages = French\n" + std::string(4 << 20, ';');
  struct Case {
    bool directoryInPlace;
    const char* expected;
    size_t boxes;
  } cases[] = {{false, "French", 0}, {true, "", 1}};
  for (const Case& c : cases) {
    // State and recorder are reset for each case, so the second case loads afresh instead of
    // reusing the first case's result.
    QuilletTest::ResetProcessState();
    rec.Reset();
    std::error_code ignored;
    // remove_all clears either the file or the directory left by the previous case.
    std::filesystem::remove_all(IniPath(), ignored);
    if (c.directoryInPlace)
      std::filesystem::create_directory(IniPath());
    else
      QuilletTest::WriteFile(IniPath(), largeFile);

    std::atomic<bool> go{false};
    // Each thread writes only its own string, so the answers need no lock.
    std::vector<std::string> answers(8);
    std::vector<std::thread> threads;
    for (std::string& answer : answers)
      threads.emplace_back([&answer, &go] {
        while (!go.load()) std::this_thread::yield();
        answer = Read("Languages");
      });
    // Stored only after all eight threads exist.
    go.store(true);
    for (std::thread& t : threads) t.join();
    for (const std::string& answer : answers) EXPECT_EQ(answer, c.expected);
    // Even with eight concurrent first readers, the failing case shows a single box.
    EXPECT_EQ(rec.boxes.size(), c.boxes) << (c.directoryInPlace ? "directory" : "file");
  }
}

}  // namespace
