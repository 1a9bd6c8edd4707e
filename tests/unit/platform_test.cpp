// The platform layer, run against the system it was built for (Linux here, the Windows API
// under wine64 in the win64 build): text conversion, files with wide names, resources, the
// registry, threads, sockets and the sink.
#include "platform/platform.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

using namespace Kestrune::Platform;
using QuilletTest::U16;

namespace {

TEST(PlatformText, ConvertsWellFormedTextBothWays) {
  struct Case {
    const char* utf8;
    std::u16string utf16;
  } cases[] = {{"", u""},
               {"plain", u"plain"},
               {"caf\xc3\xa9", u"caf\u00e9"},
               {"\x7f\xc2\x80\x7f", u"\u007f\u0080\u007f"},  // the last ASCII unit and the first beyond
               {"\xe2\x82\xac 5", u"\u20ac 5"},
               {"\xf0\x9f\x98\x80", u"\U0001F600"},
               {"a\xf4\x8f\xbf\xbf"
                "b",
                u"a\U0010FFFF"
                u"b"}};
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToUtf16(c.utf8, std::char_traits<char>::length(c.utf8)), c.utf16) << c.utf8;
    EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(PlatformText, ReplacesIllFormedInputInsteadOfRejectingIt) {
  EXPECT_EQ(Utf8ToUtf16(std::string("\xff")), u"\ufffd");
  EXPECT_EQ(Utf8ToUtf16(std::string("a\x80"
                                    "b")),
            u"a\ufffd"
            u"b");
  EXPECT_EQ(Utf8ToUtf16(std::string("x\xc0\xafy")).front(), u'x');
  const char16_t loneHigh[] = {u'a', 0xD800, u'b'};
  EXPECT_EQ(Utf16ToUtf8(loneHigh, 3),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(Utf16ToUtf8(u"ab\u00e9", 2), "ab");  // only `length` units, whatever follows
  const char16_t loneLow[] = {0xDC00};
  EXPECT_EQ(Utf16ToUtf8(loneLow, 1), "\xef\xbf\xbd");
  EXPECT_EQ(Utf8ToUtf16(nullptr, 5), u"");
  EXPECT_EQ(Utf16Length(nullptr), 0u);
}

TEST(PlatformFiles, WideNamesOpenAndFileQueriesTellFilesFromFolders) {
  std::string dir = QuilletTest::MakeTempDir("platform");
  std::u16string name = U16(dir + "/\u00e9t\u00e9 \u65e5\u672c.xml");
  FILE* out = OpenFile(name, "wb");
  ASSERT_NE(out, nullptr);
  std::fputs("<a/>", out);
  std::fclose(out);
  FILE* in = OpenFileDenyWrite(name);
  ASSERT_NE(in, nullptr);
  char buffer[8] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, in), 4u);
  std::fclose(in);
  uint32_t error = 0;
  EXPECT_EQ(QueryFile(name, error), FileQuery::IsFile);
  EXPECT_EQ(QueryFile(U16(dir), error), FileQuery::IsDirectory);
  EXPECT_EQ(QueryFile(U16(dir + "/missing.xml"), error), FileQuery::NotFound);
  EXPECT_TRUE(FileExists(name));
  EXPECT_FALSE(FileExists(U16(dir)));
  EXPECT_EQ(OpenFile(U16(dir + "/missing/x.xml"), "rb"), nullptr);
}

TEST(PlatformModule, FindsTheLibrarysResourcesAndPaths) {
  const void* data = nullptr;
  size_t size = 0;
  ASSERT_EQ(FindLibraryResource(u"TAVI", 102, data, size), ResourceStatus::Found);
  EXPECT_EQ(std::string(static_cast<const char*>(data), 1), "{");
  ASSERT_EQ(FindLibraryResource(u"TAVI", 101, data, size), ResourceStatus::Found);
  EXPECT_EQ(std::string(static_cast<const char*>(data) + 1, 3), "PNG");
  EXPECT_EQ(FindLibraryResource(u"TAVI", 103, data, size), ResourceStatus::NotFound);
  EXPECT_FALSE(LibraryPath().empty());
  EXPECT_FALSE(HostProgramPath().empty());
  OverrideLibraryPath(u"C:\\Fusion\\Extensions\\Unicode\\Quillet.mfx");
  EXPECT_EQ(LibraryPath(), u"C:\\Fusion\\Extensions\\Unicode\\Quillet.mfx");
  OverrideLibraryPath(u"");
  uint32_t error = 0;
  EXPECT_TRUE(IsNtdllLoaded(error));
}

TEST(PlatformRegistry, ReadsWhatWasWrittenAndTellsMissingValues) {
  const std::u16string key = u"Software\\QuilletTest\\Platform";
  WriteUserRegistryTextForTesting(key, u"language", u"1036");
  std::u16string value;
  uint32_t error = 0;
  EXPECT_EQ(ReadUserRegistryText(key, u"language", value, error), RegistryStatus::Ok);
  EXPECT_EQ(value, u"1036");
  EXPECT_EQ(ReadUserRegistryText(key, u"missing", value, error), RegistryStatus::NotFound);
  EXPECT_EQ(ReadUserRegistryText(u"Software\\QuilletTest\\NoSuchKey", u"language", value, error),
            RegistryStatus::NotFound);
}

TEST(PlatformThreads, WaitsFinishAndTimeOut) {
  static std::atomic<bool> release{false};
  ThreadHandle quick = StartThread([](void*) -> unsigned { return 0; }, nullptr);
  ASSERT_NE(quick, nullptr);
  EXPECT_EQ(WaitForThread(quick, 5000), WaitResult::Finished);
  ReleaseThread(quick);

  ThreadHandle slow = StartThread(
      [](void*) -> unsigned {
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
      },
      nullptr);
  ASSERT_NE(slow, nullptr);
  EXPECT_EQ(WaitForThread(slow, 20), WaitResult::TimedOut);
  release = true;
  EXPECT_EQ(WaitForThread(slow, 5000), WaitResult::Finished);
  ReleaseThread(slow);
  EXPECT_NE(CurrentThreadId(), 0u);
}

// Recurses through `levels` frames of 64 KB each and answers `levels`; the frames are written
// so that every page of the stack they span is touched.
size_t UseStack(size_t levels) {
  volatile char frame[64 * 1024];
  frame[0] = 1;
  frame[sizeof frame - 1] = 1;
  if (levels == 0) return 0;
  return UseStack(levels - 1) + static_cast<size_t>(frame[0] * frame[sizeof frame - 1]);
}

TEST(PlatformThreads, RunsOnAThreadWithTheStackAskedForAndWaitsForIt) {
  // 24 MB of frames: far beyond a thread's default stack on either system (1 MB on Windows,
  // 8 MB on Linux), so the call survives only on the 64 MB stack it asked for.
  struct Work {
    size_t levels;
    size_t reached;
    uint32_t thread;
  } work{384, 0, 0};
  ASSERT_TRUE(RunOnThreadWithStack(
      size_t{64} << 20,
      [](void* raw) {
        auto* w = static_cast<Work*>(raw);
        w->thread = CurrentThreadId();
        w->reached = UseStack(w->levels);
      },
      &work));
  // The call returned only after the function had finished, on a thread of its own.
  EXPECT_EQ(work.reached, work.levels);
  EXPECT_NE(work.thread, 0u);
  EXPECT_NE(work.thread, CurrentThreadId());

  // A tiny request is raised to the smallest stack the system allows, not refused.
  bool ran = false;
  EXPECT_TRUE(RunOnThreadWithStack(
      1, [](void* raw) { *static_cast<bool*>(raw) = true; }, &ran));
  EXPECT_TRUE(ran);
}

TEST(PlatformSockets, ARefusedConnectionIsReportedAsAValue) {
  uint32_t error = 0;
  // Port 1 on the loopback has no listener on a test machine.
  Socket s = TcpConnect("127.0.0.1", 1, error);
  EXPECT_EQ(s, InvalidSocket);
  EXPECT_NE(error, 0u);
  EXPECT_EQ(TcpConnect("name.invalid", 80, error), InvalidSocket);
}

TEST(PlatformSink, BoxesAndDebugOutputReachTheInstalledSink) {
  QuilletTest::Recorder& rec = QuilletTest::Recorder::Instance();
  rec.Install();
  rec.Reset();
  rec.yesNoAnswer = AnswerYes;
  EXPECT_EQ(ShowMessageBox(nullptr, u"text", u"caption", BoxYesNo | BoxIconWarning), AnswerYes);
  WriteDebugOutput(5, u"line\n");
  WriteDebugOutputNarrow(6, "narrow \xc3\xa9\n");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "caption");
  ASSERT_EQ(rec.logs.size(), 2u);
  EXPECT_EQ(rec.logs[1].level, 6);
  EXPECT_EQ(rec.logs[1].text, "narrow \xc3\xa9\n");
}

}  // namespace
