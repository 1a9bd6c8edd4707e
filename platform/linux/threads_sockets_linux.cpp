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
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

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

namespace {
struct LinuxCancelSignal {
  int fds[2] = {-1, -1};  // a pipe: raising writes one byte, waits poll the reading end
};
int CancelFd(CancelSignal signal) {
  return signal ? static_cast<LinuxCancelSignal*>(signal)->fds[0] : -1;
}

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

enum class Wait { Ready, TimedOut, Cancelled, Failed };
// Waits until `fd` has one of `events`, the cancel signal is raised or `deadlineMs` (NowMs
// time) has passed. A raised signal wins over a ready descriptor.
Wait WaitForDescriptor(int fd, short events, int64_t deadlineMs, CancelSignal cancel) {
  for (;;) {
    pollfd watched[2] = {{fd, events, 0}, {CancelFd(cancel), POLLIN, 0}};
    const int64_t left = deadlineMs - NowMs();
    const int ready = poll(watched, CancelFd(cancel) >= 0 ? 2 : 1, left > 0 ? static_cast<int>(left) : 0);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) return Wait::Failed;
    if (ready > 0 && (watched[1].revents & POLLIN)) return Wait::Cancelled;
    if (ready > 0) return Wait::Ready;
    return Wait::TimedOut;
  }
}

uint32_t WaitError(Wait wait) {
  return wait == Wait::Cancelled ? SocketErrorCancelled : wait == Wait::TimedOut ? SocketErrorTimedOut
                                                                                  : MapSocketErrno(errno);
}

// One lookup, shared by the thread that asks the resolver and the caller that waits for it; the
// last of the two to let go frees it, so a caller that stops waiting leaves nothing dangling.
struct Lookup {
  std::string host;
  int done[2] = {-1, -1};  // the asking thread writes one byte when the answer is in
  bool found = false;
  uint32_t address = 0;
  uint32_t error = 0;
  ~Lookup() {
    for (int fd : done)
      if (fd >= 0) close(fd);
  }
};

std::mutex resolverHookMutex;
ResolverHook resolverHook = nullptr;
void* resolverHookUser = nullptr;

void AskResolver(const std::shared_ptr<Lookup>& lookup) {
  ResolverHook hook;
  void* user;
  {
    std::lock_guard<std::mutex> lock(resolverHookMutex);
    hook = resolverHook;
    user = resolverHookUser;
  }
  if (hook) {
    lookup->found = hook(user, lookup->host.c_str(), lookup->address, lookup->error);
  } else {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (int rc = getaddrinfo(lookup->host.c_str(), nullptr, &hints, &found); rc != 0) {
      lookup->error = MapResolverError(rc);
    } else {
      lookup->address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
      lookup->found = true;
      freeaddrinfo(found);
    }
  }
  const char byte = 1;
  while (write(lookup->done[1], &byte, 1) < 0 && errno == EINTR) {
  }
}
}  // namespace

CancelSignal CreateCancelSignal() {
  auto* signal = new (std::nothrow) LinuxCancelSignal;
  if (!signal) return nullptr;
  if (pipe2(signal->fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    delete signal;
    return nullptr;
  }
  return signal;
}

void RaiseCancelSignal(CancelSignal signal) {
  if (!signal) return;
  const char byte = 1;
  // A full pipe is raised already.
  while (write(static_cast<LinuxCancelSignal*>(signal)->fds[1], &byte, 1) < 0 && errno == EINTR) {
  }
}

bool IsCancelSignalRaised(CancelSignal signal) {
  if (!signal) return false;
  pollfd watched{CancelFd(signal), POLLIN, 0};
  return poll(&watched, 1, 0) > 0;
}

void DestroyCancelSignal(CancelSignal signal) {
  auto* owned = static_cast<LinuxCancelSignal*>(signal);
  if (!owned) return;
  close(owned->fds[0]);
  close(owned->fds[1]);
  delete owned;
}

void SetResolverHookForTesting(ResolverHook hook, void* user) {
  std::lock_guard<std::mutex> lock(resolverHookMutex);
  resolverHook = hook;
  resolverHookUser = user;
}

bool ResolveIPv4(const char* host, uint32_t timeoutMs, CancelSignal cancel, uint32_t& address, uint32_t& systemError) {
  if (detail::IsImpossibleHostName(host)) {
    systemError = SocketErrorNameNotFound;
    return false;
  }
  const int64_t deadline = NowMs() + timeoutMs;
  // The system's resolver cannot be interrupted, so it runs on a thread of its own that this
  // caller may leave behind; the thread keeps the lookup alive until the resolver answers.
  std::shared_ptr<Lookup> lookup;
  try {
    lookup = std::make_shared<Lookup>();
    lookup->host = host;
    if (pipe2(lookup->done, O_CLOEXEC) != 0) {
      systemError = MapSocketErrno(errno);
      return false;
    }
    std::thread([lookup] { AskResolver(lookup); }).detach();
  } catch (...) {
    systemError = 10055;  // no buffer space: no memory or no thread for the lookup
    return false;
  }
  const Wait wait = WaitForDescriptor(lookup->done[0], POLLIN, deadline, cancel);
  if (wait != Wait::Ready) {
    systemError = wait == Wait::TimedOut ? SocketErrorLookupTimedOut : WaitError(wait);
    return false;
  }
  if (!lookup->found) {
    systemError = lookup->error;
    return false;
  }
  address = lookup->address;
  return true;
}

bool TcpConnectIPv4(Socket socket, uint32_t address, uint16_t port, uint32_t timeoutMs, CancelSignal cancel,
                    uint32_t& systemError) {
  const int fd = static_cast<int>(socket);
  const int64_t deadline = NowMs() + timeoutMs;
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  target.sin_addr.s_addr = address;
  if (!SetBlocking(fd, false)) {
    systemError = MapSocketErrno(errno);
    return false;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0) return true;
  if (errno != EINPROGRESS) {
    systemError = MapSocketErrno(errno);
    return false;
  }
  const Wait wait = WaitForDescriptor(fd, POLLOUT, deadline, cancel);
  if (wait != Wait::Ready) {
    systemError = WaitError(wait);
    return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
  if (error != 0) {
    systemError = MapSocketErrno(error);
    return false;
  }
  return true;
}

bool TcpSendWithin(Socket socket, const void* data, size_t size, uint32_t timeoutMs, CancelSignal cancel) {
  const int fd = static_cast<int>(socket);
  const int64_t deadline = NowMs() + timeoutMs;
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n > 0) {
      p += n;
      size -= static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const Wait wait = WaitForDescriptor(fd, POLLOUT, deadline, cancel);
      if (wait == Wait::Ready) continue;
      lastSocketError = WaitError(wait);
      return false;
    }
    lastSocketError = MapSocketErrno(n < 0 ? errno : ECONNRESET);
    return false;
  }
  return true;
}

long TcpReceiveWithin(Socket socket, void* buffer, size_t capacity, uint32_t timeoutMs, CancelSignal cancel) {
  const int fd = static_cast<int>(socket);
  const int64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    // A raised signal stops the receive even while the peer keeps sending.
    if (IsCancelSignalRaised(cancel)) {
      lastSocketError = SocketErrorCancelled;
      return -1;
    }
    const ssize_t n = recv(fd, buffer, capacity, 0);
    if (n >= 0) return static_cast<long>(n);
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) {
      lastSocketError = MapSocketErrno(errno);
      return -1;
    }
    const Wait wait = WaitForDescriptor(fd, POLLIN, deadline, cancel);
    if (wait != Wait::Ready) {
      lastSocketError = WaitError(wait);
      return -1;
    }
  }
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
