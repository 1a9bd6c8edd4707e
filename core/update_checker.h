// The update checker: once per process in the editor, a background thread asks the update server
// whether a newer build of the extension (or of the framework) exists, and leaves the answer in
// one shared record that the editor thread shows once (core/update_notice.h).
//
// Owns: the shared record (state, log, message, address) behind a one-byte spin lock, and the
// thread's handle, which is kept until the library is freed.
// Relies on: the settings file (read on the starting thread, so the thread touches no settings),
// the platform's threads, sockets and cancel signal, and the message boxes for the two start-up
// failures.
//
// Time limits are sized for servers across the internet: the name lookup gets kLookupTimeoutMs,
// the connection kConnectTimeoutMs, and sending the request plus receiving the whole answer
// kAnswerTimeoutMs together; an answer larger than Update::kResponseCap bytes is refused. Free
// does not wait for these limits: it raises the check's cancel signal, which every wait of the
// thread watches, so the thread ends by itself within a fraction of a second; Free still waits
// at most kUnloadWaitMs and only then ends the thread. The final state is the thread's last
// write, made after its socket is closed, so Free never has to end a thread that holds the lock.
//
// No server, no check: a library built without an update server (the default) and without
// "UpdateServer" in the settings starts no thread and asks nobody.
#pragma once

#include "core/update_response.h"
#include "platform/platform.h"

#include <cstdint>
#include <string>

namespace Kestrune::Update {

constexpr uint32_t kLookupTimeoutMs = 10000;
constexpr uint32_t kConnectTimeoutMs = 10000;
constexpr uint32_t kAnswerTimeoutMs = 15000;
constexpr uint32_t kUnloadWaitMs = 3000;

// The time limits of one check; tests shorten them to see a limit end a check.
struct CheckTimeouts {
  uint32_t lookupMs = kLookupTimeoutMs;
  uint32_t connectMs = kConnectTimeoutMs;
  uint32_t answerMs = kAnswerTimeoutMs;
};

// What the thread is told: read from the settings before it starts.
struct CheckSettings {
  std::string disableList;  // "DisableUpdateCheckFor"
  bool reportAll = false;   // "ReportAllUpdateCheckErrors" is exactly "true"
  std::string server;       // "UpdateServer", or empty for the built-in server
  CheckTimeouts timeouts;
  Platform::CancelSignal cancel = nullptr;  // raised by Free; null: never cancelled
};

// The built-in update server (host or host:port), set when the library is built; empty when the
// build names none.
const char* BuiltInUpdateServer();

// Runs one whole check on the calling thread and answers its outcome (never Running). Closes
// every socket it opened. With no server at all it ends as Disabled without touching the
// network. The built-in server is asked only by the real editor: under a test or the simulator
// (a platform sink is installed) and on Linux, only a server named in the settings is asked,
// and only when it is a loopback address or a name the resolver refuses without asking;
// anything else ends as Disabled. A raised cancel signal ends it at once as NothingToShow.
CheckOutcome RunUpdateCheck(const CheckSettings& settings);

// Reads the settings and starts the checker thread: editor mode only (otherwise the "Critial
// error" box), once per process. With no server named by the build or the settings it starts
// nothing and the result is Disabled. When no thread can be started, the box names the error
// and the check runs on the calling thread.
void StartUpdateChecker();

// Whether a checker thread was started and not yet released by Free.
bool HasUpdateCheckThread();

// The published result. `state` is read under the lock; the texts are complete once a final
// state is seen, because the thread writes them before it and never after.
struct UpdateResult {
  UpdateState state;
  const std::string* log;
  const std::string* message;
  const std::string* url;
};
UpdateResult ReadUpdateResult();

// Free's step: cancels the check of a thread that was started and not yet released, waits up to
// kUnloadWaitMs for it, then releases it (or, if it did not finish, ends it with exit code 2).
// Returns at once when no thread was started.
enum class UnloadWait { NoThread, Ended, Terminated };
UnloadWait WaitForUpdateCheckerAtUnload();

// Test-only: publishes an outcome as the thread would at its end.
void PublishUpdateOutcomeForTesting(const CheckOutcome& outcome);

// Test-only: waits for a running thread (as at unload) and forgets the record and the
// once-per-process start, so that the next StartUpdateChecker starts again.
void ResetUpdateCheckerForTesting();

}  // namespace Kestrune::Update
