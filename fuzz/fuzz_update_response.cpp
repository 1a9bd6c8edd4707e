// libFuzzer target for the reading of the update server's answer: arbitrary bytes are taken as
// what the server sent.
//
// Input layout: byte 0 bit 0 chooses whether every error is reported; the rest is the answer.
// Checks, aborting on any violation:
// - the outcome is a final state (never Running or Disabled);
// - a download address is kept only when it is a plain http(s) address;
// - an answer whose body holds a carriage return is never a notice;
// - only the notice kinds carry a message, and reading is deterministic.
#include "core/update_response.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsNotice(Kestrune::Update::UpdateState state) {
  using Kestrune::Update::UpdateState;
  return state == UpdateState::MajorUpdate || state == UpdateState::MinorUpdate ||
         state == UpdateState::ReinstallNeeded || state == UpdateState::SdkUpdate || state == UpdateState::ExtDevError;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Kestrune::Update;
  if (size == 0) return 0;
  const bool reportAll = (data[0] & 1) != 0;
  const char* answer = reinterpret_cast<const char*>(data + 1);
  const size_t answerSize = size - 1;

  CheckOutcome outcome;
  ReadUpdateResponse(answer, answerSize, reportAll, outcome);
  Check(outcome.state != UpdateState::Running && outcome.state != UpdateState::Disabled);
  Check(outcome.url.empty() || IsAcceptableDownloadAddress(outcome.url));
  if (!IsNotice(outcome.state) && outcome.state != UpdateState::NothingToShow) Check(outcome.message.empty());

  const std::string text(answer, answerSize);
  const size_t headerEnd = text.find("\r\n\r\n");
  const size_t zero = text.find('\0');
  if (headerEnd != std::string::npos && (zero == std::string::npos || zero > headerEnd + 4)) {
    const std::string body =
        text.substr(headerEnd + 4, zero == std::string::npos ? std::string::npos : zero - headerEnd - 4);
    if (body.find('\r') != std::string::npos)
      Check(!IsNotice(outcome.state) && outcome.state != UpdateState::NothingToShow);
  }

  CheckOutcome again;
  ReadUpdateResponse(answer, answerSize, reportAll, again);
  Check(again.state == outcome.state && again.log == outcome.log && again.message == outcome.message &&
        again.url == outcome.url);
  return 0;
}
