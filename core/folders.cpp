/*
 * Derives framework folders from the library and host program paths by stripping known trailing
 * folders. Comparison folds ASCII case and lets either slash match the other.
 */
#include "core/folders.h"

#include "platform/platform.h"

namespace Kestrune {
namespace {
char16_t Lower(char16_t c) {
  // Only ASCII capitals fold; adding 32 maps 'A' to 'a'.
  return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}
bool IsSeparator(char16_t c) {
  return c == u'\\' || c == u'/';
}
bool SameIgnoringCase(char16_t a, char16_t b) {
  return Lower(a) == Lower(b) || (IsSeparator(a) && IsSeparator(b));
}
}  // namespace

bool EndsWithIgnoringCase(const std::u16string& text, const std::u16string& suffix) {
  if (suffix.size() > text.size()) return false;
  size_t offset = text.size() - suffix.size();
  for (size_t i = 0; i < suffix.size(); ++i)
    if (!SameIgnoringCase(text[offset + i], suffix[i])) return false;
  return true;
}

bool RemoveSuffixIgnoringCase(std::u16string& text, const std::u16string& suffix) {
  if (!EndsWithIgnoringCase(text, suffix)) return false;
  text.resize(text.size() - suffix.size());
  return true;
}

std::u16string FolderOf(const std::u16string& path) {
  size_t last = path.find_last_of(u"\\/");
  // For "a\b\c.dll" the result is "a\b\"; a path with no separator gives empty.
  return last == std::u16string::npos ? std::u16string() : path.substr(0, last + 1);
}

std::u16string LibraryFolder() {
  return FolderOf(Platform::LibraryPath());
}

std::u16string ExtensionsFolder() {
  std::u16string folder = LibraryFolder();
  RemoveSuffixIgnoringCase(folder, u"Unicode\\");
  return folder;
}

std::u16string FusionRootFolder() {
  std::u16string folder = ExtensionsFolder();
  // "Extensions\" is tried first; only when it is absent is "Data\Runtime\" removed.
  if (!RemoveSuffixIgnoringCase(folder, u"Extensions\\")) RemoveSuffixIgnoringCase(folder, u"Data\\Runtime\\");
  return folder;
}

std::u16string RunningApplicationPath() {
  std::u16string path = Platform::HostProgramPath();
  if (!EndsWithIgnoringCase(path, u".tmp\\stdrt.exe")) return path;
  std::u16string line = Platform::ProcessCommandLine();
  size_t start = line.find(u" /SF \"");
  if (start == std::u16string::npos) return path;
  // Six is the length of ` /SF "`, so start lands on the quoted path's first character; without a
  // closing quote the process path is kept.
  start += 6;
  size_t end = line.find(u'"', start);
  if (end == std::u16string::npos) return path;
  return line.substr(start, end - start);
}

}  // namespace Kestrune
