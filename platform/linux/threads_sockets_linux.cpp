// Linux threads (POSIX) and TCP sockets (BSD).
#include "platform/platform.h"

#include <netdb.h>
#include <pthread.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <condition_variable>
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
}  // namespace

ThreadHandle StartThread(ThreadFunction function, void* argument) {
  auto* thread = new LinuxThread;
  thread->function = function;
  thread->argument = argument;
  if (pthread_create(&thread->id, nullptr, RunThread, thread) != 0) {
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
    if (n <= 0) return false;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

long TcpReceive(Socket socket, void* buffer, size_t capacity) {
  ssize_t n = recv(static_cast<int>(socket), buffer, capacity, 0);
  return n < 0 ? -1 : static_cast<long>(n);
}

void TcpClose(Socket socket) {
  if (socket != InvalidSocket) close(static_cast<int>(socket));
}

}  // namespace Kestrune::Platform
