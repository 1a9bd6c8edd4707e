// Linux threads (POSIX) and TCP sockets (BSD).
#include "platform/platform.h"

#include "platform/platform_internal.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace Kestrune::Platform {
namespace {
// A started thread: finishing is signalled through the condition variable so that a wait can
// time out, which a plain join cannot.
struct LinuxThread {
  pthread_t id{};
  ThreadFunction function = nullptr;
  void* argument = nullptr;
  std::mutex mutex;
  std::condition_variable finishedChanged;
  bool finished = false;
};

void* RunThread(void* raw) {
  auto* thread = static_cast<LinuxThread*>(raw);
  thread->function(thread->argument);
  std::lock_guard<std::mutex> lock(thread->mutex);
  thread->finished = true;
  thread->finishedChanged.notify_all();
  return nullptr;
}
thread_local uint32_t lastSocketError = 0;

// Linux error numbers as the Windows sockets codes that callers compare against. A send or
// receive that runs past its timeout reports EAGAIN, which Windows reports as a time-out.
uint32_t MapSocketErrno(int error) {
  switch (error) {
    case ETIMEDOUT:
    case EAGAIN:
    case EINPROGRESS:
      return SocketErrorTimedOut;
    case ECONNREFUSED:
      return SocketErrorRefused;
    case ECONNRESET:
    case EPIPE:
      return 10054;  // connection reset by peer
    case ECONNABORTED:
      return 10053;
    case ENETUNREACH:
      return 10051;
    case EHOSTUNREACH:
      return 10065;
    case EADDRNOTAVAIL:
      return 10049;
    case EMFILE:
    case ENFILE:
      return 10024;  // too many open sockets
    case ENOBUFS:
    case ENOMEM:
      return 10055;
    default:
      return 10000u + static_cast<uint32_t>(error);
  }
}

uint32_t MapResolverError(int rc) {
  switch (rc) {
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
      return SocketErrorNameNotFound;
    case EAI_AGAIN:
      return 11002;  // temporary failure of the name server
    case EAI_SYSTEM:
      return MapSocketErrno(errno);
    default:
      return 11003;  // unrecoverable failure of the name server
  }
}

bool SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL, 0);
  if (flags < 0) return false;
  return fcntl(fd, F_SETFL, blocking ? (flags & ~O_NONBLOCK) : (flags | O_NONBLOCK)) == 0;
}
}  // namespace

ThreadHandle StartThread(ThreadFunction function, void* argument, uint32_t* systemError) {
  auto* thread = new LinuxThread;
  thread->function = function;
  thread->argument = argument;
  if (int rc = pthread_create(&thread->id, nullptr, RunThread, thread); rc != 0) {
    if (systemError) *systemError = static_cast<uint32_t>(rc);
    delete thread;
    return nullptr;
  }
  return thread;
}

WaitResult WaitForThread(ThreadHandle handle, uint32_t milliseconds) {
  auto* thread = static_cast<LinuxThread*>(handle);
  if (!thread) return WaitResult::Failed;
  std::unique_lock<std::mutex> lock(thread->mutex);
  bool done = thread->finishedChanged.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                               [thread] { return thread->finished; });
  return done ? WaitResult::Finished : WaitResult::TimedOut;
}

void AbandonThread(ThreadHandle handle, unsigned) {
  auto* thread = static_cast<LinuxThread*>(handle);
  if (!thread) return;
  // The record stays alive for the detached thread, which still signals through it.
  pthread_detach(thread->id);
}

void ReleaseThread(ThreadHandle handle) {
  auto* thread = static_cast<LinuxThread*>(handle);
  if (!thread) return;
  pthread_join(thread->id, nullptr);
  delete thread;
}

namespace {
struct StackCall {
  void (*function)(void*);
  void* argument;
};

void* RunStackCall(void* raw) {
  auto* call = static_cast<StackCall*>(raw);
  call->function(call->argument);
  return nullptr;
}
}  // namespace

bool RunOnThreadWithStack(size_t stackBytes, void (*function)(void* argument), void* argument) {
  // POSIX refuses stacks below PTHREAD_STACK_MIN; a size that is not a whole number of pages
  // is refused by some C libraries, so it is rounded up.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t minimum = static_cast<size_t>(PTHREAD_STACK_MIN);
  size_t size = stackBytes < minimum ? minimum : stackBytes;
  if (size > SIZE_MAX - page) return false;
  size = (size + page - 1) / page * page;

  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return false;
  StackCall call{function, argument};
  pthread_t thread;
  const bool started = pthread_attr_setstacksize(&attributes, size) == 0 &&
                       pthread_create(&thread, &attributes, RunStackCall, &call) == 0;
  pthread_attr_destroy(&attributes);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

Socket TcpConnect(const char* host, uint16_t port, uint32_t& systemError) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  int rc = getaddrinfo(host, service.c_str(), &hints, &found);
  if (rc != 0) {
    systemError = static_cast<uint32_t>(rc);
    return InvalidSocket;
  }
  Socket result = InvalidSocket;
  for (addrinfo* a = found; a; a = a->ai_next) {
    int s = socket(a->ai_family, a->ai_socktype, a->ai_protocol);
    if (s < 0) continue;
    if (connect(s, a->ai_addr, a->ai_addrlen) == 0) {
      result = s;
      break;
    }
    systemError = static_cast<uint32_t>(errno);
    close(s);
  }
  freeaddrinfo(found);
  return result;
}

bool TcpSendAll(Socket socket, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = send(static_cast<int>(socket), p, size, MSG_NOSIGNAL);
    if (n <= 0) {
      lastSocketError = MapSocketErrno(n < 0 ? errno : ECONNRESET);
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long TcpReceive(Socket socket, void* buffer, size_t capacity) {
  ssize_t n = recv(static_cast<int>(socket), buffer, capacity, 0);
  if (n < 0) lastSocketError = MapSocketErrno(errno);
  return n < 0 ? -1 : static_cast<long>(n);
}

void TcpClose(Socket socket) {
  if (socket != InvalidSocket) close(static_cast<int>(socket));
}

bool NetworkStartup(uint32_t&) {
  return true;  // BSD sockets need no start-up
}
void NetworkCleanup() {}

Socket TcpOpenIPv4(uint32_t& systemError) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (s < 0) {
    systemError = MapSocketErrno(errno);
    return InvalidSocket;
  }
  return s;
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
  if (int rc = getaddrinfo(host, nullptr, &hints, &found); rc != 0) {
    systemError = MapResolverError(rc);
    return false;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
  freeaddrinfo(found);
  return true;
}

bool TcpConnectIPv4(Socket socket, uint32_t address, uint16_t port, uint32_t timeoutMs, uint32_t ioTimeoutMs,
                    uint32_t& systemError) {
  const int fd = static_cast<int>(socket);
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  // Connect without blocking, then wait for the outcome at most timeoutMs.
  if (!SetBlocking(fd, false)) {
    systemError = MapSocketErrno(errno);
    return false;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0) {
    if (errno != EINPROGRESS) {
      systemError = MapSocketErrno(errno);
      return false;
    }
    pollfd waiting{fd, POLLOUT, 0};
    int ready;
    do {
      ready = poll(&waiting, 1, static_cast<int>(timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready == 0) {
      systemError = SocketErrorTimedOut;
      return false;
    }
    int error = 0;
    socklen_t length = sizeof error;
    if (ready < 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
      systemError = MapSocketErrno(error);
      return false;
    }
  }
  timeval io{};
  io.tv_sec = static_cast<time_t>(ioTimeoutMs / 1000);
  io.tv_usec = static_cast<suseconds_t>((ioTimeoutMs % 1000) * 1000);
  if (!SetBlocking(fd, true) || setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &io, sizeof io) != 0 ||
      setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &io, sizeof io) != 0) {
    systemError = MapSocketErrno(errno);
    return false;
  }
  return true;
}

uint32_t LastSocketError() {
  return lastSocketError;
}

void* CreateNoticeFont() {
  return nullptr;
}
void DeleteNoticeFont(void*) {}

namespace detail {
void OpenAddressWithSystem(const std::u16string& address) {
  // A Linux build runs only under tests and the simulator, which set a hook; without one the
  // request is shown rather than handed to a browser.
  std::fprintf(stderr, "[open] %s\n", Utf16ToUtf8(address).c_str());
}
}  // namespace detail

}  // namespace Kestrune::Platform
