// libFuzzer target for the settings file's parsing core: arbitrary bytes are taken as the file,
// normalised into the cached content and searched with keys taken from the input.
//
// Input layout: byte 0 is the wanted key length (0-255), the next min(that, rest) bytes are the
// key, all remaining bytes are the file. Checks, aborting on any violation:
// - the content is a line feed, the file's bytes and a line feed, with exactly the spaces removed
//   that a plain erase-as-you-go reading of the rule removes (one before and one after each "=");
// - a look-up of the input's key, and of the key of each of the first lines that have an "=",
//   answers what a line-by-line scan for the first "line feed, key, =" answers;
// - a value never holds a carriage return or line feed, and a null key finds nothing.
#include "core/settings_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// The rule read literally: find each "=", erase the space before it and the space after it.
std::string ReferenceContent(const std::string& file) {
  std::string content = "\n" + file + "\n";
  size_t at = 0;
  while ((at = content.find('=', at)) != std::string::npos) {
    if (at > 0 && content[at - 1] == ' ') content.erase(--at, 1);
    if (at + 1 < content.size() && content[at + 1] == ' ') content.erase(at + 1, 1);
    ++at;
  }
  return content;
}

// Walks the line feeds in order and takes the first one followed by the key and "=".
std::string ReferenceLookUp(const std::string& content, const std::string& key) {
  for (size_t at = 0; at < content.size(); ++at) {
    if (content[at] != '\n') continue;
    const size_t keyAt = at + 1;
    if (content.size() - keyAt < key.size() + 1) break;
    if (content.compare(keyAt, key.size(), key) != 0 || content[keyAt + key.size()] != '=') continue;
    std::string value;
    for (size_t i = keyAt + key.size() + 1; i < content.size() && content[i] != '\r' && content[i] != '\n'; ++i)
      value.push_back(content[i]);
    return value;
  }
  return std::string();
}

void CheckLookUp(const std::string& content, const std::string& key) {
  const std::string value = Kestrune::LookUpSetting(content, key.data(), key.size());
  Check(value == ReferenceLookUp(content, key));
  Check(value.find_first_of("\r\n") == std::string::npos);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  const size_t keyLength = data[0] < size - 1 ? data[0] : size - 1;
  const std::string key(bytes + 1, keyLength);
  const std::string file(bytes + 1 + keyLength, size - 1 - keyLength);

  const std::string content = Kestrune::MakeSettingsContent(file.data(), file.size());
  Check(content == ReferenceContent(file));
  Check(content.size() >= 2 && content.front() == '\n' && content.back() == '\n');

  CheckLookUp(content, key);
  Check(Kestrune::LookUpSetting(content, nullptr, 0).empty());

  // Keys of the first lines that carry an "=", so that look-ups also hit.
  size_t lineStart = 1;
  for (int line = 0; line < 8 && lineStart < content.size(); ++line) {
    const size_t lineEnd = content.find('\n', lineStart);
    const size_t equals = content.find('=', lineStart);
    if (equals != std::string::npos && equals < lineEnd) {
      const std::string lineKey = content.substr(lineStart, equals - lineStart);
      CheckLookUp(content, lineKey);
      Check(content.find("\n" + lineKey + "=") <= lineStart - 1);  // found here or earlier
    }
    if (lineEnd == std::string::npos) break;
    lineStart = lineEnd + 1;
  }
  return 0;
}
