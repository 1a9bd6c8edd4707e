/*
 * Answers the host's run-time library routines: the descriptor's own table when it has one,
 * otherwise on Windows a table built from ordinals of an already loaded mmfs2.dll, otherwise null.
 */
#include "host/host_library.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace Kestrune {

const Host::HostLibrary* ResolveHostLibrary(const Host::mV* mV) {
  if (mV && mV->library) return mV->library;
#if defined(_WIN32)
  // Built once, on the first call that reaches here; if mmfs2.dll was not loaded then, every later
  // call also answers null.
  static const Host::HostLibrary fromSystem = [] {
    Host::HostLibrary library{};
    if (HMODULE module = GetModuleHandleW(L"mmfs2.dll")) {
      library.getImageInformation =
          reinterpret_cast<decltype(library.getImageInformation)>(GetProcAddress(module, MAKEINTRESOURCEA(153)));
      library.queryImageBank =
          reinterpret_cast<decltype(library.queryImageBank)>(GetProcAddress(module, MAKEINTRESOURCEA(10)));
    }
    return library;
  }();
  // Only ordinal 153 decides; queryImageBank may still be null in the answered table.
  return fromSystem.getImageInformation ? &fromSystem : nullptr;
#else
  return nullptr;
#endif
}

}  // namespace Kestrune
