// The update check's pure parts: the request it sends, the settings it reads, the decision
// whether a failure is shown, and the reading of the server's answer. Nothing here touches the
// network, a lock or a global, so every rule can be tested with a table of inputs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrune::Update {

// What the check found; 0 while it runs. The numbers are kept as they are stored and compared.
enum class UpdateState : int32_t {
  Running = 0,
  Disabled = 1,
  NothingToShow = 2,
  Error = 3,
  ExtDevError = 4,
  SdkUpdate = 5,
  ReinstallNeeded = 6,
  MinorUpdate = 7,
  MajorUpdate = 8,
};

// The outcome of one check, built by the checker thread and published whole at its end.
struct CheckOutcome {
  UpdateState state = UpdateState::Running;
  std::string log;      // progress and error text; the text of an Error box
  std::string message;  // UTF-8: the server's message for the notice kinds
  std::string url;      // UTF-8: download page named by the server, or empty
};

// Constants of this build that the request reports.
constexpr const char* kProductName = "Quillet";
constexpr int kExtensionBuild = 2;
constexpr int kFrameworkBuild = 20;
constexpr const char* kProjectConfiguration = "Edittime Unicode";
constexpr const char* kTagging = "disabled";
constexpr const char* kFrameworkCommit = "(unset)";
constexpr uint16_t kDefaultServerPort = 80;
constexpr size_t kReceiveChunk = 1024;
// A larger answer is refused: the service's answers are a few lines, and the cap keeps a hostile
// or broken server from filling memory.
constexpr size_t kResponseCap = 64 * 1024;

// ASCII letters and digits, "-", "_", "." and "~" stay; every other byte becomes "%XX".
std::string UrlEncode(const std::string& text);

// The "DisableUpdateCheckFor" list in its compared form: ";" around it, and every space next to
// a ";" removed ("a ; b" becomes ";a;b;").
std::string NormaliseDisableList(const std::string& value);
// True when the list names `product` (exact case) or "*".
bool IsUpdateCheckDisabled(const std::string& settingValue, const char* product);

// Decides whether a failure with `code` is shown. Empties the log first; four codes that the
// user is unlikely to fix leave their explanation in it. Reported: state Error, true (the caller
// appends its own text). Suppressed (unless `reportAll`): state NothingToShow and a note, false.
bool ShouldReportUpdateError(uint32_t code, bool reportAll, CheckOutcome& outcome);

// The server to ask: a host name with an optional ":port" (1-65535).
struct ServerAddress {
  std::string host;
  uint16_t port = kDefaultServerPort;
};
// Reads "host" or "host:port"; false for an empty host, a port that is not a number in range, or
// a host holding "/", "@" or a quotation mark.
bool ParseServerAddress(const std::string& text, ServerAddress& out);
// True for "localhost" and the numeric addresses 127.x.y.z.
bool IsLoopbackHost(const std::string& host);

// The configuration text as the request carries it: spaces become "%20".
std::string EncodedConfiguration();
// The request exactly as sent, without the zero byte that follows it on the wire. The Host
// header carries ":port" only for a port other than 80.
std::string BuildUpdateRequest(const ServerAddress& server);
// The log line that describes the request.
std::string DescribeUpdateRequest();

// True for an "http://" or "https://" address (either case) of printable ASCII without spaces:
// the only kind of address the notice offers to open.
bool IsAcceptableDownloadAddress(const std::string& address);

// Reads the server's answer (`size` bytes as received, cut at the first zero byte) into
// `outcome`: status line, header end, body rules, the optional address line and the prefixes.
// Failures that may be suppressed go through ShouldReportUpdateError with `reportAll`.
void ReadUpdateResponse(const char* data, size_t size, bool reportAll, CheckOutcome& outcome);

}  // namespace Kestrune::Update
