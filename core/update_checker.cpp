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
#define QUILLET_UPDATE_SERVER "updates.harkmoor.example"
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

// Picks the server; false (with the outcome set) when the check must not go on.
bool ChooseServer(const CheckSettings& settings, ServerAddress& server, CheckOutcome& outcome) {
  const bool named = !settings.server.empty();
  if (!ParseServerAddress(named ? settings.server : BuiltInUpdateServer(), server)) {
    outcome.log += "The update server \"" + settings.server + "\" is not a host name or host:port.\n";
    outcome.state = UpdateState::Error;
    return false;
  }
#if defined(_WIN32)
  const bool simulated = Platform::IsSinkInstalled();
#else
  const bool simulated = true;
#endif
  // Tests and the simulator must never reach a real server: only a loopback one they started.
  if (simulated && (!named || !(IsLoopbackHost(server.host) || ResolverRefusesWithoutAsking(server.host)))) {
    outcome.log += "Update check was disabled: only a loopback server named by \"UpdateServer\" is asked here.\n";
    outcome.state = UpdateState::Disabled;
    return false;
  }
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
    if (!Platform::ResolveIPv4(server.host.c_str(), address, error)) {
      if (ShouldReportUpdateError(error, settings.reportAll, outcome))
        outcome.log += "DNS lookup of \"" + server.host + "\" failed, error " + std::to_string(error) + ".";
      return;
    }
    outcome.log += "Connecting...\n";
    if (!Platform::TcpConnectIPv4(session.socket, address, server.port, kConnectTimeoutMs, kSocketTimeoutMs, error)) {
      if (ShouldReportUpdateError(error, settings.reportAll, outcome))
        outcome.log += "Connect failed, error number " + std::to_string(error) + ".";
      return;
    }
    outcome.log += "Connected to update server.\n";
    const std::string request = BuildUpdateRequest(server);
    outcome.log += DescribeUpdateRequest();
    // The request goes out with its terminating zero byte, as the service has always received it.
    if (!Platform::TcpSendAll(session.socket, request.c_str(), request.size() + 1)) {
      outcome.log += "Send failed, error " + std::to_string(Platform::LastSocketError()) + ".";
      outcome.state = UpdateState::Error;
      return;
    }
    outcome.log += "Result follows:\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kReceiveDeadlineMs);
    char chunk[kReceiveChunk];
    for (;;) {
      const long received = Platform::TcpReceive(session.socket, chunk, sizeof chunk);
      if (received == 0) break;
      const bool late = std::chrono::steady_clock::now() > deadline;
      if (received < 0 || late) {
        const uint32_t code = received < 0 ? Platform::LastSocketError() : Platform::SocketErrorTimedOut;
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
void Publish(const CheckOutcome& outcome) {
  SharedRecord& record = Record();
  UpdateLockHolder hold;
  record.log = outcome.log;
  record.message = outcome.message;
  record.url = outcome.url;
  record.state = outcome.state;
}

unsigned UpdateCheckThread(void* argument) {
  const CheckSettings* settings = static_cast<const CheckSettings*>(argument);
  Publish(RunUpdateCheck(*settings));
  delete settings;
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
  uint32_t error = 0;
  record.thread = Platform::StartThread(UpdateCheckThread, settings, &error);
  if (!record.thread) {
    ErrorBox(u"Critial error", u"The update checker failed to start, error %u.", static_cast<unsigned>(error));
    UpdateCheckThread(settings);
  }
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

void WaitForUpdateCheckerAtUnload() {
  SharedRecord& record = Record();
  if (!record.thread) return;
  if (Platform::WaitForThread(record.thread, kUnloadWaitMs) == Platform::WaitResult::Finished)
    Platform::ReleaseThread(record.thread);
  else
    Platform::AbandonThread(record.thread, 2);
  record.thread = nullptr;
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
