// Wide formatting conventions, message boxes, the fallback text and the log's truncation.
#include "services/process_facts.h"
#include "platform/platform.h"
#include "services/messages.h"
#include "services/wide_format.h"
#include "support/test_support.h"
#include "support/fresh_process_test.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrune;
using QuilletTest::Recorder;
using QuilletTest::U8;

namespace {

// Formats into a 256-unit buffer through FormatWideV and converts the result to UTF-8. An invalid
// result becomes "<invalid>", so a rejected format can be compared like any other output.
std::string Format(const char16_t* format, ...) {
  char16_t buffer[256];
  va_list args;
  va_start(args, format);
  FormatResult r = FormatWideV(buffer, 256, format, args);
  va_end(args);
  return r.valid ? U8(buffer) : std::string("<invalid>");
}

TEST(WideFormat, FollowsTheWidePrintfConventionsOnEveryBuild) {
  EXPECT_EQ(Format(u"[%s]", u"wide"), "[wide]");
  EXPECT_EQ(Format(u"[%hs]", "narrow"), "[narrow]");
  EXPECT_EQ(Format(u"[%ls|%S]", u"a", u"b"), "[a|b]");
  // The precision on %hs cuts the narrow argument to its first four characters.
  EXPECT_EQ(Format(u"%.4hs", "abcdefgh"), "abcd");
  EXPECT_EQ(Format(u"%hs", "caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(Format(u"%d %i %u", -5, 7, 4000000000u), "-5 7 4000000000");
  EXPECT_EQ(Format(u"%zu", static_cast<size_t>(123456)), "123456");
  // The length modifiers keep only the low bits. 0x12345 as %hi keeps 0x2345, which is 9029.
  // 0x1FFFF as %hu gives 65535, and 0x1FF as %hhu gives 255.
  EXPECT_EQ(Format(u"%hi %hu %hhu", 0x12345, 0x1FFFF, 0x1FF), "9029 65535 255");
  EXPECT_EQ(Format(u"%5d|%-5d|%05d", 42, 42, 42), "   42|42   |00042");
  EXPECT_EQ(Format(u"%x %X %#x", 255, 255, 255), "ff FF 0xff");
  EXPECT_EQ(Format(u"%c%c", u'O', u'K'), "OK");
  EXPECT_EQ(Format(u"100%%"), "100%");
  EXPECT_EQ(Format(u"%s", static_cast<const char16_t*>(nullptr)), "(null)");
  EXPECT_EQ(Format(u"%.2f", 3.14159), "3.14");
  // An unknown conversion marks the whole result invalid rather than producing partial text.
  EXPECT_EQ(Format(u"%q"), "<invalid>");
}

// A 5-unit buffer holds four characters plus the terminator. The reported length is still the full
// 8, not the number of units written.
TEST(WideFormat, CutsToTheBufferAndTellsTheFullLength) {
  char16_t buffer[5];
  FormatResult r = FormatWide(buffer, 5, u"%s", u"abcdefgh");
  EXPECT_TRUE(r.valid);
  EXPECT_EQ(r.length, 8u);
  EXPECT_EQ(U8(buffer), "abcd");
}

class MessagesTest : public QuilletTest::FreshProcessTest {
 protected:
  // The base setup runs first. The test's own thread is then recorded as MainThreadID before each
  // case.
  void SetUp() override {
    FreshProcessTest::SetUp();
    MainThreadID = Platform::CurrentThreadId();
  }
};

// Every caption gets " - Quillet" appended. In application mode the style is only the error icon.
// In editor mode the task-modal and foreground flags are added to the icon.
TEST_F(MessagesTest, BoxCaptionHasTheSuffixAndStyleDependsOnRunMode) {
  RunMode = RunModeApplication;
  ErrorBox(u"Title", u"Text %d", 5);
  RunMode = RunModeEditor;
  WarningBox(u"Other", u"x");
  ASSERT_EQ(rec.boxes.size(), 2u);
  EXPECT_EQ(rec.boxes[0].caption, "Title - Quillet");
  EXPECT_EQ(rec.boxes[0].text, "Text 5");
  EXPECT_EQ(rec.boxes[0].style, static_cast<unsigned>(Platform::BoxIconError));
  EXPECT_EQ(rec.boxes[1].style,
            static_cast<unsigned>(Platform::BoxIconWarning | Platform::BoxTaskModal | Platform::BoxSetForeground));
}

// A 4000-character argument, an empty format and an empty %s result all fail to format. Each shows
// the fixed fallback text with the usual caption and returns Cancel.
TEST_F(MessagesTest, UnformattableTextShowsTheFallbackAndAnswersCancel) {
  std::u16string huge(4000, u'x');
  struct Case {
    const char16_t* format;
    const char16_t* argument;
  } cases[] = {{u"%s", huge.c_str()}, {u"", nullptr}, {u"%s", u""}};
  for (const Case& c : cases) {
    // Reset clears earlier boxes, so the size check counts only this case's box.
    rec.Reset();
    EXPECT_EQ(ErrorBox(u"T", c.format, c.argument), Platform::AnswerCancel);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].text, "Failed to format a message box. Contact extension developer.");
    EXPECT_EQ(rec.boxes[0].caption, "T - Quillet");
  }
  rec.Reset();
  // 3999 characters still format normally, which places the limit between 3999 and 4000.
  std::u16string fits(3999, u'y');
  ErrorBox(u"T", u"%s", fits.c_str());
  EXPECT_EQ(rec.boxes.at(0).text.size(), 3999u);
}

TEST_F(MessagesTest, YesNoBoxAnswersWhatTheUserPressed) {
  rec.yesNoAnswer = Platform::AnswerYes;
  EXPECT_EQ(YesNoBox(u"Q", u"Sure?"), Platform::AnswerYes);
  rec.yesNoAnswer = Platform::AnswerNo;
  EXPECT_EQ(YesNoBox(u"Q", u"Sure?"), Platform::AnswerNo);
  // There is no reset between the two calls, so index 0 is the first box's style.
  EXPECT_EQ(rec.boxes[0].style, static_cast<unsigned>(Platform::BoxIconWarning | Platform::BoxYesNo));
}

TEST_F(MessagesTest, LongLogLinesAreCutWithTheMarkerAndTheFormatsLineEnd) {
  std::u16string long3000(3000, u'z');
  struct Case {
    const char16_t* format;
    const char* ending;
  } cases[] = {{u"%s\r\n", "\r\n"}, {u"%s\n", "\n"}, {u"%s", ""}};
  for (const Case& c : cases) {
    rec.Reset();
    LogMessage(LogError, c.format, long3000.c_str());
    ASSERT_EQ(rec.logs.size(), 1u);
    EXPECT_EQ(rec.logs[0].level, LogError);
    // The 3000 characters are cut to 2006, followed by the marker. Whatever line ending the format
    // had (CRLF, LF or none) is kept after the marker.
    EXPECT_EQ(rec.logs[0].text, std::string(2006, 'z') + "... [truncated]" + c.ending);
  }
  rec.Reset();
  LogMessage(LogInfo, u"short %d\n", 1);
  EXPECT_EQ(rec.logs.at(0).text, "short 1\n");
}

TEST_F(MessagesTest, FatalErrorLogsAndShowsItsTextBeforeTheProcessEnds) {
  // The body runs in a child process, so the recorder is installed there. The test only checks
  // that the child exits with code 3.
  EXPECT_EXIT(
      {
        Recorder::Instance().Install();
        FatalError(u"Use of %s outside of main thread is forbidden", u"LateInit");
      },
      ::testing::ExitedWithCode(3), "");
  // The same text reported without ending the process shows the log line and the box.
  ReportFatalText(u"Use of %s outside of main thread is forbidden", u"LateInit");
  // ReportFatalText leaves the process running. Its single log line at LogFatal and its "Fatal
  // error" box can therefore be checked here.
  ASSERT_EQ(rec.logs.size(), 1u);
  EXPECT_EQ(rec.logs[0].level, LogFatal);
  EXPECT_EQ(rec.logs[0].text, "Use of LateInit outside of main thread is forbidden");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Fatal error - Quillet");
}

}  // namespace
