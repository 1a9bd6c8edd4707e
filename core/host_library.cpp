#include "core/host_library.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace Kestrune {
#if defined(_WIN32)
namespace {
template <typename Routine>
bool Find(HMODULE module, int ordinal, Routine& routine) {
  // The exports have the routines' signatures; FARPROC is only the lookup's generic type.
  FARPROC found = GetProcAddress(module, MAKEINTRESOURCEA(ordinal));
  static_assert(sizeof found == sizeof routine, "function pointer sizes");
  std::memcpy(&routine, &found, sizeof found);
  return found != nullptr;
}

// The surface routines of the host's library, or null when one of them is missing.
const Host::SurfaceRoutines* SurfaceRoutinesOf(HMODULE module) {
  static Host::SurfaceRoutines routines{};
  const bool all = Find(module, 34, routines.editorWindowSurface) && Find(module, 610, routines.isValid) &&
                   Find(module, 585, routines.width) && Find(module, 520, routines.height) &&
                   Find(module, 587, routines.hasAlpha) && Find(module, 401, routines.deleteContents) &&
                   Find(module, 355, routines.clone) && Find(module, 753, routines.setTransparentColour) &&
                   Find(module, 342, routines.blit) && Find(module, 619, routines.lockAlpha) &&
                   Find(module, 761, routines.unlockAlpha) && Find(module, 443, routines.fill) &&
                   Find(module, 411, routines.drawText) && Find(module, 172, routines.getPrototype) &&
                   Find(module, 264, routines.construct) && Find(module, 286, routines.destruct) &&
                   Find(module, 372, routines.create) && Find(module, 375, routines.createAlpha) &&
                   Find(module, 523, routines.lastError) && Find(module, 638, routines.createMemoryFile) &&
                   Find(module, 366, routines.openMemoryFile) && Find(module, 137, routines.importImage) &&
                   Find(module, 792, routines.importInformation);
  return all ? &routines : nullptr;
}
}  // namespace
#endif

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
      library.surfaces = SurfaceRoutinesOf(module);
    }
    return library;
  }();
  return fromSystem.getImageInformation ? &fromSystem : nullptr;
#else
  return nullptr;
#endif
}

}  // namespace Kestrune
