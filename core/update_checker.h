// The update checker: once per process in the editor, a background thread asks the update server
// whether a newer build of the extension (or of the framework) exists, and leaves the answer in
// one shared record that the editor thread shows once (core/update_notice.h).
//
// Owns: the shared record (state, log, message, address) behind a one-byte spin lock, and the
// thread's handle, which is kept until the library is freed.
// Relies on: the settings file (read on the starting thread, so the thread touches no settings),
// the platform's threads and sockets, and the message boxes for the two start-up failures.
//
// Timeouts and caps: the connection gets kConnectTimeoutMs, each send and receive
// kSocketTimeoutMs, all receives together kReceiveDeadlineMs, and an answer larger than
// Update::kResponseCap bytes is refused; a check that reaches the server therefore ends well
// within the kUnloadWaitMs that Free waits. The final state is the thread's last write, made
// after its socket is closed, so Free never has to end a thread that holds the lock.
#pragma once

#include "core/update_response.h"

#include <cstdint>
#include <string>

namespace Kestrune::Update {

constexpr uint32_t kConnectTimeoutMs = 1000;
constexpr uint32_t kSocketTimeoutMs = 500;
constexpr uint32_t kReceiveDeadlineMs = 1000;
constexpr uint32_t kUnloadWaitMs = 3000;

// What the thread is told: read from the settings before it starts.
struct CheckSettings {
  std::string disableList;  // "DisableUpdateCheckFor"
  bool reportAll = false;   // "ReportAllUpdateCheckErrors" is exactly "true"
  std::string server;       // "UpdateServer", or empty for the built-in server
};

// The built-in update server (host or host:port), set when the library is built.
const char* BuiltInUpdateServer();

// Runs one whole check on the calling thread and answers its outcome (never Running). Closes
// every socket it opened. The built-in server is asked only by the real editor: under a test
// or the simulator (a platform sink is installed) and on Linux, only a server named in the
// settings is asked, and only when it is a loopback address or a name the resolver refuses
// without asking; anything else ends as Disabled.
CheckOutcome RunUpdateCheck(const CheckSettings& settings);

// Reads the settings and starts the checker thread: editor mode only (otherwise the "Critial
// error" box), once per process. When no thread can be started, the box names the error and the
// check runs on the calling thread.
void StartUpdateChecker();

// The published result. `state` is read under the lock; the texts are complete once a final
// state is seen, because the thread writes them before it and never after.
struct UpdateResult {
  UpdateState state;
  const std::string* log;
  const std::string* message;
  const std::string* url;
};
UpdateResult ReadUpdateResult();

// Free's step: waits up to kUnloadWaitMs for a thread that was started and not yet released,
// then releases it (or, if it did not finish, ends it with exit code 2). Returns at once when no
// thread was started.
void WaitForUpdateCheckerAtUnload();

// Test-only: publishes an outcome as the thread would at its end.
void PublishUpdateOutcomeForTesting(const CheckOutcome& outcome);

// Test-only: waits for a running thread (as at unload) and forgets the record and the
// once-per-process start, so that the next StartUpdateChecker starts again.
void ResetUpdateCheckerForTesting();

}  // namespace Kestrune::Update
