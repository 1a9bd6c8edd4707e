// Linux implementation of the module, process, file, registry, dialog and memory services.
// Files, paths and threads are real; the registry, other modules' string resources, message
// boxes and debugger output are stand-ins observable through the sink and the test stores.
#include "platform/embedded_resources.h"
#include "platform/platform_internal.h"

#include <dlfcn.h>
#include <errno.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <utility>

namespace Kestrune::Platform {
namespace {
ModuleHandle rememberedModule = nullptr;
std::mutex storeMutex;
// Both stores are keyed by a pair and guarded by the one storeMutex, which every reader and writer
// below takes.
std::map<std::pair<std::u16string, std::u16string>, std::u16string> registryStore;
std::map<std::pair<std::u16string, unsigned>, std::u16string> moduleStrings;
InvalidParameterHandler invalidParameterHandler = nullptr;

std::string NarrowPath(const std::u16string& path) {
  return Utf16ToUtf8(path);
}
}  // namespace

void RememberLibraryModule(ModuleHandle module) {
  // The first non-null module is kept; later calls change nothing.
  if (!rememberedModule && module) rememberedModule = module;
}

ModuleHandle LibraryModule() {
  if (rememberedModule) return rememberedModule;
  Dl_info info{};
  // dladdr on a function of this library finds the shared object that holds it; dli_fbase is its
  // load address.
  if (dladdr(reinterpret_cast<void*>(&LibraryModule), &info)) return info.dli_fbase;
  return nullptr;
}

ExportedRoutine LoadedModuleExport(const char16_t*, int) {
  return nullptr;  // no host module is ever loaded here
}

bool RunsUnderTestOrSimulator() {
  return true;  // the library serves no real host on Linux
}

// The loaded library and the running program stay where they are for the life of the process,
// so their paths are resolved once (a path resolution costs a system call per folder).
std::u16string LibraryPath() {
  // The override is checked on every call, so setting it later still takes effect, while the
  // resolved path is computed once, on the first call made without an override.
  if (!detail::LibraryPathOverride().empty()) return detail::LibraryPathOverride();
  static const std::u16string resolvedOnce = [] {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryPath), &info) || !info.dli_fname) return std::u16string();
    char resolved[4096];
    // realpath resolves symbolic links and relative parts; when it fails, the name the loader
    // reported is used as it stands.
    if (realpath(info.dli_fname, resolved)) return Utf8ToUtf16(resolved, std::strlen(resolved));
    return Utf8ToUtf16(info.dli_fname, std::strlen(info.dli_fname));
  }();
  return resolvedOnce;
}

std::u16string HostProgramPath() {
  if (!detail::HostProgramPathOverride().empty()) return detail::HostProgramPathOverride();
  static const std::u16string resolvedOnce = [] {
    char buffer[4096];
    // readlink writes no terminator, so only the n bytes it reports are converted.
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return std::u16string();
    return Utf8ToUtf16(buffer, static_cast<size_t>(n));
  }();
  return resolvedOnce;
}

std::u16string ProcessCommandLine() {
  if (!detail::CommandLineOverride().empty()) return detail::CommandLineOverride();
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Arguments are separated and ended by NUL bytes: "prog\0-x\0" becomes "prog -x " and the
  // trailing space is then dropped.
  for (char& c : all)
    if (c == '\0') c = ' ';
  while (!all.empty() && all.back() == ' ') all.pop_back();
  return Utf8ToUtf16(all);
}

uint32_t CurrentThreadId() {
  return static_cast<uint32_t>(gettid());
}

void EndProcess(unsigned code) {
  if (const Sink* sink = detail::InstalledSink(); sink && sink->processEnding) sink->processEnding(sink->user, code);
  // std::_Exit skips atexit handlers and stream flushing, so buffered output is flushed here
  // first; the sink hears the exit code before that.
  std::fflush(nullptr);
  std::_Exit(static_cast<int>(code));
}

ResourceStatus FindLibraryResource(const char16_t* type, int number, const void*& data, size_t& size) {
  std::string narrowType = Utf16ToUtf8(type, Utf16Length(type));
  // The table ends at the first entry with a null type; both the number and the narrowed type text
  // must match.
  for (const EmbeddedResource* r = kEmbeddedResources; r->type; ++r) {
    if (r->number == number && narrowType == r->type) {
      data = r->data;
      size = r->size;
      return ResourceStatus::Found;
    }
  }
  return ResourceStatus::NotFound;
}

bool IsNtdllLoaded(uint32_t& errorCode) {
  errorCode = 0;
  return true;
}
bool NtdllExports(const char*) {
  return false;
}

FileQuery QueryFile(const std::u16string& path, uint32_t& systemError) {
  struct stat st {};
  if (stat(NarrowPath(path).c_str(), &st) != 0) {
    systemError = static_cast<uint32_t>(errno);
    // A missing part of the path counts as not found; any other stat failure is an error, with
    // errno kept in systemError.
    return errno == ENOENT || errno == ENOTDIR ? FileQuery::NotFound : FileQuery::Error;
  }
  systemError = 0;
  // stat follows symbolic links, and anything that is not a folder, a device or pipe included,
  // answers IsFile.
  return S_ISDIR(st.st_mode) ? FileQuery::IsDirectory : FileQuery::IsFile;
}

FILE* OpenFile(const std::u16string& path, const char* mode) {
  return std::fopen(NarrowPath(path).c_str(), mode);
}
FILE* OpenFileDenyWrite(const std::u16string& path) {
  return std::fopen(NarrowPath(path).c_str(), "rb");
}

uint32_t DirectoryAsFileError() {
  // EISDIR is the errno the system sets when a folder is opened for writing.
  return EISDIR;
}

bool TextModeEndsLinesWithCrLf() {
  return false;
}

RegistryStatus ReadUserRegistryText(const std::u16string& subkey, const std::u16string& name, std::u16string& value,
                                    uint32_t& systemError) {
  std::lock_guard<std::mutex> lock(storeMutex);
  systemError = 0;
  auto it = registryStore.find({subkey, name});
  if (it == registryStore.end()) return RegistryStatus::NotFound;
  value = it->second;
  return RegistryStatus::Ok;
}
void WriteUserRegistryTextForTesting(const std::u16string& subkey, const std::u16string& name,
                                     const std::u16string& value) {
  std::lock_guard<std::mutex> lock(storeMutex);
  registryStore[{subkey, name}] = value;
}

bool LoadModuleString(const std::u16string& modulePath, unsigned id, size_t maxChars, std::u16string& text) {
  std::lock_guard<std::mutex> lock(storeMutex);
  auto it = moduleStrings.find({modulePath, id});
  if (it == moduleStrings.end()) return false;
  // maxChars caps the copy: a stored text of 10 characters with maxChars 4 yields its first 4, and
  // a larger cap yields all 10.
  text = it->second.substr(0, maxChars);
  return true;
}
void SetModuleStringForTesting(const std::u16string& modulePath, unsigned id, const std::u16string& text) {
  std::lock_guard<std::mutex> lock(storeMutex);
  moduleStrings[{modulePath, id}] = text;
}

int ShowMessageBox(void* owner, const char16_t* text, const char16_t* caption, unsigned style) {
  if (const Sink* sink = detail::InstalledSink(); sink && sink->messageBox)
    return sink->messageBox(sink->user, owner, text, caption, style);
  std::fprintf(stderr, "[box] %s: %s\n", Utf16ToUtf8(caption, Utf16Length(caption)).c_str(),
               Utf16ToUtf8(text, Utf16Length(text)).c_str());
  // Without a sink the box is printed and answered at once: a yes/no style in the low four bits
  // answers No, any other style Ok.
  return (style & 0xF) == BoxYesNo ? AnswerNo : AnswerOk;
}

void WriteDebugOutput(int level, const char16_t* text) {
  if (const Sink* sink = detail::InstalledSink(); sink && sink->debugOutput) {
    sink->debugOutput(sink->user, level, text);
    return;
  }
  std::fprintf(stderr, "%s", Utf16ToUtf8(text, Utf16Length(text)).c_str());
}
void WriteDebugOutputNarrow(int level, const char* utf8Text) {
  // A null text becomes an empty one.
  std::u16string wide = Utf8ToUtf16(utf8Text, utf8Text ? std::strlen(utf8Text) : 0);
  WriteDebugOutput(level, wide.c_str());
}

bool IsDebuggerAttached() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
  return false;
}
void BreakIntoDebugger() {
  // With no debugger attached, SIGTRAP's default action ends the process.
  std::raise(SIGTRAP);
}

InvalidParameterHandler CurrentInvalidParameterHandler() {
  return invalidParameterHandler;
}
void SetInvalidParameterHandler(InvalidParameterHandler handler) {
  invalidParameterHandler = handler;
}

void* GlobalMemoryAllocate(size_t size) {
  // Zeroed memory; a zero size asks calloc for one byte instead, so the request is never for an
  // empty block.
  return std::calloc(1, size ? size : 1);
}
void* GlobalMemoryLock(void* block) {
  // The handle is the memory itself, so locking hands it back unchanged and unlocking does
  // nothing.
  return block;
}
void GlobalMemoryUnlock(void*) {}
void GlobalMemoryFree(void* block) {
  std::free(block);
}

void WipeMemory(void* data, size_t size) {
  // explicit_bzero is not dropped by the optimiser even when the buffer is never read again; null
  // or empty input does nothing.
  if (data && size) explicit_bzero(data, size);
}

}  // namespace Kestrune::Platform
