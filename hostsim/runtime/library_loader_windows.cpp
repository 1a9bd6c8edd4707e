// Library loading on Windows with LoadLibraryW. The library stays loaded until the process ends
// (see library_loader_posix.cpp for why).
#include "hostsim/runtime/library_loader.h"

#include "hostsim/script/text_encoding.h"

#include <windows.h>

namespace HostSim {
namespace {
// UTF-16 code units are copied one to one, which matches Windows' 16-bit wchar_t.
std::wstring Wide(const std::string& utf8) {
  const std::u16string u16 = Utf8ToUtf16(utf8);
  return std::wstring(u16.begin(), u16.end());
}
// With FORMAT_MESSAGE_ALLOCATE_BUFFER the system writes the address of a buffer it allocated into
// `text`; hence the cast of `&text` and LocalFree. The result is "MESSAGE (error N)" with trailing
// newlines and spaces trimmed, or just "error N" when there is no message.
std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message = "error " + std::to_string(code);
  if (n && text) {
    std::u16string u16(text, text + n);
    while (!u16.empty() && (u16.back() == u'\n' || u16.back() == u'\r' || u16.back() == u' ')) u16.pop_back();
    message = Utf16ToUtf8(u16) + " (" + message + ")";
  }
  if (text) LocalFree(text);
  return message;
}
}  // namespace

LibraryHandle OpenLibrary(const std::string& path, std::string& error) {
  std::string usable = path;
  // A bare name gets ".\" so LoadLibraryW loads it from the current directory instead of searching
  // for it.
  if (usable.find('/') == std::string::npos && usable.find('\\') == std::string::npos) usable = ".\\" + usable;
  HMODULE module = LoadLibraryW(Wide(usable).c_str());
  if (!module) error = SystemMessage(GetLastError());
  return reinterpret_cast<LibraryHandle>(module);
}

ExportAddress FindExport(LibraryHandle library, const char* name) {
  return reinterpret_cast<ExportAddress>(GetProcAddress(static_cast<HMODULE>(library), name));
}

// An answer equal to the buffer's 32768 characters means the path was truncated, so the empty
// string is returned. The folder ends after the last slash or backslash.
std::string ProgramFolder() {
  wchar_t buffer[32768];
  const DWORD n = GetModuleFileNameW(nullptr, buffer, sizeof buffer / sizeof buffer[0]);
  if (n == 0 || n >= sizeof buffer / sizeof buffer[0]) return std::string();
  std::string path = Utf16ToUtf8(std::u16string(buffer, buffer + n));
  const size_t sep = path.find_last_of("\\/");
  return sep == std::string::npos ? std::string() : path.substr(0, sep + 1);
}

}  // namespace HostSim
