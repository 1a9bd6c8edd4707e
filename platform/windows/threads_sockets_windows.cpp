// Windows threads (CreateThread and waits) and Windows sockets 2.2.
#include "platform/platform.h"

#include "platform/platform_internal.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace Kestrune::Platform {
namespace {
struct ThreadStart {
  ThreadFunction function;
  void* argument;
};
DWORD WINAPI RunThread(LPVOID raw) {
  ThreadStart start = *static_cast<ThreadStart*>(raw);
  delete static_cast<ThreadStart*>(raw);
  return start.function(start.argument);
}
thread_local uint32_t lastSocketError = 0;

bool EnsureWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
}  // namespace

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
      return WaitResult::Failed;
  }
}

void AbandonThread(ThreadHandle thread, unsigned exitCode) {
  TerminateThread(static_cast<HANDLE>(thread), exitCode);
  CloseHandle(static_cast<HANDLE>(thread));
}
void ReleaseThread(ThreadHandle thread) {
  CloseHandle(static_cast<HANDLE>(thread));
}

namespace {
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

bool RunOnThreadWithStack(size_t stackBytes, void (*function)(void* argument), void* argument) {
  // A reservation, not a commitment: the pages are committed only as the stack grows into them.
  StackCall call{function, argument};
  HANDLE thread = CreateThread(nullptr, stackBytes, RunStackCall, &call, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  if (!thread) return false;
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  return true;
}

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
    int chunk = size > 0x10000 ? 0x10000 : static_cast<int>(size);
    int n = send(static_cast<SOCKET>(socket), p, chunk, 0);
    if (n <= 0) {
      lastSocketError = n < 0 ? static_cast<uint32_t>(WSAGetLastError()) : WSAECONNRESET;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long TcpReceive(Socket socket, void* buffer, size_t capacity) {
  int chunk = capacity > 0x10000 ? 0x10000 : static_cast<int>(capacity);
  int n = recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), chunk, 0);
  if (n < 0) lastSocketError = static_cast<uint32_t>(WSAGetLastError());
  return n < 0 ? -1 : n;
}

void TcpClose(Socket socket) {
  if (socket != InvalidSocket) closesocket(static_cast<SOCKET>(socket));
}

bool NetworkStartup(uint32_t& systemError) {
  WSADATA data;
  const int rc = WSAStartup(MAKEWORD(2, 2), &data);
  if (rc != 0) systemError = static_cast<uint32_t>(rc);
  return rc == 0;
}
void NetworkCleanup() {
  WSACleanup();
}

Socket TcpOpenIPv4(uint32_t& systemError) {
  SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return InvalidSocket;
  }
  return static_cast<Socket>(s);
}

bool ResolveIPv4(const char* host, uint32_t& address, uint32_t& systemError) {
  if (!host || !*host) {
    systemError = SocketErrorNameNotFound;
    return false;
  }
  for (const char* c = host; *c; ++c) {
    if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F) {
      systemError = SocketErrorNameNotFound;
      return false;
    }
  }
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

bool TcpConnectIPv4(Socket socket, uint32_t address, uint16_t port, uint32_t timeoutMs, uint32_t ioTimeoutMs,
                    uint32_t& systemError) {
  const SOCKET s = static_cast<SOCKET>(socket);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  // Connect without blocking, then wait for the outcome at most timeoutMs.
  u_long nonBlocking = 1;
  if (ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return false;
  }
  if (connect(s, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    const int error = WSAGetLastError();
    if (error != WSAEWOULDBLOCK) {
      systemError = static_cast<uint32_t>(error);
      return false;
    }
    fd_set writable, failed;
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(s, &writable);
    FD_SET(s, &failed);
    timeval wait{static_cast<long>(timeoutMs / 1000), static_cast<long>((timeoutMs % 1000) * 1000)};
    const int ready = select(0, nullptr, &writable, &failed, &wait);
    if (ready == 0) {
      systemError = WSAETIMEDOUT;
      return false;
    }
    int socketError = 0;
    int length = sizeof socketError;
    if (ready < 0 || FD_ISSET(s, &failed) ||
        getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError), &length) != 0 || socketError != 0) {
      if (socketError == 0) socketError = ready < 0 ? WSAGetLastError() : WSAECONNREFUSED;
      // select reports a refused connection in the failed set; take the socket's own error.
      length = sizeof socketError;
      getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&socketError), &length);
      systemError = static_cast<uint32_t>(socketError != 0 ? socketError : WSAECONNREFUSED);
      return false;
    }
  }
  u_long blocking = 0;
  const DWORD io = ioTimeoutMs;
  if (ioctlsocket(s, FIONBIO, &blocking) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&io), sizeof io) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&io), sizeof io) != 0) {
    systemError = static_cast<uint32_t>(WSAGetLastError());
    return false;
  }
  return true;
}

uint32_t LastSocketError() {
  return lastSocketError;
}

void* CreateNoticeFont() {
  return CreateFontA(8, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                     ANTIALIASED_QUALITY, FF_MODERN, "Small Fonts");
}
void DeleteNoticeFont(void* font) {
  if (font) DeleteObject(static_cast<HFONT>(font));
}

namespace detail {
void OpenAddressWithSystem(const std::u16string& address) {
  ShellExecuteW(nullptr, L"open", reinterpret_cast<const wchar_t*>(address.c_str()), nullptr, nullptr, SW_SHOWNORMAL);
}
}  // namespace detail

}  // namespace Kestrune::Platform
