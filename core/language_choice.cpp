/*
 * Picks the language block of a parsed descriptor and writes its top-level key, as UTF-16, into
 * `name`. ChooseLanguage walks the settings file's "Languages" list. When nothing in that list
 * matches, or when running as a built application or test run, it falls back to
 * DefaultLanguageBlock.
 */
#include "core/language_choice.h"

#include "core/ascii_case.h"
#include "core/settings_file.h"
#include "platform/platform.h"
#include "services/process_facts.h"

namespace Kestrune {

const Json::Value& DefaultLanguageBlock(const Json::Value& root, std::u16string& name) {
  // This guard also keeps root.length() - 1 below from wrapping around on an empty object.
  if (root.type() != Json::Type::Object || root.length() == 0) return Json::NoneValue();
  for (size_t i = 0; i < root.length(); ++i) {
    const Json::Value& block = root.entryValue(i);
    if (block.type() == Json::Type::Object && block["About"].type() == Json::Type::Object &&
        block["About"]["Name"].type() == Json::Type::String) {
      name = Platform::Utf8ToUtf16(root.entryName(i), root.entryNameLength(i));
      return block;
    }
  }
  // The last entry is returned even when it is not an object.
  const size_t last = root.length() - 1;
  name = Platform::Utf8ToUtf16(root.entryName(last), root.entryNameLength(last));
  return root.entryValue(last);
}

const Json::Value& ChooseLanguage(const Json::Value& root, std::u16string& name) {
  if (RunMode == RunModeApplication || RunMode == RunModeTestRun) return DefaultLanguageBlock(root, name);
  std::string list = ReadSetting("Languages", 9);
  size_t start = 0;
  // For "fr; en" (size 6) the pieces are "fr" (start 0, end 2) and "en" (start 3, end 6, space
  // dropped); start then becomes 7, past the size, so the loop ends.
  while (start <= list.size() && !list.empty()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string wanted = list.substr(start, end - start);
    if (!wanted.empty() && wanted[0] == ' ') wanted.erase(0, 1);
    for (size_t i = 0; i < root.length(); ++i) {
      if (root.entryValue(i).type() == Json::Type::Object &&
          EqualsIgnoringAsciiCase(wanted.data(), wanted.size(), root.entryName(i), root.entryNameLength(i))) {
        name = Platform::Utf8ToUtf16(root.entryName(i), root.entryNameLength(i));
        return root.entryValue(i);
      }
    }
    start = end + 1;
  }
  return DefaultLanguageBlock(root, name);
}

}  // namespace Kestrune
