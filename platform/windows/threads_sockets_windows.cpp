// Windows threads (CreateThread and waits) and Windows sockets 2.2.
#include "platform/platform.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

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
bool EnsureWinsock() {
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}
}  // namespace

ThreadHandle StartThread(ThreadFunction function, void* argument) {
  auto* start = new ThreadStart{function, argument};
  HANDLE thread = CreateThread(nullptr, 0, RunThread, start, 0, nullptr);
  if (!thread) delete start;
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
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long TcpReceive(Socket socket, void* buffer, size_t capacity) {
  int chunk = capacity > 0x10000 ? 0x10000 : static_cast<int>(capacity);
  int n = recv(static_cast<SOCKET>(socket), static_cast<char*>(buffer), chunk, 0);
  return n < 0 ? -1 : n;
}

void TcpClose(Socket socket) {
  if (socket != InvalidSocket) closesocket(static_cast<SOCKET>(socket));
}

}  // namespace Kestrune::Platform
