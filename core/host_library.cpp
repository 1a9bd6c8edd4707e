#include "core/host_library.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace Kestrune {

const Host::HostLibrary* ResolveHostLibrary(const Host::mV* mV) {
  if (mV && mV->library) return mV->library;
#if defined(_WIN32)
  static const Host::HostLibrary fromSystem = [] {
    Host::HostLibrary library{};
    if (HMODULE module = GetModuleHandleW(L"mmfs2.dll")) {
      // The exports have the routines' signatures; FARPROC is only the lookup's generic type.
      FARPROC information = GetProcAddress(module, MAKEINTRESOURCEA(153));
      FARPROC bank = GetProcAddress(module, MAKEINTRESOURCEA(10));
      static_assert(sizeof information == sizeof library.getImageInformation, "function pointer sizes");
      std::memcpy(&library.getImageInformation, &information, sizeof information);
      std::memcpy(&library.queryImageBank, &bank, sizeof bank);
    }
    return library;
  }();
  return fromSystem.getImageInformation ? &fromSystem : nullptr;
#else
  return nullptr;
#endif
}

}  // namespace Kestrune
