/*
 * Turns the check's inputs and the server's raw answer into plain values, without shared state.
 * BuildUpdateRequest assembles the request from the build constants, using UrlEncode and
 * EncodedConfiguration. NormaliseDisableList and IsUpdateCheckDisabled read the opt-out setting,
 * while ParseServerAddress and IsLoopbackHost check a configured server. ReadUpdateResponse walks
 * an answer from the status line to the body, appending to the outcome's log, and maps the body's
 * leading prefix to a state. ShouldReportUpdateError empties the log and chooses between Error and
 * NothingToShow.
 */
#include "core/update_response.h"

#include "core/ascii_case.h"

#include <algorithm>
#include <cstring>

namespace Kestrune::Update {
namespace {

bool StartsWith(const std::string& text, const char* prefix) {
  // compare clamps its length to the text, so a text shorter than the prefix simply compares
  // unequal.
  return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Only the text is lowered, so the prefix must already be lower case.
bool StartsWithIgnoringCase(const std::string& text, const char* prefix) {
  const size_t n = std::strlen(prefix);
  if (text.size() < n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != prefix[i]) return false;
  }
  return true;
}

void ReplaceAllRepeatedly(std::string& text, const char* from, const char* to) {
  const size_t fromLength = std::strlen(from);
  // Each search starts again from the beginning, so a replacement that forms a new match is
  // handled too: ";  a" with two spaces becomes "; a" and then ";a".
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from)) text.replace(at, fromLength, to);
}

struct BodyPrefix {
  const char* prefix;
  UpdateState state;
  bool keepsPrefix;  // "None" keeps the whole body as its (unshown) message
};
// The prefixes are tried in order with exact case, and the first match wins. "None" has no
// newline, so "None at all" also counts as NothingToShow and keeps the whole body as its message.
constexpr BodyPrefix kBodyPrefixes[] = {
    {"Reinstall Needed:\n", UpdateState::ReinstallNeeded, false}, {"None", UpdateState::NothingToShow, true},
    {"Ext Dev Error:\n", UpdateState::ExtDevError, false},        {"SDK Update:\n", UpdateState::SdkUpdate, false},
    {"Major Update:\n", UpdateState::MajorUpdate, false},         {"Minor Update:\n", UpdateState::MinorUpdate, false},
};

}  // namespace

std::string UrlEncode(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text) {
    // Bytes are handled one at a time, so a UTF-8 character becomes several escapes: 0xC3 0xA9
    // becomes "%C3%A9".
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      out.push_back('%');
      out.push_back(hex[c >> 4]);
      out.push_back(hex[c & 0xF]);
    }
  }
  return out;
}

std::string NormaliseDisableList(const std::string& value) {
  // The added ";" at both ends lets the first and last entries be found as ";name;". For example,
  // " a ; b" becomes "; a ; b;", then ";a ;b;" after the first pass and ";a;b;" after the second.
  std::string list = ";" + value + ";";
  ReplaceAllRepeatedly(list, "; ", ";");
  ReplaceAllRepeatedly(list, " ;", ";");
  return list;
}

bool IsUpdateCheckDisabled(const std::string& settingValue, const char* product) {
  const std::string list = NormaliseDisableList(settingValue);
  // Only a whole entry matches, so "Quill" does not disable "Quillet". An empty setting gives
  // ";;", which matches neither.
  return list.find(std::string(";") + product + ";") != std::string::npos || list.find(";*;") != std::string::npos;
}

bool ShouldReportUpdateError(uint32_t code, bool reportAll, CheckOutcome& outcome) {
  outcome.log.clear();
  bool unlikelyToFix = true;
  switch (code) {
    // Only these four codes count as unlikely to fix, and any other code is always reported. For
    // example, code 22 with reportAll false gives NothingToShow and false; with reportAll true it
    // gives Error and true.
    case 11004:
      outcome.log += "The DNS provider couldn't find the update server; is your computer offline?\n";
      break;
    case 10061:
      outcome.log += "The Harkmoor update server is online, but not servicing HTTP requests.\n";
      break;
    case 10060:
      outcome.log += "The Harkmoor update server is offline.\n";
      break;
    case 22:
      outcome.log += "Page's response was unreadable.\n";
      break;
    default:
      unlikelyToFix = false;
  }
  if (!unlikelyToFix || reportAll) {
    outcome.state = UpdateState::Error;
    return true;
  }
  outcome.state = UpdateState::NothingToShow;
  outcome.log += "Not reporting, as it's an error the user is unlikely to fix.\n";
  return false;
}

bool ParseServerAddress(const std::string& text, ServerAddress& out) {
  std::string host = text;
  uint32_t port = kDefaultServerPort;
  // rfind takes the last colon, so "host:8080" gives host "host" and port 8080. A second colon
  // left in the host, as in "::1", is refused by the character check below.
  const size_t colon = text.rfind(':');
  if (colon != std::string::npos) {
    host = text.substr(0, colon);
    const std::string digits = text.substr(colon + 1);
    // At most five digits keep the sum within uint32_t. The range check then refuses 0 and values
    // such as 99999, and "host:" fails on its empty port.
    if (digits.empty() || digits.size() > 5) return false;
    port = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return false;
      port = port * 10 + static_cast<uint32_t>(c - '0');
    }
    if (port == 0 || port > 65535) return false;
  }
  // This runs for both forms. With no colon, the whole text is the host and the default port
  // stays.
  if (host.empty() || host.find_first_of("/@\":") != std::string::npos) return false;
  out.host = host;
  out.port = static_cast<uint16_t>(port);
  return true;
}

bool IsLoopbackHost(const std::string& host) {
  if (EqualsIgnoringAsciiCase(host.data(), host.size(), "localhost", 9)) return true;
  if (!StartsWith(host, "127.")) return false;
  int parts = 2, digits = 0;  // "127" and the part being read
  for (size_t i = 4; i < host.size(); ++i) {
    const char c = host[i];
    if (c == '.') {
      if (digits == 0) return false;
      ++parts;
      digits = 0;
    } else if (c >= '0' && c <= '9' && digits < 3) {
      ++digits;
    } else {
      return false;
    }
  }
  return parts == 4 && digits > 0;
}

std::string EncodedConfiguration() {
  std::string text = kProjectConfiguration;
  // Only spaces are escaped: "Edittime Unicode" becomes "Edittime%20Unicode".
  ReplaceAllRepeatedly(text, " ", "%20");
  return text;
}

std::string BuildUpdateRequest(const ServerAddress& server) {
  std::string hostHeader = server.host;
  // Port 80 is left out of the Host header; port 8080 gives "Host: host:8080".
  if (server.port != kDefaultServerPort) hostHeader += ":" + std::to_string(server.port);
  // The product and tagging texts go through UrlEncode, and tagRes and tagReg both carry kTagging.
  // The commit text is inserted as it stands.
  return "GET /storage/kestrune_vercheck.php?ext=" + UrlEncode(kProductName) +
         "&build=" + std::to_string(kExtensionBuild) + "&sdkBuild=" + std::to_string(kFrameworkBuild) +
         "&projConfig=" + EncodedConfiguration() + "&tagRes=" + UrlEncode(kTagging) + "&tagReg=" + UrlEncode(kTagging) +
         "&sdkCommitSHA=" + kFrameworkCommit + " HTTP/1.1\r\nHost: " + hostHeader + "\r\nConnection: close\r\n\r\n";
}

std::string DescribeUpdateRequest() {
  return std::string("Sent update request for ext \"") + kProductName + "\", encoded as \"" + UrlEncode(kProductName) +
         "\", build " + std::to_string(kExtensionBuild) + ", SDK build " + std::to_string(kFrameworkBuild) +
         ", config " + EncodedConfiguration() + ", tagging res \"" + UrlEncode(kTagging) + "\", reg \"" +
         UrlEncode(kTagging) + "\".\n";
}

bool IsAcceptableDownloadAddress(const std::string& address) {
  // Both prefixes are already lower case, as StartsWithIgnoringCase requires. An address that is
  // only the scheme is refused.
  const size_t schemeLength = StartsWithIgnoringCase(address, "https://")  ? 8
                              : StartsWithIgnoringCase(address, "http://") ? 7
                                                                           : 0;
  if (schemeLength == 0 || address.size() == schemeLength) return false;
  // Every byte, the scheme included, must be printable ASCII other than space, so any UTF-8
  // address is refused.
  for (unsigned char c : address)
    if (c <= 0x20 || c >= 0x7F) return false;
  return true;
}

void ReadUpdateResponse(const char* data, size_t size, bool reportAll, CheckOutcome& outcome) {
  // The copy stops at size or at the first zero byte, whichever comes first.
  const std::string response(data, std::find(data, data + size, '\0'));
  if (response.empty()) {
    // An empty answer goes through code 10060, so it is suppressed unless reportAll is set. The
    // extra line is added only when the error is reported.
    if (ShouldReportUpdateError(10060, reportAll, outcome)) outcome.log += "Page result was empty.";
    return;
  }
  // Either CR or LF ends the status line, but the header end below still needs CRLF CRLF.
  const size_t lineEnd = response.find_first_of("\r\n");
  if (lineEnd == std::string::npos) {
    outcome.log += "End of first line not found. Full raw (non-http) response:\n" + response;
    outcome.state = UpdateState::Error;
    return;
  }
  const std::string statusLine = response.substr(0, lineEnd);
  if (!StartsWith(statusLine, "HTTP/1.1")) {
    outcome.log += "Unexpected non-http response:\n" + statusLine;
    outcome.state = UpdateState::Error;
    return;
  }
  if (!StartsWith(statusLine, "HTTP/1.1 200")) {
    // substr(8) keeps the rest after "HTTP/1.1", such as " 404 Not Found".
    outcome.log += "HTTP error " + statusLine.substr(8);
    outcome.state = UpdateState::Error;
    return;
  }
  const size_t headerEnd = response.find("\r\n\r\n");
  if (headerEnd == std::string::npos) {
    outcome.log += "Malformed HTTP response; end of HTTP header not found.";
    outcome.state = UpdateState::Error;
    return;
  }
  std::string body = response.substr(headerEnd + 4);
  if (body.find('\r') != std::string::npos) {
    outcome.log += "CR not permitted in update page response.\n" + body;
    outcome.state = UpdateState::Error;
    return;
  }
  // An optional address line is removed before the prefixes are matched. A body that is only an
  // address line becomes empty and therefore matches no prefix.
  if (StartsWithIgnoringCase(body, "https://") || StartsWithIgnoringCase(body, "http://")) {
    const size_t addressEnd = body.find('\n');
    const std::string address = body.substr(0, addressEnd);
    body = addressEnd == std::string::npos ? std::string() : body.substr(addressEnd + 1);
    // The answer travels over plain HTTP: an address that could make the shell run or open
    // anything but a web page is dropped, and the notice is shown without the offer.
    if (IsAcceptableDownloadAddress(address))
      outcome.url = address;
    else
      outcome.log += "Download address refused: not a plain http(s) address.\n";
  }
  // A body that matches no prefix goes to ShouldReportUpdateError, which clears this log again.
  outcome.log += "Completed OK. Response:\n" + body;

  for (const BodyPrefix& kind : kBodyPrefixes) {
    if (!StartsWith(body, kind.prefix)) continue;
    outcome.state = kind.state;
    outcome.message = kind.keepsPrefix ? body : body.substr(std::strlen(kind.prefix));
    return;
  }
  // When no prefix matched, code 22 decides. A reported result also empties the message, and a
  // suppressed one ends as NothingToShow.
  if (ShouldReportUpdateError(22, reportAll, outcome)) {
    outcome.log += "You should report this to Oro on the Clickteam Discord.";
    outcome.message.clear();
  }
}

}  // namespace Kestrune::Update
