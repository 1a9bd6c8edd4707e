// Calls into the library the way the 32-bit host's compiler makes them, and checks what the
// callee did to the stack. On 32-bit Windows the host pushes the arguments right to left,
// passes `this` of a member call in ECX, and expects a stdcall or thiscall callee to take its
// argument bytes off the stack and to keep EBX, ESI, EDI and EBP. A library routine with
// another convention than the host's still returns, with the stack a few bytes off: the host
// would crash later, far from the cause. So the 32-bit Windows simulator makes every call into
// the library through CallAsHost, which measures the bytes the callee removed and the registers
// it kept, and ends the run with the routine's name when they are not the host's. Other builds
// have one calling convention and call directly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#if defined(_WIN32) && !defined(_WIN64) && defined(__i386__)
#define HOSTSIM_CHECKS_HOST_CALLS 1
// The host's conventions, spelled here rather than taken from the library's headers.
#define HOSTSIM_STDCALL __attribute__((stdcall))
#define HOSTSIM_THISCALL __attribute__((thiscall))
#else
#define HOSTSIM_CHECKS_HOST_CALLS 0
#define HOSTSIM_STDCALL
#define HOSTSIM_THISCALL
#endif

// GCC notes thiscall on plain function types under -Wpedantic; these are exactly such calls of
// another program's member functions.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"

namespace HostSim {

enum class HostConvention { Stdcall, Cdecl, Thiscall };

// What one call did: the callee's EAX, the argument bytes it took off the stack, and whether
// EBX, ESI and EDI came back as they went in.
struct StackReport {
  uint32_t result = 0;
  int32_t bytesRemoved = 0;
  bool registersKept = true;
};

// The argument bytes a callee of `convention` removes for `pushed` 32-bit words on the stack
// (`this` of a thiscall travels in ECX and is not among them).
constexpr int32_t BytesTheCalleeRemoves(HostConvention convention, size_t pushed) {
  return convention == HostConvention::Cdecl ? 0 : static_cast<int32_t>(4 * pushed);
}

// Empty when `report` keeps `convention`, else what broke it.
const char* ConventionBreak(HostConvention convention, size_t pushed, const StackReport& report);

#if HOSTSIM_CHECKS_HOST_CALLS
// Pushes `count` words (the last first), puts `self` in ECX, calls `function`.
StackReport CallAsHost(const void* function, const uint32_t* words, size_t count, void* self);
#endif

// What happens to a call that breaks the convention: by default the run ends (status 3, the
// sink's fatal status) with a line naming `routine` and the break. A test may take the report
// instead; the call has then already been undone on this side (the stack pointer and the
// registers the host keeps are put back), so going on is safe for the caller.
using ConventionBreakHandler = void (*)(const char* routine, HostConvention convention, size_t pushed,
                                        const StackReport& report);
void ReportConventionBreak(const char* routine, HostConvention convention, size_t pushed, const StackReport& report);
// Installs `handler` (null: the default) and answers the one before.
ConventionBreakHandler SetConventionBreakHandler(ConventionBreakHandler handler);

// The convention of a pointer type of the host's table. On builds with one convention every
// routine is a plain call.
template <typename Pointer>
struct RoutineConvention;
#if HOSTSIM_CHECKS_HOST_CALLS
template <typename R, typename... A>
struct RoutineConvention<R(HOSTSIM_STDCALL*)(A...)> {
  static constexpr HostConvention value = HostConvention::Stdcall;
};
template <typename R, typename... A>
struct RoutineConvention<R(HOSTSIM_THISCALL*)(A...)> {
  static constexpr HostConvention value = HostConvention::Thiscall;
};
#endif
template <typename R, typename... A>
struct RoutineConvention<R (*)(A...)> {
  static constexpr HostConvention value = HostConvention::Cdecl;
};

namespace Detail {

// One argument as the 32-bit word the host pushes: 16-bit values sign- or zero-extended as the
// host's compiler widens them.
template <typename T>
uint32_t Word(T value) {
  static_assert(sizeof(T) <= 4, "the host passes 32-bit words");
  if constexpr (std::is_pointer<T>::value || std::is_null_pointer<T>::value) {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(value));
  } else if constexpr (std::is_floating_point<T>::value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
  } else if constexpr (std::is_signed<T>::value || std::is_enum<T>::value) {
    return static_cast<uint32_t>(static_cast<int32_t>(value));
  } else {
    return static_cast<uint32_t>(value);
  }
}

// EAX as the result type; a 16-bit result is the low half, as the host reads AX.
template <typename R>
R FromWord(uint32_t eax) {
  if constexpr (std::is_void<R>::value) {
    return;
  } else if constexpr (std::is_pointer<R>::value) {
    return reinterpret_cast<R>(static_cast<uintptr_t>(eax));
  } else {
    return static_cast<R>(eax);
  }
}

#if HOSTSIM_CHECKS_HOST_CALLS
template <typename R, typename... A>
R CallChecked(const char* routine, HostConvention convention, const void* function, A... args) {
  const uint32_t words[sizeof...(A) + 1] = {Word(args)..., 0u};
  const uint32_t* pushed = words;
  size_t count = sizeof...(A);
  void* self = nullptr;
  if (convention == HostConvention::Thiscall && count > 0) {
    self = reinterpret_cast<void*>(static_cast<uintptr_t>(words[0]));
    ++pushed;
    --count;
  }
  const StackReport report = CallAsHost(function, pushed, count, self);
  if (ConventionBreak(convention, count, report)[0] != '\0')
    ReportConventionBreak(routine, convention, count, report);
  return FromWord<R>(report.result);
}
#endif

template <typename R, typename... A, typename Pointer, typename... Given>
R Dispatch(const char* routine, Pointer function, Given&&... given) {
#if HOSTSIM_CHECKS_HOST_CALLS
  return CallChecked<R, A...>(routine, RoutineConvention<Pointer>::value, reinterpret_cast<const void*>(function),
                              static_cast<A>(given)...);
#else
  (void)routine;
  return function(static_cast<A>(given)...);
#endif
}

template <typename Pointer>
struct Signature;
#if HOSTSIM_CHECKS_HOST_CALLS
template <typename R, typename... A>
struct Signature<R(HOSTSIM_STDCALL*)(A...)> {
  template <typename... Given>
  static R Call(const char* routine, R(HOSTSIM_STDCALL* f)(A...), Given&&... given) {
    return Dispatch<R, A...>(routine, f, static_cast<Given&&>(given)...);
  }
};
template <typename R, typename... A>
struct Signature<R(HOSTSIM_THISCALL*)(A...)> {
  template <typename... Given>
  static R Call(const char* routine, R(HOSTSIM_THISCALL* f)(A...), Given&&... given) {
    return Dispatch<R, A...>(routine, f, static_cast<Given&&>(given)...);
  }
};
#endif
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  template <typename... Given>
  static R Call(const char* routine, R (*f)(A...), Given&&... given) {
    return Dispatch<R, A...>(routine, f, static_cast<Given&&>(given)...);
  }
};

}  // namespace Detail

// Calls `function` (a pointer of the host's type) as the host does; `routine` names it in the
// report of a broken convention.
template <typename Pointer, typename... Given>
auto CallLibrary(const char* routine, Pointer function, Given&&... given) {
  return Detail::Signature<Pointer>::Call(routine, function, static_cast<Given&&>(given)...);
}

// An export of the library, held with the host's pointer type and called through CallLibrary.
template <typename Pointer>
class HostRoutine {
 public:
  void Bind(const char* name, Pointer found) {
    name_ = name;
    address_ = found;
  }
  // A routine of the test's own, standing in for an export.
  HostRoutine& operator=(Pointer standIn) {
    address_ = standIn;
    return *this;
  }
  explicit operator bool() const { return address_ != nullptr; }
  Pointer address() const { return address_; }
  const char* name() const { return name_; }
  template <typename... Given>
  auto operator()(Given&&... given) const {
    return CallLibrary(name_, address_, static_cast<Given&&>(given)...);
  }

 private:
  const char* name_ = "an export";
  Pointer address_ = nullptr;
};

}  // namespace HostSim

#pragma GCC diagnostic pop
