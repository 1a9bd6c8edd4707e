// Windows threads (CreateThread and waits) and Windows sockets 2.2.
#include "platform/platform.h"

#include "platform/platform_internal.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

namespace Kestrune::Platform {
namespace {
// Created on the heap so that it outlives StartThread's frame; the new thread takes ownership.
struct ThreadStart {
  ThreadFunction function;
  void* argument;
};
// The record is copied and freed before the function runs, so it is released even if the function
// never returns. The function's result becomes the thread's exit code.
DWORD WINAPI RunThread(LPVOID raw) {
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  return start.function(start.argument);
}
// Each thread keeps the error of its own last failing socket call. Only failures write it; success
// leaves the old value.
thread_local uint32_t lastSocketError = 0;

// The static initializer runs WSAStartup once per process, even with racing callers. Its outcome
// is cached, so a failed start is not retried, and this start is never matched by a cleanup.
bool EnsureWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
}  // namespace

// On failure the record is freed here and a null handle returned; systemError may be null. On
// success the new thread owns the record.
ThreadHandle StartThread(ThreadFunction function, void* argument, uint32_t* systemError) {
  auto* start = new ThreadStart{function, argument};
  HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
  if (!thread) {
    if (systemError) *systemError = GetLastError();
    delete start;
  }
  return thread;
}

WaitResult WaitForThread(ThreadHandle thread, uint32_t milliseconds) {
  switch (WaitForSingleObject(static_cast<HANDLE>(thread), milliseconds)) {
    case WAIT_OBJECT_0:
      return WaitResult::Finished;
    case WAIT_TIMEOUT:
      return WaitResult::TimedOut;
    default:
      // Covers WAIT_FAILED and any other wait outcome.
      return WaitResult::Failed;
  }
}

// The handle is closed as well, so it must not be used after this call.
void AbandonThread(ThreadHandle thread, unsigned exitCode) {
  TerminateThread(static_cast<HANDLE>(thread), exitCode);
  CloseHandle(static_cast<HANDLE>(thread));
}
// Only the handle is closed; the thread itself keeps running.
void ReleaseThread(ThreadHandle thread) {
  CloseHandle(static_cast<HANDLE>(thread));
}

namespace {
// Lives on the caller's stack; RunOnThreadWithStack waits for the thread before returning, so the
// record outlives its use.
struct StackCall {
  void (*function)(void*);
  void* argument;
};

DWORD WINAPI RunStackCall(LPVOID raw) {
  auto* call = static_cast<StackCall*>(raw);
  call->function(call->argument);
  return 0;
}
}  // namespace

// Runs the function on a new thread with the requested stack and blocks until it returns. False
// means the thread could not be created and the function never ran.
bool RunOnThreadWithStack(size_t stackBytes, void (*function)(void* argument), void* argument) {
  // A reservation, not a commitment: the pages are committed only as the stack grows into them.
  StackCall call{function, argument};
  HANDLE thread = CreateThread(nullptr, stackBytes, RunStackCall, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

// Blocking connect. The port becomes a decimal service string (8080 gives "8080"), and both IPv4
// and IPv6 answers are tried in order. systemError holds the last failed connect; a socket that
// cannot be created is skipped without touching it. InvalidSocket means no address connected.
Socket TcpConnect(const char* host, uint16_t port, uint32_t& systemError) {
  if (!EnsureWinsock()) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return InvalidSocket;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host, service.c_str(), &hints, &found) != 0) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return InvalidSocket;
  }
  Socket result = InvalidSocket;
  for (addrinfo* a = found; a; a = a->ai_next) {
    SOCKET s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s == INVALID_SOCKET) continue;
    if (connect(s, a->ai_addr, static_cast<int>(a->ai_addrlen)) == 0) {
      result = static_cast<Socket>(s);
      break;
    }
    systemError = static_cast<uint32_t>(WSAGetLastError());
    closesocket(s);
  }
  freeaddrinfo(found);
  return result;
}

bool TcpSendAll(Socket socket, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // send takes an int, so each call is capped at 65536 bytes: 150000 bytes go out as at least
    // 65536, 65536 and 18928, with more calls when send takes less than offered.
    int chunk = size > 0x10000 ? 0x10000 : static_cast<int>(size);
    int n = send(static_cast<SOCKET>(socket), p, chunk, 0);
    if (n <= 0) {
      // A send returning 0 is reported as a reset connection.
      lastSocketError = n < 0 ? static_cast<uint32_t>(WSAGetLastError()) : WSAECONNRESET;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// One recv of at most 65536 bytes: 0 means the peer closed, and -1 means failure with
// lastSocketError set.
long TcpReceive(Socket socket, void* buffer, size_t capacity) {
  int chunk = capacity > 0x10000 ? 0x10000 : static_cast<int>(capacity);
  int n = recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), chunk, 0);
  if (n < 0) lastSocketError = static_cast<uint32_t>(WSAGetLastError());
  return n < 0 ? -1 : n;
}

void TcpClose(Socket socket) {
  if (socket != InvalidSocket) closesocket(static_cast<SOCKET>(socket));
}

// Separate from EnsureWinsock: Winsock counts startups, so each success here is meant to be paired
// with NetworkCleanup. WSAStartup returns its error directly rather than through WSAGetLastError.
bool NetworkStartup(uint32_t& systemError) {
  WSADATA data;
  const int rc = WSAStartup(MAKEWORD(2, 2), &data);
  if (rc != 0) systemError = static_cast<uint32_t>(rc);
  return rc == 0;
}
void NetworkCleanup() {
  WSACleanup();
}

// A plain blocking socket; TcpConnectIPv4 later switches it to non-blocking.
Socket TcpOpenIPv4(uint32_t& systemError) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return InvalidSocket;
  }
  return static_cast<Socket>(s);
}

namespace {
// Socket waits look at the cancel signal between slices of this length, because select cannot
// wait on an event; a raised signal is therefore seen within this time.
constexpr ULONGLONG kCancelSliceMs = 50;

enum class Wait { Ready, TimedOut, Cancelled, Failed };
// Waits until the socket is readable (or writable), has failed, the cancel signal is raised or
// `deadline` (GetTickCount64 time) has passed.
Wait WaitForSocket(SOCKET s, bool forWriting, ULONGLONG deadline, CancelSignal cancel) {
  // Example: 1200 ms before the deadline with a cancel signal, select waits 50 ms per round;
  // without a signal it waits the whole remainder at once. A slice of 1234 ms becomes 1 s and
  // 234000 µs.
  for (;;) {
    if (IsCancelSignalRaised(cancel)) return Wait::Cancelled;
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline) return Wait::TimedOut;
    ULONGLONG slice = deadline - now;
    if (cancel && slice > kCancelSliceMs) slice = kCancelSliceMs;
    fd_set ready, failed;
    FD_ZERO(&ready);
    FD_ZERO(&failed);
    FD_SET(s, &ready);
    FD_SET(s, &failed);
    timeval wait{static_cast<long>(slice / 1000), static_cast<long>((slice % 1000) * 1000)};
    // The failed set is watched in both directions so that a failed connect ends the wait too; the
    // first argument is ignored on Windows.
    const int count = select(0, forWriting ? nullptr : &ready, forWriting ? &ready : nullptr, &failed, &wait);
    if (count < 0) return Wait::Failed;
    if (count > 0) return Wait::Ready;
  }
}

// Failed takes the error that select left; cancellation and timeout map to the library's own
// codes.
uint32_t WaitError(Wait wait) {
  return wait == Wait::Cancelled ? SocketErrorCancelled
         : wait == Wait::TimedOut ? SocketErrorTimedOut
                                  : static_cast<uint32_t>(WSAGetLastError());
}

// Guards the hook and its user pointer so that both are always read and written together.
std::mutex resolverHookMutex;
ResolverHook resolverHook = nullptr;
void* resolverHookUser = nullptr;

// A lookup through the test hook, on a thread of its own that the caller may leave behind (test
// programs link the code statically, so the thread never outlives it).
struct HookLookup {
  std::string host;
  // Manual-reset event the worker raises once it is done. The record is shared between caller and
  // worker, so whichever leaves last frees it and closes the event.
  HANDLE done = nullptr;
  bool found = false;
  uint32_t address = 0;
  uint32_t error = 0;
  ~HookLookup() {
    if (done) CloseHandle(done);
  }
};

// The system's asynchronous lookup (Windows 8 and later; loaded by name because the library
// also runs on systems without it). The record belongs to the system until the lookup has
// completed, so a lookup that cannot be cancelled leaves its record behind rather than free it.
using GetAddrInfoExWFunction = INT(WSAAPI*)(PCWSTR, PCWSTR, DWORD, LPGUID, const ADDRINFOEXW*, PADDRINFOEXW*,
                                            timeval*, LPOVERLAPPED, LPLOOKUPSERVICE_COMPLETION_ROUTINE, LPHANDLE);
using GetAddrInfoExCancelFunction = INT(WSAAPI*)(LPHANDLE);
using GetAddrInfoExOverlappedResultFunction = INT(WSAAPI*)(LPOVERLAPPED);
using FreeAddrInfoExWFunction = void(WSAAPI*)(PADDRINFOEXW);
// All four routines are present, or all are null.
struct AsyncResolver {
  GetAddrInfoExWFunction start = nullptr;
  GetAddrInfoExCancelFunction cancel = nullptr;
  GetAddrInfoExOverlappedResultFunction result = nullptr;
  FreeAddrInfoExWFunction release = nullptr;
};
// Resolved once per process. Only an already loaded ws2_32.dll is searched; if it is absent or
// lacks any routine, the lookups fall back to the blocking path.
const AsyncResolver& SystemAsyncResolver() {
  static const AsyncResolver resolver = [] {
    AsyncResolver found;
    HMODULE ws2 = GetModuleHandleW(L"ws2_32.dll");
    if (!ws2) return found;
    found.start = reinterpret_cast<GetAddrInfoExWFunction>(
        reinterpret_cast<void*>(GetProcAddress(ws2, "GetAddrInfoExW")));
    found.cancel = reinterpret_cast<GetAddrInfoExCancelFunction>(
        reinterpret_cast<void*>(GetProcAddress(ws2, "GetAddrInfoExCancel")));
    found.result = reinterpret_cast<GetAddrInfoExOverlappedResultFunction>(
        reinterpret_cast<void*>(GetProcAddress(ws2, "GetAddrInfoExOverlappedResult")));
    found.release = reinterpret_cast<FreeAddrInfoExWFunction>(
        reinterpret_cast<void*>(GetProcAddress(ws2, "FreeAddrInfoExW")));
    // All-or-nothing, so later code need only check start.
    if (!found.start || !found.cancel || !found.result || !found.release) found = AsyncResolver();
    return found;
  }();
  return resolver;
}
struct AsyncLookup {
  // The system raises hEvent when the lookup completes, writes the list into answer, and takes
  // cancelHandle for cancellation; host must stay alive during the lookup.
  OVERLAPPED overlapped{};
  ADDRINFOEXW* answer = nullptr;
  HANDLE cancelHandle = nullptr;
  std::wstring host;
};

// Returns the first IPv4 address, in network byte order as stored; false if the list has none.
bool FirstAddress(const ADDRINFOEXW* answer, uint32_t& address) {
  // The headers name the link type differently from the record type; both are the same record.
  for (; answer; answer = reinterpret_cast<const ADDRINFOEXW*>(answer->ai_next)) {
    if (answer->ai_family == AF_INET && answer->ai_addr) {
      address = reinterpret_cast<const sockaddr_in*>(answer->ai_addr)->sin_addr.s_addr;
      return true;
    }
  }
  return false;
}

// Waits for `done`, the cancel signal or the deadline: WAIT_OBJECT_0 when done, otherwise the
// error code of the wait's end.
uint32_t WaitForLookup(HANDLE done, uint32_t timeoutMs, CancelSignal cancel) {
  // The cancel event is waited on only when given. When both are raised at once, the lower index
  // (done) is reported.
  HANDLE handles[2] = {done, static_cast<HANDLE>(cancel)};
  const DWORD rc = WaitForMultipleObjects(cancel ? 2 : 1, handles, FALSE, timeoutMs);
  if (rc == WAIT_OBJECT_0) return 0;
  if (rc == WAIT_OBJECT_0 + 1) return SocketErrorCancelled;
  if (rc == WAIT_TIMEOUT) return SocketErrorLookupTimedOut;
  return static_cast<uint32_t>(GetLastError());
}

// The worker reads the hook under the lock and writes its results into the shared record. When the
// wait ends early by timeout or cancellation, the caller returns and the still-running worker
// keeps the record alive. Failing to allocate the record or start the thread reports WSAENOBUFS.
bool ResolveThroughHook(const char* host, uint32_t timeoutMs, CancelSignal cancel, uint32_t& address,
                        uint32_t& systemError) {
  std::shared_ptr<HookLookup> lookup;
  try {
    lookup = std::make_shared<HookLookup>();
    lookup->host = host;
    lookup->done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!lookup->done) {
      systemError = static_cast<uint32_t>(GetLastError());
      return false;
    }
    // Captures the shared pointer by value, giving the worker its own reference.
    std::thread([lookup] {
      ResolverHook hook;
      void* user;
      {
        std::lock_guard<std::mutex> lock(resolverHookMutex);
        hook = resolverHook;
        user = resolverHookUser;
      }
      lookup->found = hook && hook(user, lookup->host.c_str(), lookup->address, lookup->error);
      SetEvent(lookup->done);
    }).detach();
  } catch (...) {
    systemError = WSAENOBUFS;
    return false;
  }
  if (const uint32_t ended = WaitForLookup(lookup->done, timeoutMs, cancel); ended != 0) {
    systemError = ended;
    return false;
  }
  if (!lookup->found) {
    systemError = lookup->error;
    return false;
  }
  address = lookup->address;
  return true;
}

// Without the asynchronous lookup (Windows 7) the lookup blocks; Free's termination of the
// thread stays the last resort there.
bool ResolveBlocking(const char* host, uint32_t& address, uint32_t& systemError) {
  // IPv4 only, with no timeout or cancellation; the first answer's address is taken.
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return false;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}
}  // namespace

CancelSignal CreateCancelSignal() {
  // Manual-reset and initially clear: once raised it stays raised for every waiter until
  // destroyed.
  return CreateEventW(nullptr, TRUE, FALSE, nullptr);
}
void RaiseCancelSignal(CancelSignal signal) {
  if (signal) SetEvent(static_cast<HANDLE>(signal));
}
bool IsCancelSignalRaised(CancelSignal signal) {
  // A zero-timeout poll; a null signal never counts as raised.
  return signal && WaitForSingleObject(static_cast<HANDLE>(signal), 0) == WAIT_OBJECT_0;
}
void DestroyCancelSignal(CancelSignal signal) {
  if (signal) CloseHandle(static_cast<HANDLE>(signal));
}

// Passing a null hook removes it and sends lookups back to the system resolver.
void SetResolverHookForTesting(ResolverHook hook, void* user) {
  std::lock_guard<std::mutex> lock(resolverHookMutex);
  resolverHook = hook;
  resolverHookUser = user;
}

// Tries in order: rejecting impossible names, the test hook, the system's asynchronous lookup,
// then the blocking one. The address comes back in network byte order.
bool ResolveIPv4(const char* host, uint32_t timeoutMs, CancelSignal cancel, uint32_t& address, uint32_t& systemError) {
  if (detail::IsImpossibleHostName(host)) {
    systemError = SocketErrorNameNotFound;
    return false;
  }
  bool hooked;
  {
    std::lock_guard<std::mutex> lock(resolverHookMutex);
    hooked = resolverHook != nullptr;
  }
  if (hooked) return ResolveThroughHook(host, timeoutMs, cancel, address, systemError);

  const AsyncResolver& resolver = SystemAsyncResolver();
  if (!resolver.start) return ResolveBlocking(host, address, systemError);

  auto* lookup = new (std::nothrow) AsyncLookup;
  if (!lookup) {
    systemError = WSAENOBUFS;
    return false;
  }
  // Each byte is widened to one UTF-16 unit of the same value, so ASCII host names come through
  // unchanged.
  for (const char* c = host; *c; ++c) lookup->host += static_cast<wchar_t>(static_cast<unsigned char>(*c));
  lookup->overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (!lookup->overlapped.hEvent) {
    systemError = static_cast<uint32_t>(GetLastError());
    delete lookup;
    return false;
  }
  ADDRINFOEXW hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  // With an OVERLAPPED given, the call normally returns WSA_IO_PENDING and raises hEvent once the
  // answer list is written.
  const INT started = resolver.start(lookup->host.c_str(), nullptr, NS_DNS, nullptr, &hints, &lookup->answer, nullptr,
                                     &lookup->overlapped, nullptr, &lookup->cancelHandle);
  uint32_t error = 0;
  if (started == WSA_IO_PENDING) {
    error = WaitForLookup(lookup->overlapped.hEvent, timeoutMs, cancel);
    if (error != 0) {
      // Cancelled or late: the system gives the record back once the cancellation completes;
      // when it cannot be cancelled, the record stays with the system.
      if (resolver.cancel(&lookup->cancelHandle) != 0 ||
          WaitForSingleObject(lookup->overlapped.hEvent, 500) != WAIT_OBJECT_0) {
        systemError = error;
        return false;
      }
    } else {
      // After completion, this call reports the lookup's final status.
      error = static_cast<uint32_t>(resolver.result(&lookup->overlapped));
    }
  } else {
    // Any other return is the final status: 0 when the lookup finished at once, an error code
    // otherwise.
    error = static_cast<uint32_t>(started);
  }
  const bool found = error == 0 && FirstAddress(lookup->answer, address);
  if (lookup->answer) resolver.release(lookup->answer);
  CloseHandle(lookup->overlapped.hEvent);
  delete lookup;
  // A completed lookup without an IPv4 record is reported as name not found.
  if (!found) systemError = error != 0 ? error : SocketErrorNameNotFound;
  return found;
}

// The socket is left non-blocking afterwards, which the Within send and receive calls rely on.
// address is in network byte order as ResolveIPv4 gives it, and the port is in host order; timeout
// 5000 sets the deadline 5000 ms after entry.
bool TcpConnectIPv4(Socket socket, uint32_t address, uint16_t port, uint32_t timeoutMs, CancelSignal cancel,
                    uint32_t& systemError) {
  const SOCKET s = static_cast<SOCKET>(socket);
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return false;
  }
  // An immediate success (possible, for example, over loopback) skips the wait.
  if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return true;
  const int error = WSAGetLastError();
  if (error != WSAEWOULDBLOCK) {
    systemError = static_cast<uint32_t>(error);
    return false;
  }
  const Wait wait = WaitForSocket(s, true, deadline, cancel);
  if (wait != Wait::Ready) {
    systemError = WaitError(wait);
    return false;
  }
  // A refused connection is reported in the failed set; the socket's own error names it.
  int socketError = 0;
  int length = sizeof socketError;
  if (getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError), &length) != 0)
    socketError = WSAGetLastError();
  if (socketError != 0) {
    systemError = static_cast<uint32_t>(socketError);
    return false;
  }
  return true;
}

bool TcpSendWithin(Socket socket, const void* data, size_t size, uint32_t timeoutMs, CancelSignal cancel) {
  const SOCKET s = static_cast<SOCKET>(socket);
  // One deadline covers the whole send, not each chunk; it waits only when send would block.
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const int chunk = size > 0x10000 ? 0x10000 : static_cast<int>(size);
    const int n = send(s, p, chunk, 0);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    // As in TcpSendAll, a send returning 0 counts as a reset connection.
    const int error = n < 0 ? WSAGetLastError() : WSAECONNRESET;
    if (error != WSAEWOULDBLOCK) {
      lastSocketError = static_cast<uint32_t>(error);
      return false;
    }
    const Wait wait = WaitForSocket(s, true, deadline, cancel);
    if (wait != Wait::Ready) {
      lastSocketError = WaitError(wait);
      return false;
    }
  }
  return true;
}

// Returns as soon as any bytes arrive, 0 when the peer closed, or -1 with lastSocketError set.
// Waits happen only on WSAEWOULDBLOCK, so the socket must be non-blocking.
long TcpReceiveWithin(Socket socket, void* buffer, size_t capacity, uint32_t timeoutMs, CancelSignal cancel) {
  const SOCKET s = static_cast<SOCKET>(socket);
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  const int chunk = capacity > 0x10000 ? 0x10000 : static_cast<int>(capacity);
  for (;;) {
    // A raised signal stops the receive even while the peer keeps sending.
    if (IsCancelSignalRaised(cancel)) {
      lastSocketError = SocketErrorCancelled;
      return -1;
    }
    const int n = recv(s, static_cast<char*>(buffer), chunk, 0);
    if (n >= 0) return n;
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
      lastSocketError = static_cast<uint32_t>(error);
      return -1;
    }
    const Wait wait = WaitForSocket(s, false, deadline, cancel);
    if (wait != Wait::Ready) {
      lastSocketError = WaitError(wait);
      return -1;
    }
  }
}

uint32_t LastSocketError() {
  // Per thread: reports the last failure on the calling thread only.
  return lastSocketError;
}

void* CreateNoticeFont() {
  // A positive height of 8 asks for a cell height in logical units; the caller owns the font and
  // frees it with DeleteNoticeFont.
  return CreateFontA(8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     ANTIALIASED_QUALITY, FF_MODERN, "Small Fonts");
}
void DeleteNoticeFont(void* font) {
  if (font) DeleteObject(static_cast<HFONT>(font));
}

namespace detail {
void OpenAddressWithSystem(const std::u16string& address) {
  // Hands the address to the shell's "open" verb; the result is ignored, so a failure goes
  // unreported.
  ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(address.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}
}  // namespace detail

}  // namespace Kestrune::Platform
