// Storage for the observable sink and the path overrides that both implementations consult.
#include "platform/platform_internal.h"

namespace Kestrune::Platform {
namespace {
Sink installedSink{};
bool sinkInstalled = false;
// An empty override counts as none: callers use the stored text only when it is non-empty, so
// overriding with an empty string clears it.
std::u16string libraryPathOverride, hostProgramPathOverride, commandLineOverride;
OpenAddressHook openAddressHook = nullptr;
void* openAddressUser = nullptr;
}  // namespace

void SetOpenAddressHook(OpenAddressHook hook, void* user) {
  openAddressHook = hook;
  openAddressUser = user;
}
void OpenAddress(const std::u16string& address) {
  // A hook set by SetOpenAddressHook takes every address instead of the system; setting a null
  // hook hands addresses back to the system.
  if (openAddressHook)
    openAddressHook(openAddressUser, address.c_str());
  else
    detail::OpenAddressWithSystem(address);
}

void InstallSink(const Sink& sink) {
  // The sink is copied, so the caller's Sink need not outlive this call.
  installedSink = sink;
  sinkInstalled = true;
}
void RemoveSink() {
  // Only the flag is cleared; InstalledSink then answers null even though the last copy stays
  // stored.
  sinkInstalled = false;
}
bool IsSinkInstalled() {
  return sinkInstalled;
}
void OverrideLibraryPath(const std::u16string& path) {
  libraryPathOverride = path;
}
void OverrideHostProgramPath(const std::u16string& path) {
  hostProgramPathOverride = path;
}
void OverrideCommandLine(const std::u16string& commandLine) {
  commandLineOverride = commandLine;
}

size_t Utf16Length(const char16_t* text) {
  if (!text) return 0;
  size_t n = 0;
  while (text[n]) ++n;
  return n;
}
std::u16string Utf8ToUtf16(const std::string& text) {
  return Utf8ToUtf16(text.data(), text.size());
}
std::string Utf16ToUtf8(const std::u16string& text) {
  return Utf16ToUtf8(text.data(), text.size());
}

bool FileExists(const std::u16string& path) {
  uint32_t error = 0;
  // The system error is discarded: a folder, a missing path and a failed query all answer false.
  return QueryFile(path, error) == FileQuery::IsFile;
}

namespace detail {
const Sink* InstalledSink() {
  return sinkInstalled ? &installedSink : nullptr;
}
const std::u16string& LibraryPathOverride() {
  return libraryPathOverride;
}
const std::u16string& HostProgramPathOverride() {
  return hostProgramPathOverride;
}
const std::u16string& CommandLineOverride() {
  return commandLineOverride;
}
}  // namespace detail
}  // namespace Kestrune::Platform
