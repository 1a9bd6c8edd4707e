// The start-up's work before the framework state is built: the process facts and the search for
// the descriptor (a sibling file or the library's resource).
#include "core/startup.h"

#include "core/ascii_case.h"
#include "core/folders.h"
#include "host/host_numbers.h"
#include "host/host_requests.h"
#include "platform/platform.h"
#include "platform/whole_file.h"
#include "services/messages.h"
#include "services/process_facts.h"

#include <cstdlib>
#include <cstring>

namespace Kestrune {

namespace {

// GetSiblingPath never asks about a path of this many UTF-16 units or more; such a candidate
// counts as absent.
constexpr size_t kMaxPath = 260;
// Run mode 3: the editor's test run-time, recognised by where it and the library lie.
bool IsEditorTestRun(Host::mV* mV) {
  // With "Unicode\" cut off, both "...\Extensions\" and "...\Extensions\Unicode\" pass the check
  // below.
  std::u16string folder = LibraryFolder();
  RemoveSuffixIgnoringCase(folder, u"Unicode\\");
  if (!EndsWithIgnoringCase(folder, u"Extensions\\")) return false;
  std::u16string app = RunningApplicationPath();
  if (!RemoveSuffixIgnoringCase(app, u"\\edrt.exe") && !RemoveSuffixIgnoringCase(app, u"\\edrtex.exe")) return false;
  // The cuts run in order: "X\Data\Runtime\Hwa\Unicode\edrt.exe" becomes
  // "X\Data\Runtime\Hwa\Unicode", "X\Data\Runtime\Hwa", "X\Data\Runtime", and then the root "X\".
  RemoveSuffixIgnoringCase(app, u"\\Unicode");
  RemoveSuffixIgnoringCase(app, u"\\Hwa");
  if (!RemoveSuffixIgnoringCase(app, u"Data\\Runtime")) return false;
  bool unicodeEditor = Host::IsUnicodeEditor(mV);
  return Platform::FileExists(app + (unicodeEditor ? u"mmf2u.exe" : u"mmf2.exe"));
}

void ReadEditorLanguage(uint32_t versionWord) {
  // Starts at 1033, which changes nothing below, so the "EN" set by RecordStartupFacts stays when
  // nothing else is found.
  unsigned long languageId = 1033;
  if (IsFusion25) {
    const bool developer = Host::EditionOfWord(versionWord) == Host::kEditionDeveloper;
    std::u16string key = developer ? u"Software\\Clickteam\\Fusion Developer 2.5\\General"
                                   : u"Software\\Clickteam\\Fusion 2.5\\General";
    std::u16string value;
    uint32_t error = 0;
    // A missing value keeps 1033; a read error shows a box but still goes on with 1033, so this
    // never stops start-up.
    switch (Platform::ReadUserRegistryText(key, u"language", value, error)) {
      case Platform::RegistryStatus::Ok: {
        std::string digits = Platform::Utf16ToUtf8(value);
        // Text that is not a number gives 0, which matches neither code below and keeps "EN".
        languageId = std::strtoul(digits.c_str(), nullptr, 10);
        break;
      }
      case Platform::RegistryStatus::NotFound:
        break;
      case Platform::RegistryStatus::Error:
        ErrorBox(u"Language Code error", u"Failed to look up Fusion editor language code: error %u.", error);
        break;
    }
  } else {
    std::u16string text;
    if (!Platform::LoadModuleString(RunningApplicationPath(), 720, 20, text)) return;
    languageId = std::strtoul(Platform::Utf16ToUtf8(text).c_str(), nullptr, 10);
  }
  // Only 1036 and 1041 change the code. Three units copy the terminating zero too, so LanguageCode
  // must hold at least three.
  if (languageId == 1036)
    std::memcpy(LanguageCode, u"FR", sizeof(char16_t) * 3);
  else if (languageId == 1041)
    std::memcpy(LanguageCode, u"JP", sizeof(char16_t) * 3);
}

}  // namespace

bool RecordStartupFacts(Host::mV* mV, bool quiet) {
  // Set first, so every path, including the tool path and a false return, leaves a language code
  // that only ReadEditorLanguage may replace.
  std::memcpy(LanguageCode, u"EN", sizeof(char16_t) * 3);
  MainThreadID = Platform::CurrentThreadId();

  bool toolLoaded = !mV || !mV->versionQuery;
  if (toolLoaded) {
    std::u16string app = RunningApplicationPath();
    if (!EndsWithIgnoringCase(app, u"\\Mossgrove.exe")) {
      ErrorBox(u"Unexpected mV", u"The extension is incorrectly initialized. Pass a valid mV struct.");
      Platform::EndProcess(3);
    }
    // The tool path sets nothing more: RunMode, EditorWindow, IsWine and IsFusion25Plus keep their
    // earlier values.
    IsFusion25 = true;
  } else {
    EditorWindow = mV->window;
    uint32_t versionWord = mV->versionQuery(mV);
    IsFusion25 = Host::VersionOfWord(versionWord) == Host::kHostVersion25;

    uint32_t ntdllError = 0;
    // This is the only false return; RunMode and the language are then left unset.
    if (!Platform::IsNtdllLoaded(ntdllError)) {
      ErrorBox(u"Kestrune Wine detection error", u"Couldn't search for Wine, couldn't load ntdll: error %u.",
               ntdllError);
      return false;
    }
    IsWine = Platform::NtdllExports("wine_get_version");

    // Quiet wins; otherwise a window means the editor, and without one the test-run layout
    // decides.
    if (quiet)
      RunMode = RunModeQuiet;
    else if (mV->window)
      RunMode = RunModeEditor;
    else
      RunMode = IsEditorTestRun(mV) ? RunModeTestRun : RunModeApplication;

    if (RunMode == RunModeQuiet || RunMode == RunModeEditor) ReadEditorLanguage(versionWord);
    if (IsFusion25 && RunMode != RunModeApplication)
      IsFusion25Plus = Platform::FileExists(FusionRootFolder() + u"cfex.dll");
  }
  return true;
}

std::u16string GetSiblingPath(const std::u16string& extension) {
  std::u16string library = Platform::LibraryPath();
  size_t nameStart = library.find_last_of(u"\\/");
  nameStart = nameStart == std::u16string::npos ? 0 : nameStart + 1;
  // Example: "C:\Ext\Foo.mfx" with "EN.json" gives "C:\Ext\Foo.EN.json"; in "C:\a.b\Foo" the only
  // dot lies before nameStart, so the result is "C:\a.b\Foo.EN.json".
  size_t dot = library.find_last_of(u'.');
  // A dot in a folder name is not the extension's dot.
  std::u16string path =
      (dot == std::u16string::npos || dot < nameStart ? library + u"." : library.substr(0, dot + 1)) + extension;
  std::u16string fileName = path.substr(nameStart);
  if (path.size() < kMaxPath && Platform::FileExists(path)) return path;

  // The folder loses its last character and "/" goes before the file name; the plain folder is
  // tried before its Data/Runtime folder.
  std::u16string hostFolder = FolderOf(Platform::HostProgramPath());
  if (!hostFolder.empty()) hostFolder.pop_back();
  for (const std::u16string& candidate : {hostFolder + u"/" + fileName, hostFolder + u"/Data/Runtime/" + fileName}) {
    // The library may lie in the host program's own folder: a path already looked at is not
    // asked about again.
    if (candidate == path) continue;
    if (candidate.size() < kMaxPath && Platform::FileExists(candidate)) return candidate;
  }
  return {};
}

SourceBytes ReadFromFileOrResource(const std::u16string& extension, int resourceNumber) {
  SourceBytes bytes;
  std::u16string languageExtension = std::u16string(LanguageCode) + u"." + extension;
  std::u16string sibling;
  // The combined name "EN.json" has 7 units. Over 31, the language-specific sibling is skipped
  // after the box, and the plain one is still looked for.
  if (languageExtension.size() > 31) {
    ErrorBox(u"GetSiblingPath fail", u"Invalid file extension %s", extension.c_str());
  } else {
    sibling = GetSiblingPath(languageExtension);
  }
  if (sibling.empty()) sibling = GetSiblingPath(extension);

  // Once a sibling path is found, the resource is never tried, even when reading the file fails.
  if (!sibling.empty()) {
    switch (Platform::ReadWholeFile(sibling, bytes.fileContent)) {
      case Platform::FileStatus::Ok:
        bytes.source = ReadSource::File;
        return bytes;
      case Platform::FileStatus::NotFound:
      case Platform::FileStatus::OpenFailed:
        return bytes;  // as if there were no sibling: the caller reports the missing descriptor
      case Platform::FileStatus::OutOfMemory:
        ErrorBox(u"Kestrune error", u"Out of memory");
        return bytes;
      default:
        ErrorBox(u"Kestrune error", u"Reading opened file resource into RAM failed");
        return bytes;
    }
  }

  if (resourceNumber == 0) return bytes;
  const void* resource = nullptr;
  size_t resourceSize = 0;
  // On success the bytes stay with the module; SourceBytes only points at them.
  switch (Platform::FindLibraryResource(u"TAVI", resourceNumber, resource, resourceSize)) {
    case Platform::ResourceStatus::Found:
      bytes.source = ReadSource::Resource;
      bytes.resource = static_cast<const uint8_t*>(resource);
      bytes.resourceSize = resourceSize;
      return bytes;
    case Platform::ResourceStatus::NotFound:
      return bytes;
    case Platform::ResourceStatus::LoadFailed:
      ErrorBox(u"Kestrune error", u"Could not load resource");
      return bytes;
    case Platform::ResourceStatus::LockFailed:
      ErrorBox(u"Kestrune error", u"Could not lock resource");
      return bytes;
  }
  return bytes;
}

}  // namespace Kestrune
