// The update check against a loopback HTTP server that each test starts on a free port: the
// request on the wire, one case per answer class and failure, the timeouts and the cap, the
// thread with the settings file and Free's wait, the notice boxes and drawing, the download
// offer, and a start/unload loop that must leave no thread or socket behind.
#include "core/settings_file.h"
#include "core/update_checker.h"
#include "core/update_notice.h"
#include "platform/platform.h"
#include "services/process_facts.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
using RawSocket = SOCKET;
const RawSocket kNoSocket = INVALID_SOCKET;
void CloseRaw(RawSocket s) {
  closesocket(s);
}
#else
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
using RawSocket = int;
const RawSocket kNoSocket = -1;
void CloseRaw(RawSocket s) {
  close(s);
}
#endif

using namespace Kestrune;
using namespace Kestrune::Update;
using QuilletTest::Recorder;

namespace {

// Sending to a checker that has already closed its end must fail with an error, not end the
// test process with a broken-pipe signal.
#if defined(_WIN32)
constexpr int kSendFlags = 0;
#else
constexpr int kSendFlags = MSG_NOSIGNAL;
#endif

// A one-connection-at-a-time HTTP stand-in on 127.0.0.1 and a free port.
class LoopbackServer {
 public:
  // Answer: sends the answer and closes. Silent: never answers, holds the connection until the
  // server stops. CloseAtOnce: closes without answering. Trickle: sends the answer one byte at a
  // time, one every `delayMs`, then closes.
  enum class Mode { Answer, Silent, CloseAtOnce, Trickle };

  // `delayMs`: how long an Answer server waits after the request before it answers, or a
  // Trickle server between two bytes.
  LoopbackServer(Mode mode, std::string answer, int delayMs = 0)
      : mode_(mode), answer_(std::move(answer)), delayMs_(delayMs) {
#if defined(_WIN32)
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 4);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
  }
  ~LoopbackServer() {
    stop_ = true;
    thread_.join();
    CloseRaw(listener_);
#if defined(_WIN32)
    WSACleanup();
#endif
  }
  uint16_t Port() const {
    return port_;
  }
  std::string Address() const {
    return "127.0.0.1:" + std::to_string(port_);
  }
  std::string Received() {
    std::lock_guard<std::mutex> lock(mutex_);
    return received_;
  }
  int Connections() const {
    return connections_;
  }

 private:
  bool Readable(RawSocket s, int ms) {
#if defined(_WIN32)
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval wait{0, ms * 1000};
    return select(0, &set, nullptr, nullptr, &wait) > 0;
#else
    pollfd p{s, POLLIN, 0};
    return poll(&p, 1, ms) > 0;
#endif
  }
  void Serve() {
    while (!stop_) {
      if (!Readable(listener_, 20)) continue;
      RawSocket client = accept(listener_, nullptr, nullptr);
      if (client == kNoSocket) continue;
      ++connections_;
      {
        // The request ends with an empty line and one zero byte. It is read whole in every mode,
        // so that closing sends an orderly end rather than a reset.
        std::string request;
        char buffer[512];
        while (!stop_ && request.find(std::string("\r\n\r\n\0", 5)) == std::string::npos) {
          if (!Readable(client, 20)) continue;
          const int n = static_cast<int>(recv(client, buffer, sizeof buffer, 0));
          if (n <= 0) break;
          request.append(buffer, static_cast<size_t>(n));
        }
        {
          std::lock_guard<std::mutex> lock(mutex_);
          received_ = request;
        }
        if (mode_ == Mode::Answer) {
          const auto answerAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs_);
          while (!stop_ && std::chrono::steady_clock::now() < answerAt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          size_t sent = 0;
          while (sent < answer_.size()) {
            const int chunk = static_cast<int>(std::min<size_t>(answer_.size() - sent, 65536));
            const int n = static_cast<int>(send(client, answer_.data() + sent, chunk, kSendFlags));
            if (n <= 0) break;  // the checker stopped reading (the cap)
            sent += static_cast<size_t>(n);
          }
        } else if (mode_ == Mode::Trickle) {
          for (size_t at = 0; at < answer_.size() && !stop_; ++at) {
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
            if (send(client, answer_.data() + at, 1, kSendFlags) <= 0) break;  // the checker gave up
          }
        } else if (mode_ == Mode::Silent) {
          while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
      }
      CloseRaw(client);
    }
  }

  Mode mode_;
  std::string answer_;
  int delayMs_;
  RawSocket listener_ = kNoSocket;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> connections_{0};
  std::mutex mutex_;
  std::string received_;
};

const std::string kOk = "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\n";

CheckSettings Against(const std::string& server, bool reportAll = false, const std::string& disable = "",
                      uint32_t answerMs = kAnswerTimeoutMs) {
  CheckSettings settings;
  settings.timeouts.answerMs = answerMs;
  settings.server = server;
  settings.reportAll = reportAll;
  settings.disableList = disable;
  return settings;
}

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Instance().Install();
    Recorder::Instance().Reset();
  }
};

TEST_F(UpdateCheckTest, SendsTheRequestWithItsZeroByte) {
  LoopbackServer server(LoopbackServer::Mode::Answer, kOk + "None");
  const CheckOutcome outcome = RunUpdateCheck(Against(server.Address()));
  EXPECT_EQ(outcome.state, UpdateState::NothingToShow);
  const std::string expected = BuildUpdateRequest(ServerAddress{"127.0.0.1", server.Port()});
  EXPECT_EQ(server.Received(), expected + std::string(1, '\0'));
  EXPECT_EQ(outcome.log, "Connecting...\nConnected to update server.\n" + DescribeUpdateRequest() +
                             "Result follows:\nCompleted OK. Response:\nNone");
}

TEST_F(UpdateCheckTest, AnswerClassesAndFailuresAgainstTheLoopbackServer) {
  const std::string big = kOk + "Major Update:\n" + std::string(4 * 1024 * 1024, 'x');
  // A server that never answers is given a short answer deadline, which ends the check as the
  // full one would.
  struct Case {
    const char* name;
    LoopbackServer::Mode mode;
    std::string answer;
    bool reportAll;
    UpdateState state;
    const char* logEnd;
  } cases[] = {
      {"none is silent", LoopbackServer::Mode::Answer, kOk + "None", false, UpdateState::NothingToShow, "None"},
      {"major with address", LoopbackServer::Mode::Answer, kOk + "https://example.org/dl\nMajor Update:\nv3", false,
       UpdateState::MajorUpdate, "Major Update:\nv3"},
      {"carriage returns", LoopbackServer::Mode::Answer, kOk + "None\r\n", false, UpdateState::Error,
       "CR not permitted in update page response.\nNone\r\n"},
      {"404", LoopbackServer::Mode::Answer, "HTTP/1.1 404 Not Found\r\n\r\n", false, UpdateState::Error,
       "HTTP error  404 Not Found"},
      {"closes at once", LoopbackServer::Mode::CloseAtOnce, "", true, UpdateState::Error,
       "The Harkmoor update server is offline.\nPage result was empty."},
      {"closes at once, suppressed", LoopbackServer::Mode::CloseAtOnce, "", false, UpdateState::NothingToShow,
       "Not reporting, as it's an error the user is unlikely to fix.\n"},
      {"never answers", LoopbackServer::Mode::Silent, "", true, UpdateState::Error,
       "The Harkmoor update server is offline.\nError with recv()."},
      {"several megabytes", LoopbackServer::Mode::Answer, big, true, UpdateState::Error,
       "Page's response was unreadable.\nUpdate page response is larger than 65536 bytes."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(c.mode, c.answer);
    const uint32_t answerMs = c.mode == LoopbackServer::Mode::Silent ? 700 : kAnswerTimeoutMs;
    const CheckOutcome outcome = RunUpdateCheck(Against(server.Address(), c.reportAll, "", answerMs));
    EXPECT_EQ(outcome.state, c.state);
    const std::string end = c.logEnd;
    ASSERT_GE(outcome.log.size(), end.size()) << outcome.log;
    EXPECT_EQ(outcome.log.substr(outcome.log.size() - end.size()), end);
  }
}

// Servers across the internet answer late; every answer within the time limits is heard. The
// checks are independent (each has its own socket and outcome), so they run side by side: the
// test lasts as long as its slowest server, not the sum of their delays.
TEST_F(UpdateCheckTest, SlowServersAreHeard) {
  const int delays[] = {200, 600, 2000, 4000};
  std::vector<std::unique_ptr<LoopbackServer>> servers;
  std::vector<std::future<CheckOutcome>> outcomes;
  for (int delayMs : delays) {
    servers.push_back(std::make_unique<LoopbackServer>(LoopbackServer::Mode::Answer, kOk + "Major Update:\nv3", delayMs));
    outcomes.push_back(std::async(std::launch::async, RunUpdateCheck, Against(servers.back()->Address())));
  }
  for (size_t i = 0; i < outcomes.size(); ++i) {
    SCOPED_TRACE(delays[i]);
    const CheckOutcome outcome = outcomes[i].get();
    EXPECT_EQ(outcome.state, UpdateState::MajorUpdate) << outcome.log;
    EXPECT_EQ(outcome.message, "v3");
  }
}

// The answer limit covers the whole answer, not each receive: a server whose every byte comes
// well within the limit but whose whole answer takes longer is cut off at the limit, and its
// answer is not heard.
TEST_F(UpdateCheckTest, ATricklingAnswerEndsAtTheWholeAnswersLimit) {
  const std::string answer = kOk + "Major Update:\nv3";
  const int byteEveryMs = 50;  // the answer takes about 3 s in all
  const uint32_t limitMs = 1000;
  LoopbackServer server(LoopbackServer::Mode::Trickle, answer, byteEveryMs);
  const auto start = std::chrono::steady_clock::now();
  const CheckOutcome outcome = RunUpdateCheck(Against(server.Address(), true, "", limitMs));
  const auto tookMs =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(outcome.state, UpdateState::Error) << outcome.log;
  EXPECT_EQ(outcome.message, "");
  const std::string end = "Error with recv().";
  ASSERT_GE(outcome.log.size(), end.size()) << outcome.log;
  EXPECT_EQ(outcome.log.substr(outcome.log.size() - end.size()), end);
  EXPECT_GE(tookMs, static_cast<long long>(limitMs));
  EXPECT_LT(tookMs, static_cast<long long>(answer.size()) * byteEveryMs - 500) << "the whole answer was awaited";
}

TEST_F(UpdateCheckTest, RefusedConnectionAndUnresolvableNameReportTheirOwnCodes) {
  uint16_t closedPort;
  {
    LoopbackServer server(LoopbackServer::Mode::CloseAtOnce, "");
    closedPort = server.Port();
  }
  CheckOutcome refused = RunUpdateCheck(Against("127.0.0.1:" + std::to_string(closedPort), true));
  EXPECT_EQ(refused.state, UpdateState::Error);
  EXPECT_EQ(refused.log,
            "The Harkmoor update server is online, but not servicing HTTP requests.\n"
            "Connect failed, error number 10061.");
  EXPECT_EQ(RunUpdateCheck(Against("127.0.0.1:" + std::to_string(closedPort))).state, UpdateState::NothingToShow);

  // A name that cannot be a host name is refused without asking any resolver.
  CheckOutcome unresolved = RunUpdateCheck(Against("bad host", true));
  EXPECT_EQ(unresolved.state, UpdateState::Error);
  EXPECT_EQ(unresolved.log,
            "The DNS provider couldn't find the update server; is your computer offline?\n"
            "DNS lookup of \"bad host\" failed, error 11004.");
}

TEST_F(UpdateCheckTest, DisabledChecksAndTheBuiltInServerContactNobody) {
  LoopbackServer server(LoopbackServer::Mode::Answer, kOk + "None");
  struct Case {
    const char* name;
    CheckSettings settings;
    UpdateState state;
    const char* log;
  } cases[] = {
      {"disabled for this product", Against(server.Address(), false, "Other ;  Quillet"), UpdateState::Disabled,
       "Update check was disabled."},
      {"disabled for all", Against(server.Address(), false, "*"), UpdateState::Disabled, "Update check was disabled."},
      {"no server at all", Against(""), UpdateState::Disabled,
       *BuiltInUpdateServer() ? "Update check was disabled: only a loopback server named by \"UpdateServer\" is "
                                "asked here.\n"
                              : "Update check was disabled: this build names no update server.\n"},
      {"non-loopback server under test", Against("example.org:80"), UpdateState::Disabled,
       "Update check was disabled: only a loopback server named by \"UpdateServer\" is asked here.\n"},
      {"unreadable setting", Against("host:port"), UpdateState::Error,
       "The update server \"host:port\" is not a host name or host:port.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CheckOutcome outcome = RunUpdateCheck(c.settings);
    EXPECT_EQ(outcome.state, c.state);
    EXPECT_EQ(outcome.log, c.log);
  }
  EXPECT_EQ(server.Connections(), 0);
}

// ---------------------------------------------------------------------------------------------
// The thread, the settings file, the notice and Free's wait
// ---------------------------------------------------------------------------------------------

struct DrawCall {
  std::string what;
  NoticeRect rect;
  NoticeColour colour;
  std::vector<std::u16string> lines;
};

class RecordingCanvas : public IconNoticeCanvas {
 public:
  explicit RecordingCanvas(int width, bool alpha) : width_(width), alpha_(alpha) {}
  int Width() const override { return width_; }
  bool HasAlpha() const override { return alpha_; }
  void MakeOpaque(const NoticeRect& rect) override { calls.push_back({"opaque", rect, {}, {}}); }
  void Fill(const NoticeRect& rect, NoticeColour colour) override { calls.push_back({"fill", rect, colour, {}}); }
  void DrawLines(const NoticeLine* lines, int count, NoticeColour colour) override {
    DrawCall call{"text", {}, colour, {}};
    for (int i = 0; i < count; ++i) call.lines.push_back(lines[i].text);
    calls.push_back(call);
  }
  std::vector<DrawCall> calls;

 private:
  int width_;
  bool alpha_;
};

std::vector<std::u16string> opened;

class UpdateThreadTest : public UpdateCheckTest {
 protected:
  void SetUp() override {
    UpdateCheckTest::SetUp();
    dir_ = QuilletTest::MakeTempDir("update");
    Platform::OverrideLibraryPath(QuilletTest::U16(dir_ + "/Quillet.mfx"));
    Platform::SetOpenAddressHook([](void*, const char16_t* address) { opened.push_back(address); }, nullptr);
    opened.clear();
    RunMode = RunModeEditor;
    MainThreadID = Platform::CurrentThreadId();
  }
  void TearDown() override {
    ResetUpdateCheckerForTesting();
    ResetUpdateNoticeForTesting();
    ResetSettingsForTesting();
    Platform::SetOpenAddressHook(nullptr, nullptr);
    Platform::OverrideLibraryPath(u"");
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  void Settings(const std::string& text) {
    QuilletTest::WriteFile(dir_ + "/Kestrune.ini", text);
    ResetSettingsForTesting();
  }
  // Starts the checker and waits for its result as the editor would, by polling (finely: a
  // loopback check ends within a millisecond or two, and a test runs two hundred of them).
  UpdateState StartAndWait() {
    StartUpdateChecker();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadUpdateResult().state == UpdateState::Running && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return ReadUpdateResult().state;
  }
  std::string dir_;
};

TEST_F(UpdateThreadTest, MajorUpdateDrawsTheNoticeOnceAndOffersTheAddress) {
  LoopbackServer server(LoopbackServer::Mode::Answer, kOk + "https://example.org/dl\nMajor Update:\nVersion 3");
  Settings("UpdateServer=" + server.Address() + "\n");
  Recorder& rec = Recorder::Instance();
  rec.yesNoAnswer = Platform::AnswerYes;
  RecordingCanvas icon(32, true);

  ShowUpdateNotice(&icon);  // before the check started: nothing
  EXPECT_TRUE(rec.boxes.empty());
  ASSERT_EQ(StartAndWait(), UpdateState::MajorUpdate);
  ShowUpdateNotice(&icon);
  ShowUpdateNotice(&icon);  // once only
  rec.yesNoAnswer = Platform::AnswerNo;

  ASSERT_EQ(icon.calls.size(), 3u);
  EXPECT_EQ(icon.calls[0].what, "opaque");
  EXPECT_EQ(icon.calls[1].what, "fill");
  EXPECT_EQ(icon.calls[1].colour.red, 80);
  EXPECT_EQ(icon.calls[2].lines, (std::vector<std::u16string>{u"MAJOR", u"UPDATE", u"NEEDED"}));
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Quillet update notice");
  EXPECT_EQ(rec.boxes[0].text, "Major update for Quillet:\nVersion 3\n\nhttps://example.org/dl");
  EXPECT_EQ(rec.boxes[0].style, Platform::BoxYesNo | Platform::BoxIconInformation | 0x100u);
  EXPECT_EQ(opened, (std::vector<std::u16string>{u"https://example.org/dl"}));
}

TEST_F(UpdateThreadTest, NoticeBoxesOfEachKind) {
  struct Case {
    const char* name;
    std::string body;
    std::string settings;
    int canvasWidth;
    size_t drawCalls;
    const char* caption;  // null: no box
    const char* text;
  } cases[] = {
      {"minor without box", "Minor Update:\nfix", "", 32, 2, nullptr, ""},
      {"minor with box", "Minor Update:\nfix", "MsgBoxForMinorUpdate=true\n", 32, 2, "update notice - Quillet",
       "Minor update for Quillet:\nfix"},
      {"major box suppressed", "Major Update:\nv3", "MsgBoxForMajorUpdate=false\n", 32, 2, nullptr, ""},
      {"short reinstall text", "Reinstall Needed:\nabc", "", 32, 2, nullptr, ""},
      {"reinstall", "Reinstall Needed:\nplease", "", 32, 2, "Reinstall needed - Quillet",
       "Reinstalled needed for Quillet:\nplease"},
      {"icon not 32 wide", "Major Update:\nv3", "", 48, 0, "Kestrune error - Quillet",
       "Quillet's icon width is not 32. Contact the extension developer."},
      {"sdk", "SDK Update:\nnew", "", 32, 0, "SDK update notice - Quillet", "SDK update for Quillet:\nnew"},
      {"ext dev error", "Ext Dev Error:\nbad", "", 32, 0, "Update check error - Quillet",
       "Extension developer error occurred while checking for extension updates:\nbad"},
      {"error", "Strange", "ReportAllUpdateCheckErrors=true\n", 32, 0, "Update check error - Quillet",
       "Error occurred while checking for extension updates:\nPage's response was unreadable.\n"
       "You should report this to Oro on the Clickteam Discord."},
      {"disabled", "None", "DisableUpdateCheckFor=Quillet\n", 32, 0, nullptr, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LoopbackServer server(LoopbackServer::Mode::Answer, kOk + c.body);
    Settings(c.settings + "UpdateServer=" + server.Address() + "\n");
    Recorder::Instance().Reset();
    RecordingCanvas icon(c.canvasWidth, false);
    ASSERT_NE(StartAndWait(), UpdateState::Running);
    ShowUpdateNotice(&icon);
    EXPECT_EQ(icon.calls.size(), c.drawCalls);
    const std::vector<QuilletTest::RecordedBox>& boxes = Recorder::Instance().boxes;
    if (!c.caption) {
      EXPECT_TRUE(boxes.empty());
    } else {
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxes[0].caption, c.caption);
      EXPECT_EQ(boxes[0].text, c.text);
    }
    ResetUpdateCheckerForTesting();
    ResetUpdateNoticeForTesting();
  }
}

TEST_F(UpdateThreadTest, OutsideTheEditorTheCheckerRefusesToStart) {
  RunMode = RunModeApplication;
  StartUpdateChecker();
  ASSERT_EQ(Recorder::Instance().boxes.size(), 1u);
  EXPECT_EQ(Recorder::Instance().boxes[0].caption, "Critial error - Quillet");
  EXPECT_EQ(Recorder::Instance().boxes[0].text, "The update checker is running during the wrong mode.");
  EXPECT_EQ(ReadUpdateResult().state, UpdateState::Running);
}

// A listener whose queue of unaccepted connections is full: the next connection to it stalls
// (the system drops its opening packet), as a connect to a server far away does.
class StalledListener {
 public:
  StalledListener() {
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener_, 0);
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Fills the queue with connections that are never accepted.
    for (RawSocket& filler : fillers_) {
      filler = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
#if defined(_WIN32)
      u_long nonBlocking = 1;
      ioctlsocket(filler, FIONBIO, &nonBlocking);
#else
      fcntl(filler, F_SETFL, O_NONBLOCK);
#endif
      connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // lets the handshakes settle
  }
  ~StalledListener() {
    for (RawSocket filler : fillers_) CloseRaw(filler);
    CloseRaw(listener_);
  }
  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

 private:
  RawSocket listener_ = kNoSocket;
  RawSocket fillers_[4] = {kNoSocket, kNoSocket, kNoSocket, kNoSocket};
  uint16_t port_ = 0;
};

// A resolver that never answers until the test lets it go.
struct StalledResolver {
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  static bool Ask(void* user, const char*, uint32_t&, uint32_t& error) {
    auto* self = static_cast<StalledResolver*>(user);
    std::unique_lock<std::mutex> lock(self->mutex);
    self->released.wait(lock, [self] { return self->release; });
    error = Platform::SocketErrorNameNotFound;
    return false;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
    released.notify_all();
  }
};

// Free during a stalled lookup, connect and receive: the check is cancelled, the thread ends by
// itself (never terminated) and Free returns well within its 3000 ms.
TEST_F(UpdateThreadTest, FreeCancelsAStalledCheckAndTheThreadEndsByItself) {
  LoopbackServer silent(LoopbackServer::Mode::Silent, "");
  StalledListener stalled;
  // Released (and the system's resolver back) on every way out of the test.
  struct ResolverGuard {
    StalledResolver resolver;
    ~ResolverGuard() {
      Platform::SetResolverHookForTesting(nullptr, nullptr);
      resolver.Release();
    }
  } guard;
  struct Case {
    const char* name;
    std::string server;
    bool stalledResolver;
    const char* stalledAfter;  // the log up to the stalled step
  } cases[] = {
      {"lookup", "localhost:" + std::to_string(silent.Port()), true, ""},
      {"connect", stalled.Address(), false, "Connecting...\n"},
      {"receive", silent.Address(), false, "Result follows:\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings("UpdateServer=" + c.server + "\n");
    Platform::SetResolverHookForTesting(c.stalledResolver ? &StalledResolver::Ask : nullptr, &guard.resolver);
    StartUpdateChecker();
    ASSERT_TRUE(HasUpdateCheckThread());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // lets the check reach its stall
    EXPECT_EQ(ReadUpdateResult().state, UpdateState::Running);
    const auto freed = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForUpdateCheckerAtUnload(), UnloadWait::Ended);
    EXPECT_LT(std::chrono::steady_clock::now() - freed, std::chrono::milliseconds(kUnloadWaitMs));
    const UpdateResult result = ReadUpdateResult();
    EXPECT_EQ(result.state, UpdateState::NothingToShow);
    const std::string end = std::string(c.stalledAfter) + "Update check was cancelled: the extension is being unloaded.\n";
    ASSERT_GE(result.log->size(), end.size()) << *result.log;
    EXPECT_EQ(result.log->substr(result.log->size() - end.size()), end);
    EXPECT_EQ(WaitForUpdateCheckerAtUnload(), UnloadWait::NoThread);  // nothing left to wait for
    ResetUpdateCheckerForTesting();
  }
}

TEST_F(UpdateThreadTest, WithoutAServerNoThreadStartsAndNothingIsAsked) {
  if (*BuiltInUpdateServer()) GTEST_SKIP() << "this build names an update server";
  Settings("ReportAllUpdateCheckErrors=true\n");
  StartUpdateChecker();
  EXPECT_FALSE(HasUpdateCheckThread());
  const UpdateResult result = ReadUpdateResult();
  EXPECT_EQ(result.state, UpdateState::Disabled);
  EXPECT_EQ(*result.log, "Update check was disabled: this build names no update server.\n");
  RecordingCanvas icon(32, true);
  ShowUpdateNotice(&icon);
  EXPECT_TRUE(icon.calls.empty());
  EXPECT_TRUE(Recorder::Instance().boxes.empty());
  EXPECT_EQ(WaitForUpdateCheckerAtUnload(), UnloadWait::NoThread);
}

#if !defined(_WIN32)
size_t CountEntries(const char* folder) {
  size_t n = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    (void)entry;
    ++n;
  }
  return n;
}
#endif

TEST_F(UpdateThreadTest, StartAndUnloadTwoHundredTimesLeavesNoThreadOrSocket) {
  LoopbackServer server(LoopbackServer::Mode::Answer, kOk + "None");
  Settings("UpdateServer=" + server.Address() + "\n");
#if defined(_WIN32)
  DWORD handlesBefore = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handlesBefore);
#else
  const size_t descriptorsBefore = CountEntries("/proc/self/fd");
  const size_t threadsBefore = CountEntries("/proc/self/task");
#endif
  for (int i = 0; i < 200; ++i) {
    ASSERT_EQ(StartAndWait(), UpdateState::NothingToShow) << "round " << i;
    ASSERT_EQ(WaitForUpdateCheckerAtUnload(), UnloadWait::Ended) << "round " << i;
    ResetUpdateCheckerForTesting();
  }
  EXPECT_EQ(server.Connections(), 200);
#if defined(_WIN32)
  DWORD handlesAfter = 0;
  GetProcessHandleCount(GetCurrentProcess(), &handlesAfter);
  EXPECT_LE(handlesAfter, handlesBefore + 4) << "a few handles of the system's own may come and go";
#else
  EXPECT_EQ(CountEntries("/proc/self/fd"), descriptorsBefore);
  // A joined thread can stay listed for a moment after the join returns (under qemu-user the
  // emulator's own thread ends after the guest's); a leaked thread stays listed for good.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (CountEntries("/proc/self/task") != threadsBefore && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(CountEntries("/proc/self/task"), threadsBefore);
#endif
}

}  // namespace
