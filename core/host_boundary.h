// The host boundary: no C++ exception may unwind into the host, which calls the library through
// plain function pointers and cannot catch one (the process would end). Every routine the host
// calls (the exported entry points, the action, condition and expression routines, the object's
// creation) runs its body through GuardHostCall; exports/exports.h names the few exported
// routines that cannot throw and so do without.
//
// Relies on: ReportFaultAtHostBoundary for the log line and the box; neither throws. A fault
// inside an object call is the object's to record (the XML object records "Memory allocation
// failed."), which the caller's `onFault` does.
#pragma once

#include <exception>
#include <type_traits>
#include <utility>

namespace Kestrune {

// Logs an exception that reached the host boundary in `routine` (error level) and shows it in an
// error box, unless `quiet` (faults inside an object's operation, which the object records and
// the game sees through its own error state). `caught` is null for an exception that is no
// std::exception. Never throws.
void ReportFaultAtHostBoundary(const char16_t* routine, const std::exception* caught, bool quiet) noexcept;

// Runs `body()` and answers its result. When it throws: reports the fault (in the log only when
// `quiet`: an object operation, which records the fault in the object, or an edit-time routine
// whose empty answer is all the editor has ever been given), then answers `onFault()`, the
// routine's neutral result (which may also record the fault in the object); when `onFault`
// throws too, answers a value-initialised result.
template <typename Body, typename OnFault>
auto GuardHostCall(const char16_t* routine, bool quiet, Body&& body, OnFault&& onFault) noexcept
    -> decltype(body()) {
  using Result = decltype(body());
  try {
    return std::forward<Body>(body)();
  } catch (const std::exception& caught) {
    ReportFaultAtHostBoundary(routine, &caught, quiet);
  } catch (...) {
    ReportFaultAtHostBoundary(routine, nullptr, quiet);
  }
  try {
    return std::forward<OnFault>(onFault)();
  } catch (...) {
    if constexpr (!std::is_void_v<Result>) return Result{};
  }
}

// The same for a routine outside any object, whose neutral result is a plain value.
template <typename Body>
auto GuardHostCall(const char16_t* routine, decltype(std::declval<Body>()()) neutral, Body&& body) noexcept
    -> decltype(body()) {
  return GuardHostCall(routine, false, std::forward<Body>(body), [&] { return neutral; });
}

// The same, with the fault in the log only (no box), for an edit-time routine whose neutral
// answer (no menu, no object, the old data kept) already tells the editor that it failed.
template <typename Body>
auto GuardHostCallQuietly(const char16_t* routine, decltype(std::declval<Body>()()) neutral, Body&& body) noexcept
    -> decltype(body()) {
  return GuardHostCall(routine, true, std::forward<Body>(body), [&] { return neutral; });
}

// The same for a routine that answers nothing.
template <typename Body>
void GuardHostCall(const char16_t* routine, Body&& body) noexcept {
  GuardHostCall(routine, false, std::forward<Body>(body), [] {});
}

}  // namespace Kestrune
