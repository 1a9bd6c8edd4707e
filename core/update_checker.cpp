#include "core/update_checker.h"

#include "core/settings_file.h"
#include "platform/platform.h"
#include "services/messages.h"
#include "services/process_facts.h"

#include <atomic>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>
#include <vector>

#ifndef QUILLET_UPDATE_SERVER
#define QUILLET_UPDATE_SERVER ""
#endif

namespace Kestrune::Update {
namespace {

// The shared record. Every field but the lock is written under the lock; the thread writes the
// texts before the final state and nothing after it.
struct SharedRecord {
  std::atomic<bool> lock{false};
  UpdateState state = UpdateState::Running;
  std::string log, message, url;
  Platform::ThreadHandle thread = nullptr;  // touched only by the editor thread
  Platform::CancelSignal cancel = nullptr;  // the thread's; touched only by the editor thread
  bool started = false;                     // touched only by the editor thread
};
SharedRecord& Record() {
  static SharedRecord record;
  return record;
}

// Holds the record's spin lock on every path out of a scope, exceptions included.
class UpdateLockHolder {
 public:
  UpdateLockHolder() {
    while (Record().lock.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  }
  ~UpdateLockHolder() { Record().lock.store(false, std::memory_order_release); }
  UpdateLockHolder(const UpdateLockHolder&) = delete;
  UpdateLockHolder& operator=(const UpdateLockHolder&) = delete;
};

// Closes the socket and ends the sockets service when the check leaves, on every path.
class NetworkSession {
 public:
  explicit NetworkSession(bool started) : started_(started) {}
  ~NetworkSession() {
    Close();
    if (started_) Platform::NetworkCleanup();
  }
  NetworkSession(const NetworkSession&) = delete;
  NetworkSession& operator=(const NetworkSession&) = delete;
  void Close() {
    Platform::TcpClose(socket);
    socket = Platform::InvalidSocket;
  }
  Platform::Socket socket = Platform::InvalidSocket;

 private:
  bool started_;
};

bool ResolverRefusesWithoutAsking(const std::string& host) {
  for (unsigned char c : host)
    if (c <= 0x20 || c == 0x7F) return true;
  return false;
}

const char kNoServer[] = "Update check was disabled: this build names no update server.\n";

// The server the check asks: the settings' or else the build's; empty when neither names one.
std::string ServerToAsk(const CheckSettings& settings) {
  return settings.server.empty() ? BuiltInUpdateServer() : settings.server;
}

// Picks the server; false (with the outcome set) when the check must not go on.
bool ChooseServer(const CheckSettings& settings, ServerAddress& server, CheckOutcome& outcome) {
  const bool named = !settings.server.empty();
  const std::string text = ServerToAsk(settings);
  if (text.empty()) {
    outcome.log += kNoServer;
    outcome.state = UpdateState::Disabled;
    return false;
  }
  if (!ParseServerAddress(text, server)) {
    outcome.log += "The update server \"" + text + "\" is not a host name or host:port.\n";
    outcome.state = UpdateState::Error;
    return false;
  }
  const bool simulated = Platform::RunsUnderTestOrSimulator();
  // Tests and the simulator must never reach a real server: only a loopback one they started.
  if (simulated && (!named || !(IsLoopbackHost(server.host) || ResolverRefusesWithoutAsking(server.host)))) {
    outcome.log += "Update check was disabled: only a loopback server named by \"UpdateServer\" is asked here.\n";
    outcome.state = UpdateState::Disabled;
    return false;
  }
  return true;
}

// The time left until a deadline that starts now, in whole milliseconds (0 once it passed).
class AnswerDeadline {
 public:
  explicit AnswerDeadline(uint32_t ms) : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)) {}
  uint32_t LeftMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? static_cast<uint32_t>(left.count()) : 0;
  }

 private:
  std::chrono::steady_clock::time_point end_;
};

// A step that ended because Free raised the cancel signal: the check stops without a report
// (nobody is left to see one).
bool EndedByCancel(uint32_t code, CheckOutcome& outcome) {
  if (code != Platform::SocketErrorCancelled) return false;
  outcome.log += "Update check was cancelled: the extension is being unloaded.\n";
  outcome.state = UpdateState::NothingToShow;
  return true;
}

void Check(const CheckSettings& settings, CheckOutcome& outcome) {
  if (IsUpdateCheckDisabled(settings.disableList, kProductName)) {
    outcome.log += "Update check was disabled.";
    outcome.state = UpdateState::Disabled;
    return;
  }
  ServerAddress server;
  if (!ChooseServer(settings, server, outcome)) return;

  uint32_t error = 0;
  if (!Platform::NetworkStartup(error)) {
    outcome.log += "WSAStartup failed.\n";
    outcome.state = UpdateState::Error;
    return;
  }
  std::vector<char> response;
  {
    NetworkSession session(true);
    session.socket = Platform::TcpOpenIPv4(error);
    if (session.socket == Platform::InvalidSocket) {
      outcome.log += "socket() failed. Error " + std::to_string(error) + ".\n";
      outcome.state = UpdateState::Error;
      return;
    }
    uint32_t address = 0;
    if (!Platform::ResolveIPv4(server.host.c_str(), settings.timeouts.lookupMs, settings.cancel, address, error)) {
      if (EndedByCancel(error, outcome)) return;
      if (ShouldReportUpdateError(error, settings.reportAll, outcome))
        outcome.log += "DNS lookup of \"" + server.host + "\" failed, error " + std::to_string(error) + ".";
      return;
    }
    outcome.log += "Connecting...\n";
    if (!Platform::TcpConnectIPv4(session.socket, address, server.port, settings.timeouts.connectMs, settings.cancel,
                                  error)) {
      if (EndedByCancel(error, outcome)) return;
      if (ShouldReportUpdateError(error, settings.reportAll, outcome))
        outcome.log += "Connect failed, error number " + std::to_string(error) + ".";
      return;
    }
    outcome.log += "Connected to update server.\n";
    // Sending the request and receiving the whole answer share one deadline.
    const AnswerDeadline deadline(settings.timeouts.answerMs);
    const std::string request = BuildUpdateRequest(server);
    outcome.log += DescribeUpdateRequest();
    // The request goes out with its terminating zero byte, as the service has always received it.
    if (!Platform::TcpSendWithin(session.socket, request.c_str(), request.size() + 1, deadline.LeftMs(),
                                 settings.cancel)) {
      if (EndedByCancel(Platform::LastSocketError(), outcome)) return;
      outcome.log += "Send failed, error " + std::to_string(Platform::LastSocketError()) + ".";
      outcome.state = UpdateState::Error;
      return;
    }
    outcome.log += "Result follows:\n";
    char chunk[kReceiveChunk];
    for (;;) {
      const long received =
          Platform::TcpReceiveWithin(session.socket, chunk, sizeof chunk, deadline.LeftMs(), settings.cancel);
      if (received == 0) break;
      if (received < 0) {
        const uint32_t code = Platform::LastSocketError();
        if (EndedByCancel(code, outcome)) return;
        if (ShouldReportUpdateError(code, settings.reportAll, outcome)) outcome.log += "Error with recv().";
        return;
      }
      if (response.size() + static_cast<size_t>(received) > kResponseCap) {
        if (ShouldReportUpdateError(22, settings.reportAll, outcome))
          outcome.log += "Update page response is larger than " + std::to_string(kResponseCap) + " bytes.";
        return;
      }
      response.insert(response.end(), chunk, chunk + received);
    }
  }
  ReadUpdateResponse(response.data(), response.size(), settings.reportAll, outcome);
}

// Publishes the outcome; the final state is the last write.
// Copying the texts may run out of memory, on the checker's thread where nothing would catch
// it: the record then ends in the ext-dev state with no texts, so the check still has an end.
void Publish(const CheckOutcome& outcome) noexcept {
  SharedRecord& record = Record();
  UpdateLockHolder hold;
  try {
    record.log = outcome.log;
    record.message = outcome.message;
    record.url = outcome.url;
    record.state = outcome.state;
  } catch (...) {
    record.log.clear();
    record.message.clear();
    record.url.clear();
    record.state = UpdateState::ExtDevError;
  }
}

// The states as the end-of-check log line names them, by their number.
const char* const kStateNames[] = {"running",      "disabled",     "nothing to show", "error",       "ext dev error",
                                   "SDK update",   "reinstall needed", "minor update", "major update"};

unsigned UpdateCheckThread(void* argument) {
  const CheckSettings* settings = static_cast<const CheckSettings*>(argument);
  const CheckOutcome outcome = RunUpdateCheck(*settings);
  Publish(outcome);
  delete settings;
  // One line for developers (and for scripts that wait for the check): its end and its result.
  LogMessage(LogInfo, u"Update check ended: %hs.\n", kStateNames[static_cast<int>(outcome.state)]);
  return 0;
}

}  // namespace

const char* BuiltInUpdateServer() {
  return QUILLET_UPDATE_SERVER;
}

CheckOutcome RunUpdateCheck(const CheckSettings& settings) {
  CheckOutcome outcome;
  try {
    Check(settings, outcome);
    if (outcome.state == UpdateState::Running) outcome.state = UpdateState::Error;  // every path sets one
  } catch (...) {
    outcome.state = UpdateState::ExtDevError;
    outcome.message = "An exception happened in Kestrune update checker. Please report it to ext dev.";
    outcome.log += "Caught an exception. Aborting update.";
    Platform::WriteDebugOutputNarrow(LogError, outcome.log.c_str());
  }
  return outcome;
}

void StartUpdateChecker() {
  if (RunMode != RunModeEditor) {
    ErrorBox(u"Critial error", u"The update checker is running during the wrong mode.");
    return;
  }
  SharedRecord& record = Record();
  if (record.started) return;  // once per process
  record.started = true;

  CheckSettings* settings = nullptr;
  try {
    settings = new CheckSettings;
    settings->disableList = ReadSetting("DisableUpdateCheckFor", 21);
    settings->reportAll = ReadSetting("ReportAllUpdateCheckErrors", 26) == "true";
    settings->server = ReadSetting("UpdateServer", 12);
  } catch (...) {
    // Out of memory before the check began: end it with a final state, never into the host.
    delete settings;
    UpdateLockHolder hold;
    record.state = UpdateState::ExtDevError;
    return;
  }
  if (ServerToAsk(*settings).empty()) {
    // No server, no check: no thread is started and nothing is asked.
    CheckOutcome outcome;
    outcome.state = UpdateState::Disabled;
    outcome.log = kNoServer;
    delete settings;
    try {
      Publish(outcome);
    } catch (...) {
      UpdateLockHolder hold;
      record.state = UpdateState::Disabled;
    }
    return;
  }
  // Without a cancel signal the check still runs; Free then falls back to its time limit.
  record.cancel = Platform::CreateCancelSignal();
  settings->cancel = record.cancel;
  uint32_t error = 0;
  record.thread = Platform::StartThread(UpdateCheckThread, settings, &error);
  if (!record.thread) {
    ErrorBox(u"Critial error", u"The update checker failed to start, error %u.", static_cast<unsigned>(error));
    UpdateCheckThread(settings);
    Platform::DestroyCancelSignal(record.cancel);
    record.cancel = nullptr;
  }
}

bool HasUpdateCheckThread() {
  return Record().thread != nullptr;
}

UpdateResult ReadUpdateResult() {
  SharedRecord& record = Record();
  UpdateState state;
  {
    UpdateLockHolder hold;
    state = record.state;
  }
  return UpdateResult{state, &record.log, &record.message, &record.url};
}

UnloadWait WaitForUpdateCheckerAtUnload() {
  SharedRecord& record = Record();
  if (!record.thread) return UnloadWait::NoThread;
  Platform::RaiseCancelSignal(record.cancel);
  UnloadWait result;
  if (Platform::WaitForThread(record.thread, kUnloadWaitMs) == Platform::WaitResult::Finished) {
    Platform::ReleaseThread(record.thread);
    Platform::DestroyCancelSignal(record.cancel);
    result = UnloadWait::Ended;
  } else {
    // The last resort: the thread may still wait on the signal, so the signal is left to it.
    Platform::AbandonThread(record.thread, 2);
    result = UnloadWait::Terminated;
  }
  record.thread = nullptr;
  record.cancel = nullptr;
  return result;
}

void PublishUpdateOutcomeForTesting(const CheckOutcome& outcome) {
  Publish(outcome);
}

void ResetUpdateCheckerForTesting() {
  WaitForUpdateCheckerAtUnload();
  SharedRecord& record = Record();
  UpdateLockHolder hold;
  record.state = UpdateState::Running;
  record.log.clear();
  record.message.clear();
  record.url.clear();
  record.started = false;
}

}  // namespace Kestrune::Update
