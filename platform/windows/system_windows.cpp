// Windows implementation of the module, process, file, registry, dialog and memory services.
#include "platform/platform_internal.h"

#include <windows.h>

#include <fcntl.h>
#include <share.h>
#include <stdlib.h>

#include <cstring>
#include <string>

// The W and U helpers below reinterpret wchar_t buffers as char16_t and back, which is only sound
// while both are 16 bits; the build stops here otherwise.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "host text is UTF-16 on Windows");

namespace Kestrune::Platform {
namespace {
// Null until RememberLibraryModule stores a module; while null, LibraryModule falls back to the
// module that contains this code.
ModuleHandle rememberedModule = nullptr;

// The returned pointer views the string's own storage, so it stays valid only while that string
// lives unmodified.
const wchar_t* W(const std::u16string& s) {
  return reinterpret_cast<const wchar_t*>(s.c_str());
}
const wchar_t* W(const char16_t* s) {
  return reinterpret_cast<const wchar_t*>(s);
}
// Copies exactly n units, so the source need not be terminated at n.
std::u16string U(const wchar_t* s, size_t n) {
  return std::u16string(reinterpret_cast<const char16_t*>(s), n);
}

// GetModuleFileNameW returns the full buffer size when it truncates, so only n < size means the
// path fit; the buffer doubles until it does (260, 520, 1040, ...). An empty string means the call
// failed, and a null module names the process's executable.
std::u16string ModulePath(HMODULE module) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(module, &buffer[0], static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return U(buffer.c_str(), n);
    buffer.resize(buffer.size() * 2);
  }
}

// Looks up the module that contains this function's own address. The unchanged reference count
// means nothing has to be released afterwards; if the lookup fails, null is returned.
HMODULE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}
}  // namespace

// Only the first non-null module sticks; later calls change nothing.
void RememberLibraryModule(ModuleHandle module) {
  if (!rememberedModule && module) rememberedModule = module;
}
ModuleHandle LibraryModule() {
  return rememberedModule ? rememberedModule : ThisModule();
}

// Looks only at modules that are already loaded and never loads one; the export is found by
// ordinal, and a missing module or export yields null. memcpy carries the pointer across unrelated
// routine types without a function-pointer cast.
ExportedRoutine LoadedModuleExport(const char16_t* moduleName, int ordinal) {
  HMODULE module = GetModuleHandleW(W(moduleName));
  if (!module) return nullptr;
  // FARPROC and ExportedRoutine are both only generic routine types; the caller knows the real one.
  FARPROC found = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  ExportedRoutine routine;
  static_assert(sizeof found == sizeof routine, "function pointer sizes");
  std::memcpy(&routine, &found, sizeof found);
  return routine;
}

// True whenever a sink is installed, whatever it was installed for.
bool RunsUnderTestOrSimulator() {
  return IsSinkInstalled();
}

// The override wins when set. The first GetLongPathNameW call returns the needed size including
// the terminator (say 20), and the second returns the length without it (19). If either call
// fails, the path comes back unchanged.
std::u16string LibraryPath() {
  if (!detail::LibraryPathOverride().empty()) return detail::LibraryPathOverride();
  std::u16string path = ModulePath(static_cast<HMODULE>(LibraryModule()));
  // The long form: the host may have loaded the library through a short (8.3) path.
  DWORD n = GetLongPathNameW(W(path), nullptr, 0);
  if (n == 0) return path;
  std::wstring longPath(n, L'\0');
  n = GetLongPathNameW(W(path), &longPath[0], n);
  return n ? U(longPath.c_str(), n) : path;
}

std::u16string HostProgramPath() {
  if (!detail::HostProgramPathOverride().empty()) return detail::HostProgramPathOverride();
  // A null module asks for the executable of the process.
  return ModulePath(nullptr);
}

std::u16string ProcessCommandLine() {
  if (!detail::CommandLineOverride().empty()) return detail::CommandLineOverride();
  // The returned string belongs to the process, so it is copied out right away.
  const wchar_t* line = GetCommandLineW();
  return U(line, wcslen(line));
}

uint32_t CurrentThreadId() {
  return GetCurrentThreadId();
}

// The sink hears of the exit first. fflush(nullptr) flushes every C stream, because ending the
// process through TerminateProcess runs no runtime cleanup. ExitProcess follows as a second way to
// end with the same code.
void EndProcess(unsigned code) {
  if (const Sink* sink = detail::InstalledSink(); sink && sink->processEnding) sink->processEnding(sink->user, code);
  fflush(nullptr);
  TerminateProcess(GetCurrentProcess(), code);
  ExitProcess(code);
}

// Each of the three steps has its own failure status. On success, data points into the library
// module's image, so it stays readable while that module is loaded, and the caller has nothing to
// free; size is in bytes.
ResourceStatus FindLibraryResource(const char16_t* type, int number, const void*& data, size_t& size) {
  auto module = static_cast<HMODULE>(LibraryModule());
  HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(number), W(type));
  if (!info) return ResourceStatus::NotFound;
  HGLOBAL loaded = LoadResource(module, info);
  if (!loaded) return ResourceStatus::LoadFailed;
  void* locked = LockResource(loaded);
  if (!locked) return ResourceStatus::LockFailed;
  data = locked;
  size = SizeofResource(module, info);
  return ResourceStatus::Found;
}

// errorCode is written only when the lookup fails.
bool IsNtdllLoaded(uint32_t& errorCode) {
  if (GetModuleHandleW(L"ntdll.dll")) return true;
  errorCode = GetLastError();
  return false;
}
// False both when ntdll is not loaded and when it does not export the symbol.
bool NtdllExports(const char* symbol) {
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll && GetProcAddress(ntdll, symbol) != nullptr;
}

// A missing file or a missing directory on the path both count as NotFound. Other failures return
// Error with the code, and success clears systemError to 0.
FileQuery QueryFile(const std::u16string& path, uint32_t& systemError) {
  DWORD attributes = GetFileAttributesW(W(path));
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    systemError = GetLastError();
    return systemError == ERROR_FILE_NOT_FOUND || systemError == ERROR_PATH_NOT_FOUND ? FileQuery::NotFound
                                                                                      : FileQuery::Error;
  }
  systemError = 0;
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? FileQuery::IsDirectory : FileQuery::IsFile;
}

FILE* OpenFile(const std::u16string& path, const char* mode) {
  // Each byte is widened to one wchar_t, which keeps ASCII mode strings such as "rb" intact.
  std::wstring wideMode(mode, mode + strlen(mode));
  return _wfopen(W(path), wideMode.c_str());
}
FILE* OpenFileDenyWrite(const std::u16string& path) {
  // Binary read while other openers are refused write access for as long as the file stays open.
  return _wfsopen(W(path), L"rb", _SH_DENYWR);
}

// The system error reported when a directory is opened as if it were a file.
uint32_t DirectoryAsFileError() {
  return ERROR_ACCESS_DENIED;
}

bool TextModeEndsLinesWithCrLf() {
  return true;
}

// A missing key or value returns NotFound, and a value that is not REG_SZ or REG_EXPAND_SZ becomes
// ERROR_INVALID_DATA and so Error. value is set only on Ok. The key is closed on every path after
// it opened.
RegistryStatus ReadUserRegistryText(const std::u16string& subkey, const std::u16string& name, std::u16string& value,
                                    uint32_t& systemError) {
  HKEY key = nullptr;
  LSTATUS rc = RegOpenKeyExW(HKEY_CURRENT_USER, W(subkey), 0, KEY_READ, &key);
  if (rc == ERROR_FILE_NOT_FOUND) return RegistryStatus::NotFound;
  if (rc != ERROR_SUCCESS) {
    systemError = static_cast<uint32_t>(rc);
    return RegistryStatus::Error;
  }
  DWORD type = 0, bytes = 0;
  rc = RegQueryValueExW(key, W(name), nullptr, &type, nullptr, &bytes);
  if (rc == ERROR_SUCCESS && (type == REG_SZ || type == REG_EXPAND_SZ)) {
    // The size query gives bytes; one unit more guarantees a terminator even when the stored data
    // lacks one. For "abc" stored with its terminator, bytes is 8, so the buffer holds 5 units.
    std::wstring buffer(bytes / sizeof(wchar_t) + 1, L'\0');
    rc = RegQueryValueExW(key, W(name), nullptr, &type, reinterpret_cast<BYTE*>(&buffer[0]), &bytes);
    // wcslen stops at the first terminator, so stored padding or a trailing null is not copied.
    if (rc == ERROR_SUCCESS) value = U(buffer.c_str(), wcslen(buffer.c_str()));
  } else if (rc == ERROR_SUCCESS) {
    rc = ERROR_INVALID_DATA;
  }
  RegCloseKey(key);
  if (rc == ERROR_FILE_NOT_FOUND) return RegistryStatus::NotFound;
  if (rc != ERROR_SUCCESS) {
    systemError = static_cast<uint32_t>(rc);
    return RegistryStatus::Error;
  }
  return RegistryStatus::Ok;
}

// The key is created if missing. The stored size covers the terminator, "ab" giving 6 bytes.
// Failures are ignored.
void WriteUserRegistryTextForTesting(const std::u16string& subkey, const std::u16string& name,
                                     const std::u16string& value) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, W(subkey), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  RegSetValueExW(key, W(name), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(key);
}

// The module is mapped as data only, so none of its code runs. LoadStringW copies at most maxChars
// units plus a terminator and returns 0 for a missing string, which gives false. The module is
// released before the result is copied out of the local buffer.
bool LoadModuleString(const std::u16string& modulePath, unsigned id, size_t maxChars, std::u16string& text) {
  HMODULE module = LoadLibraryExW(W(modulePath), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return false;
  std::wstring buffer(maxChars + 1, L'\0');
  int n = LoadStringW(module, id, &buffer[0], static_cast<int>(maxChars + 1));
  FreeLibrary(module);
  if (n <= 0) return false;
  text = U(buffer.c_str(), static_cast<size_t>(n));
  return true;
}
// Strings come from the real module on Windows, so there is nothing to set.
void SetModuleStringForTesting(const std::u16string&, unsigned, const std::u16string&) {}

// An installed sink answers in place of the system dialog; otherwise the result is the MessageBoxW
// button code.
int ShowMessageBox(void* owner, const char16_t* text, const char16_t* caption, unsigned style) {
  if (const Sink* sink = detail::InstalledSink(); sink && sink->messageBox)
    return sink->messageBox(sink->user, owner, text, caption, style);
  return MessageBoxW(static_cast<HWND>(owner), W(text), W(caption), style);
}

void WriteDebugOutput(int level, const char16_t* text) {
  if (const Sink* sink = detail::InstalledSink(); sink && sink->debugOutput) {
    sink->debugOutput(sink->user, level, text);
    return;
  }
  OutputDebugStringW(W(text));
}
// The sink gets the text converted to UTF-16, while the system call receives the original bytes
// unchanged.
void WriteDebugOutputNarrow(int level, const char* utf8Text) {
  if (const Sink* sink = detail::InstalledSink(); sink && sink->debugOutput) {
    std::u16string wide = Utf8ToUtf16(utf8Text, strlen(utf8Text));
    sink->debugOutput(sink->user, level, wide.c_str());
    return;
  }
  OutputDebugStringA(utf8Text);
}
bool IsDebuggerAttached() {
  return IsDebuggerPresent() != FALSE;
}
void BreakIntoDebugger() {
  DebugBreak();
}

// The runtime handler type and the library's own handler type are cast into each other here and in
// the setter.
InvalidParameterHandler CurrentInvalidParameterHandler() {
  return reinterpret_cast<InvalidParameterHandler>(_get_invalid_parameter_handler());
}
void SetInvalidParameterHandler(InvalidParameterHandler handler) {
  _set_invalid_parameter_handler(reinterpret_cast<_invalid_parameter_handler>(handler));
}

void* GlobalMemoryAllocate(size_t size) {
  // Fixed memory: the host uses the answer as the block's address.
  return GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
}
// For memory allocated fixed, the lock returns the block's own address.
void* GlobalMemoryLock(void* block) {
  return GlobalLock(static_cast<HGLOBAL>(block));
}
void GlobalMemoryUnlock(void* block) {
  GlobalUnlock(static_cast<HGLOBAL>(block));
}
void GlobalMemoryFree(void* block) {
  GlobalFree(static_cast<HGLOBAL>(block));
}

void WipeMemory(void* data, size_t size) {
  // Null or zero-sized input is skipped; SecureZeroMemory is a write that the compiler does not
  // drop as dead.
  if (data && size) SecureZeroMemory(data, size);
}

}  // namespace Kestrune::Platform
