// `quillet settings` on any settings file: the framework's normalisation and look-up, then the
// tool's reading of every known key and its notes on the file's lines. The first line of the
// input is also asked for as a key, so keys of any bytes (empty, with "=", with line ends) meet
// the look-up. Nothing may crash, read out of bounds or overflow.
#include "core/settings_file.h"
#include "tools/quillet/commands.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  const std::string content = Kestrune::MakeSettingsContent(bytes, size);
  const std::string input(bytes, size);
  std::ostringstream out;
  QuilletTool::DescribeSettings(content, {}, out);
  QuilletTool::DescribeSettings(content, {input.substr(0, input.find('\n'))}, out);
  return 0;
}
