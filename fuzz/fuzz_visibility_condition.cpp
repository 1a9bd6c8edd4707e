// libFuzzer target for conditional visibility: a random "ShowIf" text (from the descriptor) and
// random stored values (from the project file) through EvaluateCondition.
//
// Input: condition bytes, 0x01, the stored text of A, 0x01, the stored value of the combo box M;
// an odd input length ticks the checkbox C. Checks, aborting on any violation:
// - the answer is -1, 0 or 1;
// - an answer of 0 or 1 showed no box, and -1 showed at least one.
#include "core/framework_state.h"
#include "core/json_reader.h"
#include "platform/platform.h"
#include "properties/block/edit_data.h"
#include "properties/block/stored_block.h"
#include "properties/block/stored_block_builder.h"
#include "properties/grid/visibility.h"
#include "support/test_support.h"
#include "support/stored_block_edits.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace Kestrune::Properties;

size_t boxesShown = 0;

int CountBox(void*, void*, const char16_t*, const char16_t*, unsigned) {
  ++boxesShown;
  return Kestrune::Platform::AnswerOk;
}

void Check(bool condition) {
  if (!condition) std::abort();
}

std::string JsonText(std::string_view bytes) {
  std::string quoted = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += static_cast<char>(c);
    } else if (c < 0x20 || c >= 0x7F) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      quoted += escape;
    } else {
      quoted += static_cast<char>(c);
    }
  }
  return quoted + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool sinkInstalled = [] {
    Kestrune::Platform::InstallSink({CountBox, nullptr, nullptr, nullptr});
    return true;
  }();
  (void)sinkInstalled;

  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t firstSplit = input.find('\x01');
  const std::string_view condition = input.substr(0, firstSplit);
  std::string_view text, combo;
  if (firstSplit != std::string_view::npos) {
    const std::string_view rest = input.substr(firstSplit + 1);
    const size_t secondSplit = rest.find('\x01');
    text = rest.substr(0, secondSplit);
    if (secondSplit != std::string_view::npos) combo = rest.substr(secondSplit + 1);
  }

  const std::string json = R"({"L":{"About":{"Name":"F"},"Properties":[
      {"Title":"A","Type":"Editbox String"},{"Title":"M","Type":"Combo Box","DefaultState":"x"},
      {"Title":"C","Type":"Checkbox","DefaultState":false},{"Title":"N","Type":"Editbox Number"},
      {"Title":"S","Type":"Text","ShowIf":)" +
                           JsonText(condition) + "}]}}";
  QuilletTest::ForgetFrameworkState();
  if (QuilletTest::UseDescriptor(json) == nullptr) return 0;

  BuiltBlock block = BuildDefaultBlock(QuilletTest::Published(), 0);
  Check(block.status == BuildStatus::Ok);
  for (const auto& [position, value] : {std::pair<size_t, std::string_view>{0, text}, {1, combo}}) {
    BuiltBlock replaced = QuilletTest::WithValueAt(block.bytes.data(), block.bytes.size(), position,
                                                   std::vector<uint8_t>(value.begin(), value.end()));
    if (replaced.status == BuildStatus::Ok) block = std::move(replaced);
  }
  if (size % 2 == 1) block.bytes[kEmptyBlockSize] |= 1u << 2;

  boxesShown = 0;
  const HostBlock host{block.bytes.data(), block.bytes.size()};
  const int32_t answer = EvaluateCondition(QuilletTest::Published(), host, 4, "ShowIf");
  Check(answer >= -1 && answer <= 1);
  Check((answer == -1) == (boxesShown > 0));
  return 0;
}
