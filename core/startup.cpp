// The start-up that Initialize runs once per process: the start-up facts, the descriptor (a
// sibling file or the library's resource), and the framework state built from it.
#include "core/ace_tables.h"
#include "core/ascii_case.h"
#include "core/editor_menu_builder.h"
#include "core/folders.h"
#include "core/framework_state.h"
#include "core/settings_file.h"
#include "core/startup_facts.h"
#include "host/exports.h"
#include "platform/platform.h"
#include "services/messages.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace Kestrune {

FrameworkState* SDK = nullptr;

namespace {

std::mutex stateMutex;
std::unique_ptr<FrameworkState> stateHolder;  // destroyed at process exit
const Json::Value* cachedLanguage = nullptr;

constexpr size_t kMaxPath = 260;

void SetLanguageName(const char* utf8Key, size_t length) {
  CurrentLanguageName = Platform::Utf8ToUtf16(utf8Key, length);
}

// Run mode 3: the editor's test run-time, recognised by where it and the library lie.
bool IsEditorTestRun(Host::mV* mV) {
  std::u16string folder = LibraryFolder();
  RemoveSuffixIgnoringCase(folder, u"Unicode\\");
  if (!EndsWithIgnoringCase(folder, u"Extensions\\")) return false;
  std::u16string app = RunningApplicationPath();
  if (!RemoveSuffixIgnoringCase(app, u"\\edrt.exe") && !RemoveSuffixIgnoringCase(app, u"\\edrtex.exe")) return false;
  RemoveSuffixIgnoringCase(app, u"\\Unicode");
  RemoveSuffixIgnoringCase(app, u"\\Hwa");
  if (!RemoveSuffixIgnoringCase(app, u"Data\\Runtime")) return false;
  bool unicodeEditor = mV->request && mV->request(mV, 113, nullptr, 0, 0, 0) != 0;
  return Platform::FileExists(app + (unicodeEditor ? u"mmf2u.exe" : u"mmf2.exe"));
}

void ReadEditorLanguage(uint32_t versionWord) {
  unsigned long languageId = 1033;
  if (IsFusion25) {
    std::u16string key = (versionWord & 0xF000) == 0x4000 ? u"Software\\Clickteam\\Fusion Developer 2.5\\General"
                                                          : u"Software\\Clickteam\\Fusion 2.5\\General";
    std::u16string value;
    uint32_t error = 0;
    switch (Platform::ReadUserRegistryText(key, u"language", value, error)) {
      case Platform::RegistryStatus::Ok: {
        std::string digits = Platform::Utf16ToUtf8(value);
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
  if (languageId == 1036)
    std::memcpy(LanguageCode, u"FR", sizeof(char16_t) * 3);
  else if (languageId == 1041)
    std::memcpy(LanguageCode, u"JP", sizeof(char16_t) * 3);
}

void ConstructFrameworkState(FrameworkState& state, const Json::Value* root, Host::mV* mV) {
  state.json = root;
  state.mV = mV;
  if (!SDK) SDK = &state;
  // The icon needs the host's drawing surfaces, which this build does not wrap; the state keeps
  // no icon and the edit-time icon exports are not offered.
  const Json::Value& language = CurrentLanguage();
  if (language.type() != Json::Type::Object) {
    ErrorBox(u"Internal JSON error", u"The JSON parser could not find a JSON object to use for current language.");
    return;
  }
  BuildAceTables(state, language);
  BuildPropertyData(state, language);
  state.actionMenu = BuildEditorMenu(language["ActionMenu"], 25000);
  state.conditionMenu = BuildEditorMenu(language["ConditionMenu"], 26000);
  state.expressionMenu = BuildEditorMenu(language["ExpressionMenu"], 27000);
}

}  // namespace

FrameworkState::~FrameworkState() {
  for (auto* list : {&actionInfos, &conditionInfos, &expressionInfos})
    for (ACEInfo* info : *list) ACEInfo::Free(info);
  Json::Release(json);
}

int RunStartup(Host::mV* mV, bool quiet) {
  std::memcpy(LanguageCode, u"EN", sizeof(char16_t) * 3);
  MainThreadID = Platform::CurrentThreadId();

  bool toolLoaded = !mV || !mV->versionQuery;
  if (toolLoaded) {
    std::u16string app = RunningApplicationPath();
    if (!EndsWithIgnoringCase(app, u"\\Mossgrove.exe")) {
      ErrorBox(u"Unexpected mV", u"The extension is incorrectly initialized. Pass a valid mV struct.");
      Platform::EndProcess(3);
    }
    IsFusion25 = true;
  } else {
    EditorWindow = mV->window;
    uint32_t versionWord = mV->versionQuery(mV);
    IsFusion25 = (versionWord & 0xFFFF0000u) == 0x02050000u;

    uint32_t ntdllError = 0;
    if (!Platform::IsNtdllLoaded(ntdllError)) {
      ErrorBox(u"Kestrune Wine detection error", u"Couldn't search for Wine, couldn't load ntdll: error %u.",
               ntdllError);
      return -1;
    }
    IsWine = Platform::NtdllExports("wine_get_version");

    if (quiet)
      RunMode = RunModeQuiet;
    else if (mV->window)
      RunMode = RunModeEditor;
    else
      RunMode = IsEditorTestRun(mV) ? RunModeTestRun : RunModeApplication;

    if (RunMode == RunModeQuiet || RunMode == RunModeEditor) ReadEditorLanguage(versionWord);
    if (IsFusion25 && RunMode != RunModeApplication)
      IsFusion25Plus = Platform::FileExists(FusionRootFolder() + u"cfex.dll");
    if (RunMode != RunModeQuiet && !Platform::CurrentInvalidParameterHandler())
      Platform::SetInvalidParameterHandler(&Kestrune_Invalid_Parameter);
  }

  const uint8_t* data = nullptr;
  size_t size = 0;
  ReadSource source = ReadFromFileOrResource(data, size, u"json", 102);
  if (source == ReadSource::NotFound) {
    ErrorBox(u"Couldn't find JSON", u"JSON file for Quillet not found on disk or in MFX resources");
    return -1;
  }
  std::unique_ptr<char[]> text(new (std::nothrow) char[size + 1]);
  if (!text) {
    ErrorBox(u"Out of memory", u"JSON file for Quillet couldn't allocate %zu bytes while loading", size + 1);
    if (source == ReadSource::File) delete[] data;
    return -1;
  }
  std::memcpy(text.get(), data, size);
  text[size] = 0;
  if (source == ReadSource::File) delete[] data;

  char error[256];
  const Json::Value* root = Json::Parse(nullptr, text.get(), size, error, sizeof error);
  if (!root) {
    std::u16string message = Platform::Utf8ToUtf16(error, std::strlen(error));
    ErrorBox(u"Error parsing JSON", u"JSON file for Quillet couldn't be parsed:\n%s", message.c_str());
    return -1;
  }

  std::lock_guard<std::mutex> lock(stateMutex);
  if (stateHolder) {  // another thread finished first: keep its state
    Json::Release(root);
    SDK = stateHolder.get();
    return 0;
  }
  stateHolder = std::make_unique<FrameworkState>();
  ConstructFrameworkState(*stateHolder, root, mV);
  SDK = stateHolder.get();
  return 0;
}

void ResetFrameworkStateForTesting() {
  std::lock_guard<std::mutex> lock(stateMutex);
  SDK = nullptr;
  cachedLanguage = nullptr;
  stateHolder.reset();
}

const Json::Value& DefaultLanguageIndex() {
  if (!SDK) {
    ErrorBox(u"Kestrune error",
             u"Premature function call!\n  Called DefaultLanguageIndex() before ::SDK was a valid pointer.");
    return Json::NoneValue();
  }
  const Json::Value* root = SDK->json;
  if (!root || root->type() != Json::Type::Object || root->length() == 0) return Json::NoneValue();
  for (size_t i = 0; i < root->length(); ++i) {
    const Json::Value& block = root->entryValue(i);
    if (block.type() == Json::Type::Object && block["About"].type() == Json::Type::Object &&
        block["About"]["Name"].type() == Json::Type::String) {
      SetLanguageName(root->entryName(i), root->entryNameLength(i));
      return block;
    }
  }
  size_t last = root->length() - 1;
  SetLanguageName(root->entryName(last), root->entryNameLength(last));
  return root->entryValue(last);
}

const Json::Value& CurrentLanguage() {
  if (cachedLanguage) return *cachedLanguage;
  if (RunMode == RunModeApplication || RunMode == RunModeTestRun || !SDK || !SDK->json) {
    const Json::Value& chosen = DefaultLanguageIndex();
    if (SDK) cachedLanguage = &chosen;
    return chosen;
  }
  const Json::Value& root = *SDK->json;
  std::string list = ReadSetting("Languages", 9);
  size_t start = 0;
  while (start <= list.size() && !list.empty()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    std::string name = list.substr(start, end - start);
    if (!name.empty() && name[0] == ' ') name.erase(0, 1);
    for (size_t i = 0; i < root.length(); ++i) {
      if (root.entryValue(i).type() == Json::Type::Object &&
          EqualsIgnoringAsciiCase(name.data(), name.size(), root.entryName(i), root.entryNameLength(i))) {
        SetLanguageName(root.entryName(i), root.entryNameLength(i));
        cachedLanguage = &root.entryValue(i);
        return *cachedLanguage;
      }
    }
    start = end + 1;
  }
  cachedLanguage = &DefaultLanguageIndex();
  return *cachedLanguage;
}

std::u16string GetSiblingPath(const std::u16string& extension) {
  std::u16string library = Platform::LibraryPath();
  size_t nameStart = library.find_last_of(u"\\/");
  nameStart = nameStart == std::u16string::npos ? 0 : nameStart + 1;
  size_t dot = library.find_last_of(u'.');
  // A dot in a folder name is not the extension's dot.
  std::u16string path =
      (dot == std::u16string::npos || dot < nameStart ? library + u"." : library.substr(0, dot + 1)) + extension;
  std::u16string fileName = path.substr(nameStart);
  if (path.size() < kMaxPath && Platform::FileExists(path)) return path;

  std::u16string hostFolder = FolderOf(Platform::HostProgramPath());
  if (!hostFolder.empty()) hostFolder.pop_back();
  for (const std::u16string& candidate : {hostFolder + u"/" + fileName, hostFolder + u"/Data/Runtime/" + fileName}) {
    if (candidate.size() < kMaxPath && Platform::FileExists(candidate)) return candidate;
  }
  return {};
}

ReadSource ReadFromFileOrResource(const uint8_t*& data, size_t& size, const std::u16string& extension,
                                  int resourceNumber) {
  std::u16string languageExtension = std::u16string(LanguageCode) + u"." + extension;
  std::u16string sibling;
  if (languageExtension.size() > 31) {
    ErrorBox(u"GetSiblingPath fail", u"Invalid file extension %s", extension.c_str());
  } else {
    sibling = GetSiblingPath(languageExtension);
  }
  if (sibling.empty()) sibling = GetSiblingPath(extension);

  if (!sibling.empty()) {
    FILE* file = Platform::OpenFile(sibling, "rb");
    if (!file) return ReadSource::NotFound;
    long length = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
    std::fseek(file, 0, SEEK_SET);
    if (length < 0) {
      std::fclose(file);
      ErrorBox(u"Kestrune error", u"Reading opened file resource into RAM failed");
      return ReadSource::NotFound;
    }
    auto* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1];
    if (!buffer) {
      std::fclose(file);
      ErrorBox(u"Kestrune error", u"Out of memory");
      return ReadSource::NotFound;
    }
    size_t read = std::fread(buffer, 1, static_cast<size_t>(length), file);
    std::fclose(file);
    if (read != static_cast<size_t>(length)) {
      delete[] buffer;
      ErrorBox(u"Kestrune error", u"Reading opened file resource into RAM failed");
      return ReadSource::NotFound;
    }
    buffer[length] = 0;
    data = buffer;
    size = static_cast<size_t>(length);
    return ReadSource::File;
  }

  if (resourceNumber == 0) return ReadSource::NotFound;
  const void* resource = nullptr;
  size_t resourceSize = 0;
  switch (Platform::FindLibraryResource(u"TAVI", resourceNumber, resource, resourceSize)) {
    case Platform::ResourceStatus::Found:
      data = static_cast<const uint8_t*>(resource);
      size = resourceSize;
      return ReadSource::Resource;
    case Platform::ResourceStatus::NotFound:
      return ReadSource::NotFound;
    case Platform::ResourceStatus::LoadFailed:
      ErrorBox(u"Kestrune error", u"Could not load resource");
      return ReadSource::NotFound;
    case Platform::ResourceStatus::LockFailed:
      ErrorBox(u"Kestrune error", u"Could not lock resource");
      return ReadSource::NotFound;
  }
  return ReadSource::NotFound;
}

}  // namespace Kestrune
