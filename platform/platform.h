// The operating-system services that the framework and the XML object use, behind one narrow
// interface. Each system has its own implementation: platform/windows/ calls the Windows API,
// platform/linux/ is real where Linux has the service (files, threads, sockets, text
// conversion) and observable where it has not: message boxes, debugger output and the end of
// the process reach a sink that tests and the host simulator install, and registry values and
// string resources of other modules come from a store that tests fill.
//
// Host text is UTF-16 on every build: `char16_t` here, `wchar_t` (also 16 bits) at the
// Windows API, where the Windows implementation converts pointers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace Kestrune::Platform {

// ---------------------------------------------------------------------------------------------
// Text conversion
// ---------------------------------------------------------------------------------------------

// UTF-8 to UTF-16 with the system's default flags: ill-formed input is replaced by U+FFFD,
// never rejected. `length` counts bytes; the result holds no terminator of its own.
std::u16string Utf8ToUtf16(const char* text, size_t length);
std::u16string Utf8ToUtf16(const std::string& text);
// The same conversion into `out`, which has room for `length` units (a UTF-8 text never needs
// more UTF-16 units than it has bytes); answers the number of units written, no terminator.
size_t Utf8ToUtf16Into(const char* text, size_t length, char16_t* out);
// UTF-16 to UTF-8 with the default flags: a lone surrogate becomes U+FFFD.
std::string Utf16ToUtf8(const char16_t* text, size_t length);
std::string Utf16ToUtf8(const std::u16string& text);
// Length of a zero-terminated UTF-16 text; 0 for null.
size_t Utf16Length(const char16_t* text);
// 8-bit text in the system's code page to UTF-16 (Windows: the ANSI code page; Linux, which has
// none, reads the bytes as Latin-1). `length` counts bytes.
std::u16string CodePageToUtf16(const char* text, size_t length);

// ---------------------------------------------------------------------------------------------
// Module, process and resources
// ---------------------------------------------------------------------------------------------

using ModuleHandle = void*;

// Remembers the library's module handle; only the first non-null handle is kept.
void RememberLibraryModule(ModuleHandle module);
// The remembered handle; when none was remembered, the module that holds this code.
ModuleHandle LibraryModule();
// Full path of the library that holds this code (for a program linked with it statically, the
// program); empty when it cannot be found.
std::u16string LibraryPath();
// Full path of the running program.
std::u16string HostProgramPath();
// The process's command line as the system gives it.
std::u16string ProcessCommandLine();
// Test hooks: replace the three answers above (an empty text removes the replacement).
void OverrideLibraryPath(const std::u16string& path);
void OverrideHostProgramPath(const std::u16string& path);
void OverrideCommandLine(const std::u16string& commandLine);

// A routine of another module, as a generic pointer the caller copies into the routine's type.
using ExportedRoutine = void (*)();
// The routine that the already loaded module `moduleName` exports under `ordinal`; null when
// that module is not loaded or exports nothing there (always null on Linux, which loads no
// host modules).
ExportedRoutine LoadedModuleExport(const char16_t* moduleName, int ordinal);

// The id of the calling thread.
uint32_t CurrentThreadId();

// Ends the process at once with the given code, after the sink's fatal hook (if any) has run.
[[noreturn]] void EndProcess(unsigned code);

enum class ResourceStatus { Found, NotFound, LoadFailed, LockFailed };
// Looks up resource `number` of the named type ("TAVI") in the library. On Found, `data` and
// `size` describe bytes owned by the module (never released by the caller).
ResourceStatus FindLibraryResource(const char16_t* type, int number, const void*& data, size_t& size);

// Whether ntdll is loaded in this process (false sets `errorCode`), and whether it exports the
// given symbol. A process on Linux has a stand-in "ntdll" that exports nothing.
bool IsNtdllLoaded(uint32_t& errorCode);
bool NtdllExports(const char* symbol);

// ---------------------------------------------------------------------------------------------
// Files
// ---------------------------------------------------------------------------------------------

enum class FileQuery { IsFile, NotFound, IsDirectory, Error };
// Whether `path` names an existing regular file; on Error, `systemError` holds the reason.
FileQuery QueryFile(const std::u16string& path, uint32_t& systemError);
// True when `path` names an existing file that is not a directory.
bool FileExists(const std::u16string& path);
// Opens a file through the wide-character API ("rb", "wb", ...); null on failure (errno set).
FILE* OpenFile(const std::u16string& path, const char* mode);
// Opens a file for reading as bytes, letting other readers in but no writers; null on failure.
FILE* OpenFileDenyWrite(const std::u16string& path);
// The system's error code for a directory opened as a file (Windows: access denied; Linux:
// EISDIR), for reports of a directory that stands where a file should be.
uint32_t DirectoryAsFileError();
// True when the C run-time's text mode writes each line feed as carriage return and line feed
// (Windows); false where text mode changes nothing (Linux).
bool TextModeEndsLinesWithCrLf();

// ---------------------------------------------------------------------------------------------
// Registry (current user) and string resources of other modules
// ---------------------------------------------------------------------------------------------

enum class RegistryStatus { Ok, NotFound, Error };
// Reads the text value `name` of the current user's key `subkey`. NotFound covers a missing key
// or value; Error sets `systemError`.
RegistryStatus ReadUserRegistryText(const std::u16string& subkey, const std::u16string& name, std::u16string& value,
                                    uint32_t& systemError);
// Test store of the Linux implementation (the Windows one writes the real current-user key).
void WriteUserRegistryTextForTesting(const std::u16string& subkey, const std::u16string& name,
                                     const std::u16string& value);

// Loads the file `modulePath` as a data-only module and reads its string resource `id`, at most
// `maxChars` characters. False when the module cannot be loaded or has no such string.
bool LoadModuleString(const std::u16string& modulePath, unsigned id, size_t maxChars, std::u16string& text);
void SetModuleStringForTesting(const std::u16string& modulePath, unsigned id, const std::u16string& text);

// ---------------------------------------------------------------------------------------------
// Message boxes, debugger output, the sink
// ---------------------------------------------------------------------------------------------

// Box styles and answers use the Windows values, because callers store and compare them.
enum : unsigned {
  BoxOk = 0x0,
  BoxYesNo = 0x4,
  BoxIconError = 0x10,
  BoxIconWarning = 0x30,
  BoxIconInformation = 0x40,
  BoxSystemModal = 0x1000,
  BoxTaskModal = 0x2000,
  BoxSetForeground = 0x10000,
};
enum : int { AnswerOk = 1, AnswerCancel = 2, AnswerYes = 6, AnswerNo = 7 };

// Where the observable services go. Every member may be null. Installed by tests and by the
// host simulator; on Windows, with no sink installed, the real system services run.
struct Sink {
  // Shows a box; answers with one of the Answer codes.
  int (*messageBox)(void* user, void* owner, const char16_t* text, const char16_t* caption, unsigned style);
  // Receives one line of debugger output with its log level (4 information .. 7 fatal).
  void (*debugOutput)(void* user, int level, const char16_t* text);
  // Called by EndProcess before the process ends; may itself end the process.
  void (*processEnding)(void* user, unsigned code);
  void* user;
};
void InstallSink(const Sink& sink);
void RemoveSink();
// Whether a sink is installed, i.e. the library runs under a test or the host simulator.
bool IsSinkInstalled();
// Whether the library runs under a test or the host simulator and so must never reach a real
// server: on Windows while a sink is installed; always on Linux, where the library never serves
// a real host.
bool RunsUnderTestOrSimulator();

// Shows a message box with the owner window, text, caption and style; answers the button code.
// Without a sink on Linux the box is written to standard error and answered Ok (No for Yes/No).
int ShowMessageBox(void* owner, const char16_t* text, const char16_t* caption, unsigned style);
// Writes one line to the debugger output (`level` reaches only the sink). The narrow form takes
// UTF-8, as Wine's debugger output expects.
void WriteDebugOutput(int level, const char16_t* text);
void WriteDebugOutputNarrow(int level, const char* utf8Text);
bool IsDebuggerAttached();
void BreakIntoDebugger();

// ---------------------------------------------------------------------------------------------
// Threads
// ---------------------------------------------------------------------------------------------

using ThreadHandle = void*;
using ThreadFunction = unsigned (*)(void* argument);
// Starts a thread; null on failure, with the system's error code in `systemError` when given.
ThreadHandle StartThread(ThreadFunction function, void* argument, uint32_t* systemError = nullptr);
enum class WaitResult { Finished, TimedOut, Failed };
// Waits at most `milliseconds` for the thread to finish.
WaitResult WaitForThread(ThreadHandle thread, uint32_t milliseconds);
// Ends a thread that did not finish (Windows) or abandons it (Linux, which cannot end a single
// thread safely); the handle is released either way.
void AbandonThread(ThreadHandle thread, unsigned exitCode);
// Releases the handle of a finished thread.
void ReleaseThread(ThreadHandle thread);

// Runs `function(argument)` on a new thread whose stack holds at least `stackBytes` and waits
// until it returns, for work that recurses deeper than the caller's stack allows. `function`
// must not let an exception out. False when no such thread could be started (too little
// memory or address space for the stack): `function` has not run then.
bool RunOnThreadWithStack(size_t stackBytes, void (*function)(void* argument), void* argument);

// ---------------------------------------------------------------------------------------------
// Sockets (plain TCP, blocking)
// ---------------------------------------------------------------------------------------------

using Socket = intptr_t;
constexpr Socket InvalidSocket = -1;
// Connects to host:port; InvalidSocket on failure with `systemError` set.
Socket TcpConnect(const char* host, uint16_t port, uint32_t& systemError);
// Sends all bytes; false on failure.
bool TcpSendAll(Socket socket, const void* data, size_t size);
// Receives up to `capacity` bytes; answers the count, 0 at the end, -1 on failure.
long TcpReceive(Socket socket, void* buffer, size_t capacity);
void TcpClose(Socket socket);

// The same steps one by one, for a caller that reports each failure with its own code, gives
// each step a time limit and must be able to stop at once. Error codes are the Windows sockets
// numbers on every system (the Linux implementation maps its errors), so that callers compare
// against one set of codes.
enum : uint32_t {
  SocketErrorCancelled = 10004,     // the cancel signal was raised while the step waited
  SocketErrorTimedOut = 10060,      // connect, send or receive ran out of time
  SocketErrorRefused = 10061,       // nothing listens at that port
  SocketErrorNameNotFound = 11004,  // the name has no address
  SocketErrorLookupTimedOut = 11002,  // the name server did not answer in time
};

// A signal that one thread raises and another's waits watch: every wait of the steps below
// that is given one ends within a fraction of a second of RaiseCancelSignal. Null (a signal
// that could not be made) is never raised.
using CancelSignal = void*;
CancelSignal CreateCancelSignal();
void RaiseCancelSignal(CancelSignal signal);
bool IsCancelSignalRaised(CancelSignal signal);
// Releases the signal; no wait may still watch it.
void DestroyCancelSignal(CancelSignal signal);

// Starts the sockets service (Windows sockets 2.2); pair each success with NetworkCleanup.
bool NetworkStartup(uint32_t& systemError);
void NetworkCleanup();
// A new IPv4 stream socket; InvalidSocket on failure.
Socket TcpOpenIPv4(uint32_t& systemError);
// The first IPv4 address of `host` in network byte order, asked within `timeoutMs`. A name that
// cannot be a host name (empty, or holding spaces or control characters) is refused without
// asking the resolver. A lookup that runs out of time (SocketErrorLookupTimedOut) or is
// cancelled (SocketErrorCancelled) is left behind: Windows cancels the system's asynchronous
// lookup where it can, Linux leaves it to a thread of its own that ends when the resolver
// answers; the caller returns at once either way.
bool ResolveIPv4(const char* host, uint32_t timeoutMs, CancelSignal cancel, uint32_t& address, uint32_t& systemError);
// Test hook: answers lookups instead of the system's resolver (on the lookup's own thread, so a
// hook may block as a stalled resolver does). Null restores the system's resolver.
using ResolverHook = bool (*)(void* user, const char* host, uint32_t& address, uint32_t& systemError);
void SetResolverHookForTesting(ResolverHook hook, void* user);
// Connects within `timeoutMs`. The socket is left non-blocking for the two steps below.
bool TcpConnectIPv4(Socket socket, uint32_t address, uint16_t port, uint32_t timeoutMs, CancelSignal cancel,
                    uint32_t& systemError);
// Sends all bytes within `timeoutMs`; false on failure (LastSocketError tells which).
bool TcpSendWithin(Socket socket, const void* data, size_t size, uint32_t timeoutMs, CancelSignal cancel);
// Receives up to `capacity` bytes within `timeoutMs`: the count, 0 when the peer closed, -1 on
// failure, time-out or cancellation (LastSocketError tells which).
long TcpReceiveWithin(Socket socket, void* buffer, size_t capacity, uint32_t timeoutMs, CancelSignal cancel);
// The error of the calling thread's last failed send or receive.
uint32_t LastSocketError();

// ---------------------------------------------------------------------------------------------
// The font of the icon's update notice
// ---------------------------------------------------------------------------------------------

// GDI font "Small Fonts": height 8, weight 400, ANSI characters, antialiased, modern family.
// Null on Linux, which has no GDI (the host's text routine there uses its own font).
void* CreateNoticeFont();
void DeleteNoticeFont(void* font);

// ---------------------------------------------------------------------------------------------
// Opening a web address in the user's browser
// ---------------------------------------------------------------------------------------------

// Opens `address` with the system's "open" verb. With a hook set (tests, the host simulator),
// the hook receives the address instead; on Linux without a hook it is written to standard error.
void OpenAddress(const std::u16string& address);
using OpenAddressHook = void (*)(void* user, const char16_t* address);
void SetOpenAddressHook(OpenAddressHook hook, void* user);

// ---------------------------------------------------------------------------------------------
// C run-time invalid-parameter handler and global memory
// ---------------------------------------------------------------------------------------------

using InvalidParameterHandler = void (*)(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t);
// The handler the C run-time currently has, or null.
InvalidParameterHandler CurrentInvalidParameterHandler();
void SetInvalidParameterHandler(InvalidParameterHandler handler);

// Fixed, zero-filled global memory as the host takes it for blocks it adopts: the pointer is
// both the handle and the address (locking answers it unchanged); null on failure.
void* GlobalMemoryAllocate(size_t size);
void* GlobalMemoryLock(void* block);
void GlobalMemoryUnlock(void* block);
void GlobalMemoryFree(void* block);

// Overwrites `size` bytes at `data` with zeros in a way the compiler cannot leave out, even when
// the memory is freed right after (key material). Null or 0 does nothing.
void WipeMemory(void* data, size_t size);

}  // namespace Kestrune::Platform
