// The update check's pure parts as tables: the disable list, URL encoding, the server setting,
// the download-address filter, the error decision, the request, the reading of every answer
// class, and the icon notice layouts.
#include "core/update_notice.h"
#include "core/update_response.h"

#include <gtest/gtest.h>

#include <string>

using namespace Kestrune::Update;

namespace {

// The normalised text trims spaces around each name and wraps the list in semicolons. The table
// shows that names match only whole and with the same letter case, so "Quillets", "quillet" and
// "*Quillet" fail. A lone "*" in any position, even padded with spaces, disables the check. An
// empty entry between two semicolons does not stop a later name from matching.
TEST(UpdateDisableList, NormalisesSpacesAroundSemicolonsAndMatchesExactNames) {
  // Even an empty setting gets a leading and a trailing semicolon, so every name in the normalised
  // text sits between two semicolons.
  EXPECT_EQ(NormaliseDisableList(""), ";;");
  EXPECT_EQ(NormaliseDisableList("Other ;  Quillet"), ";Other;Quillet;");
  EXPECT_EQ(NormaliseDisableList("  a  ;  b  "), ";a;b;");
  // Each case pairs a raw setting with whether the check for "Quillet" counts as disabled under
  // it.
  struct Case {
    const char* value;
    bool disabled;
  } cases[] = {
      {"", false},
      {"Quillet", true},
      {"Other ;  Quillet", true},  // another name, a space, ";", two spaces, the name
      {"quillet", false},          // exact case only
      {"*", true},
      {" * ", true},
      {"Other; *", true},  // the wildcard after another name
      {"*;Other", true},   // before it
      {"Other;*;Third", true},
      {"Quillets", false},
      {"Quil let", false},
      {"Other;*Quillet", false},
      {"Other;;Quillet;", true},
  };
  // The streamed value labels any failure with the setting that produced it.
  for (const Case& c : cases) EXPECT_EQ(IsUpdateCheckDisabled(c.value, "Quillet"), c.disabled) << c.value;
}

// Letters and the bytes "-", "_", "." and "~" pass through unchanged. Every other byte, zero and
// bytes above 0x7F included, becomes "%" and two upper-case hex digits: a space gives "%20" and
// "/" gives "%2F".
TEST(UpdateUrlEncode, KeepsUnreservedBytesAndEncodesTheRestInUpperCaseHex) {
  EXPECT_EQ(UrlEncode("Quillet"), "Quillet");
  EXPECT_EQ(UrlEncode("a-b_c.d~e"), "a-b_c.d~e");
  EXPECT_EQ(UrlEncode("a b/&?="), "a%20b%2F%26%3F%3D");
  // The explicit length of 4 keeps the leading zero byte; without it the string would end at that
  // zero and the input would be empty.
  EXPECT_EQ(UrlEncode(std::string("\x00\xff\xc3\xa9", 4)), "%00%FF%C3%A9");
}

// The port is 80 when none is given. A given port must be all digits and between 1 and 65535. Text
// with "@", "/", an empty host or more than one colon is refused, while "bad host" with a space is
// accepted as it stands.
TEST(UpdateServerSetting, TakesHostOrHostAndPort) {
  struct Case {
    const char* text;
    bool ok;
    const char* host;
    uint16_t port;
  } cases[] = {
      {"updates.example", true, "updates.example", 80},
      {"127.0.0.1:8080", true, "127.0.0.1", 8080},
      {"localhost:65535", true, "localhost", 65535},
      {"bad host", true, "bad host", 80},
      {"", false, "", 0},
      {":80", false, "", 0},
      {"host:", false, "", 0},
      {"host:0", false, "", 0},
      {"host:65536", false, "", 0},
      {"host:8o", false, "", 0},
      {"host:123456", false, "", 0},
      {"user@host", false, "", 0},
      {"host/path", false, "", 0},
      {"a:b:80", false, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ServerAddress server;
    // A failing ASSERT returns from the whole test, so host and port are never compared for a case
    // whose success already disagrees.
    ASSERT_EQ(ParseServerAddress(c.text, server), c.ok);
    // For refused text only the result is checked, and the contents of server are not examined.
    if (!c.ok) continue;
    EXPECT_EQ(server.host, c.host);
    EXPECT_EQ(server.port, c.port);
  }
  // Any dotted address whose first part is 127 counts as loopback, and so does "localhost" in any
  // letter case. The next list shows the address needs exactly four non-empty parts of at most
  // three digits each, with nothing trailing.
  for (const char* host : {"127.0.0.1", "127.1.2.3", "localhost", "LocalHost"}) EXPECT_TRUE(IsLoopbackHost(host));
  for (const char* host : {"128.0.0.1", "127.0.0", "127.0.0.1.5", "127.0.0.1x", "127..0.1", "127.0.0.1234", "example"})
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
}

TEST(UpdateDownloadAddress, OnlyPlainHttpAddressesAreOffered) {
  struct Case {
    const char* address;
    bool ok;
  } cases[] = {
      {"https://example.org/get", true},
      {"HTTP://example.org/", true},
      {"http://", false},
      {"https://a b", false},
      {"https://a\tb", false},
      {"https://a\x7f", false},
      {"https://\xc3\xa9", false},
      {"file:///c:/windows/system32/calc.exe", false},
      {"javascript:alert(1)", false},
      {"httpx://a", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsAcceptableDownloadAddress(c.address), c.ok) << c.address;
}

// The four codes in the table each get their own explanation line in the log. When reportAll is
// false, each also gets the not-reporting line, the call returns false and the state stays
// NothingToShow. With reportAll set, or for another code such as 10054 or 11001, the call returns
// true and the state is Error.
TEST(UpdateErrorDecision, SuppressesFourCodesUnlessAllAreReported) {
  struct Case {
    uint32_t code;
    bool reportAll;
    bool reported;
    const char* log;
  } cases[] = {
      {11004, false, false,
       "The DNS provider couldn't find the update server; is your computer offline?\n"
       "Not reporting, as it's an error the user is unlikely to fix.\n"},
      {10061, false, false,
       "The Harkmoor update server is online, but not servicing HTTP requests.\n"
       "Not reporting, as it's an error the user is unlikely to fix.\n"},
      {10060, true, true, "The Harkmoor update server is offline.\n"},
      {22, true, true, "Page's response was unreadable.\n"},
      {22, false, false,
       "Page's response was unreadable.\nNot reporting, as it's an error the user is unlikely to fix.\n"},
      {10054, false, true, ""},
      {11001, false, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    CheckOutcome outcome;
    // This preset text never survives. Every expected log, the empty ones included, shows that the
    // decision replaces whatever log the outcome already held.
    outcome.log = "earlier progress\n";
    EXPECT_EQ(ShouldReportUpdateError(c.code, c.reportAll, outcome), c.reported);
    EXPECT_EQ(outcome.state, c.reported ? UpdateState::Error : UpdateState::NothingToShow);
    EXPECT_EQ(outcome.log, c.log);
  }
}

// The request line carries fixed query values that are already URL-encoded; the space in the
// config becomes %20. The request asks the server to close the connection after one answer. The
// Host header adds ":port" only when the port is not 80, as the 8080 case shows.
TEST(UpdateRequest, IsExactlyTheDocumentedTextAndNamesAPortOnlyWhenNotEighty) {
  EXPECT_EQ(BuildUpdateRequest(ServerAddress{"updates.example", 80}),
            "GET /storage/kestrune_vercheck.php?ext=Quillet&build=2&sdkBuild=20&projConfig=Edittime%20Unicode"
            "&tagRes=disabled&tagReg=disabled&sdkCommitSHA=(unset) HTTP/1.1\r\nHost: updates.example\r\n"
            "Connection: close\r\n\r\n");
  EXPECT_NE(BuildUpdateRequest(ServerAddress{"127.0.0.1", 8080}).find("\r\nHost: 127.0.0.1:8080\r\n"),
            std::string::npos);
  // The description repeats the values the request sends, quoting the extension name both raw and
  // encoded.
  EXPECT_EQ(DescribeUpdateRequest(),
            "Sent update request for ext \"Quillet\", encoded as \"Quillet\", build 2, SDK build 20, config "
            "Edittime%20Unicode, tagging res \"disabled\", reg \"disabled\".\n");
}

// A minimal successful HTTP/1.1 header ending in its blank line; each body case in the table is
// appended to it.
const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

// The body may start with a download-address line. After it comes a class prefix such as "Major
// Update:", a newline and the message, while "None" alone means nothing to show. A refused address
// is logged and dropped. An address with no class after it counts as unreadable and goes through
// the error decision, yet the address is still kept. The status line must be exactly HTTP/1.1, a
// carriage return in the body is an error, and an empty response is treated as an offline server.
TEST(UpdateResponse, EveryAnswerClassAndFault) {
  struct Case {
    const char* name;
    std::string response;
    bool reportAll;
    UpdateState state;
    std::string log;  // the whole log, or (when it starts with "...") its end
    const char* message;
    const char* url;
  } cases[] = {
      {"none", kOk + "None", false, UpdateState::NothingToShow, "Completed OK. Response:\nNone", "None", ""},
      {"major with address", kOk + "https://example.org/dl\nMajor Update:\nVersion 3 is out.", false,
       UpdateState::MajorUpdate, "Completed OK. Response:\nMajor Update:\nVersion 3 is out.", "Version 3 is out.",
       "https://example.org/dl"},
      {"minor", kOk + "Minor Update:\nSmall fix", false, UpdateState::MinorUpdate, "...Small fix", "Small fix", ""},
      {"reinstall", kOk + "Reinstall Needed:\nabc", false, UpdateState::ReinstallNeeded, "...abc", "abc", ""},
      {"sdk", kOk + "SDK Update:\nnew SDK", false, UpdateState::SdkUpdate, "...new SDK", "new SDK", ""},
      {"ext dev error", kOk + "Ext Dev Error:\nbroken", false, UpdateState::ExtDevError, "...broken", "broken", ""},
      {"address line only", kOk + "http://example.org/x", false, UpdateState::NothingToShow,
       "Page's response was unreadable.\nNot reporting, as it's an error the user is unlikely to fix.\n", "",
       "http://example.org/x"},
      {"refused address is dropped", kOk + "https://a\tb\nMajor Update:\nm", false, UpdateState::MajorUpdate,
       "Download address refused: not a plain http(s) address.\nCompleted OK. Response:\nMajor Update:\nm", "m", ""},
      {"prefix is case-sensitive", kOk + "major update:\nm", true, UpdateState::Error,
       "Page's response was unreadable.\nYou should report this to Oro on the Clickteam Discord.", "", ""},
      {"carriage return in body", kOk + "Major Update:\r\nm", false, UpdateState::Error,
       "CR not permitted in update page response.\nMajor Update:\r\nm", "", ""},
      {"404", "HTTP/1.1 404 Not Found\r\n\r\n", false, UpdateState::Error, "HTTP error  404 Not Found", "", ""},
      {"not http", "SSH-2.0-server\r\n", false, UpdateState::Error, "Unexpected non-http response:\nSSH-2.0-server", "",
       ""},
      {"http/1.0", "HTTP/1.0 200 OK\r\n\r\nNone", false, UpdateState::Error,
       "Unexpected non-http response:\nHTTP/1.0 200 OK", "", ""},
      {"no line end", "garbage", false, UpdateState::Error,
       "End of first line not found. Full raw (non-http) response:\ngarbage", "", ""},
      {"no header end", "HTTP/1.1 200 OK\r\nX: y\r\n", false, UpdateState::Error,
       "Malformed HTTP response; end of HTTP header not found.", "", ""},
      {"empty", "", false, UpdateState::NothingToShow,
       "The Harkmoor update server is offline.\nNot reporting, as it's an error the user is unlikely to fix.\n", "",
       ""},
      {"empty reported", "", true, UpdateState::Error, "The Harkmoor update server is offline.\nPage result was empty.",
       "", ""},
      {"zero byte ends the answer", kOk + std::string("None\0Major Update:\nx", 20), false, UpdateState::NothingToShow,
       "...None", "None", ""},
      {"zero byte first", std::string("\0HTTP/1.1 200 OK\r\n\r\nNone", 24), true, UpdateState::Error,
       "...Page result was empty.", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CheckOutcome outcome;
    // The size is passed so that zero bytes inside the response reach the reader. The reader stops
    // at the first zero: one after "None" hides the rest, and one as the very first byte makes the
    // answer empty despite the valid header after it.
    ReadUpdateResponse(c.response.data(), c.response.size(), c.reportAll, outcome);
    EXPECT_EQ(outcome.state, c.state);
    // The rfind with position 0 only tests whether the expected log starts with "...". Those cases
    // compare just the end of the real log.
    if (c.log.rfind("...", 0) == 0) {
      const std::string tail = c.log.substr(3);
      // Checking the length first keeps the subtraction below from wrapping around, which would
      // make substr throw.
      ASSERT_GE(outcome.log.size(), tail.size()) << outcome.log;
      EXPECT_EQ(outcome.log.substr(outcome.log.size() - tail.size()), tail);
    } else {
      EXPECT_EQ(outcome.log, c.log);
    }
    EXPECT_EQ(outcome.message, c.message);
    EXPECT_EQ(outcome.url, c.url);
  }
}

// Only the three update kinds get a notice layout. Every other state, errors and SDK updates
// included, answers nullptr; the spot checks cover position, line count, text, line height and
// colour.
TEST(UpdateIconNotice, LayoutsOfTheThreeUpdateKinds) {
  const IconNoticeLayout* major = IconNoticeLayoutFor(UpdateState::MajorUpdate);
  const IconNoticeLayout* minor = IconNoticeLayoutFor(UpdateState::MinorUpdate);
  const IconNoticeLayout* reinstall = IconNoticeLayoutFor(UpdateState::ReinstallNeeded);
  // Stops the test before a null layout could be dereferenced below.
  ASSERT_TRUE(major && minor && reinstall);
  EXPECT_EQ(major->backdrop.top, 8);
  EXPECT_EQ(major->backdrop.right, 30);
  EXPECT_EQ(major->lineCount, 3);
  // The line text is read up to its terminating zero into a std::u16string, so the contents are
  // compared rather than the pointers.
  EXPECT_EQ(std::u16string(major->lines[0].text), u"MAJOR");
  EXPECT_EQ(major->textColour.red, 240);
  EXPECT_EQ(minor->backdropColour.red, 60);
  EXPECT_EQ(minor->textColour.blue, 180);
  EXPECT_EQ(std::u16string(reinstall->lines[0].text), u"REINSTL");
  EXPECT_EQ(reinstall->lines[1].y, 23);
  for (UpdateState other : {UpdateState::Running, UpdateState::Disabled, UpdateState::NothingToShow, UpdateState::Error,
                            UpdateState::ExtDevError, UpdateState::SdkUpdate})
    EXPECT_EQ(IconNoticeLayoutFor(other), nullptr);
}

}  // namespace
