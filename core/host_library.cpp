#include "core/host_library.h"

#include "platform/platform.h"

#include <cstring>

namespace Kestrune {
namespace {

constexpr char16_t kHostLibraryModule[] = u"mmfs2.dll";

// Copies the host library's export `ordinal` into `routine`; false when it has none.
template <typename Routine>
bool Find(int ordinal, Routine& routine) {
  // The exports have the routines' signatures; ExportedRoutine is only the lookup's generic type.
  const Platform::ExportedRoutine found = Platform::LoadedModuleExport(kHostLibraryModule, ordinal);
  static_assert(sizeof found == sizeof routine, "function pointer sizes");
  std::memcpy(&routine, &found, sizeof found);
  return found != nullptr;
}

// The surface routines of the host's library, or null when one of them is missing.
const Host::SurfaceRoutines* SurfaceRoutinesOfHostLibrary() {
  static Host::SurfaceRoutines routines{};
  const bool all = Find(34, routines.editorWindowSurface) && Find(610, routines.isValid) &&
                   Find(585, routines.width) && Find(520, routines.height) && Find(587, routines.hasAlpha) &&
                   Find(401, routines.deleteContents) && Find(355, routines.clone) &&
                   Find(753, routines.setTransparentColour) && Find(342, routines.blit) &&
                   Find(619, routines.lockAlpha) && Find(761, routines.unlockAlpha) && Find(443, routines.fill) &&
                   Find(411, routines.drawText) && Find(172, routines.getPrototype) &&
                   Find(264, routines.construct) && Find(286, routines.destruct) && Find(372, routines.create) &&
                   Find(375, routines.createAlpha) && Find(523, routines.lastError) &&
                   Find(638, routines.createMemoryFile) && Find(366, routines.openMemoryFile) &&
                   Find(137, routines.importImage) && Find(792, routines.importInformation);
  return all ? &routines : nullptr;
}

}  // namespace

const Host::HostLibrary* ResolveHostLibrary(const Host::mV* mV) {
  if (mV && mV->library) return mV->library;
  // Looked up once: the host loads its library before ours and keeps it for the process.
  static const Host::HostLibrary fromSystem = [] {
    Host::HostLibrary library{};
    if (Find(153, library.getImageInformation)) {
      Find(10, library.queryImageBank);
      library.surfaces = SurfaceRoutinesOfHostLibrary();
    }
    return library;
  }();
  return fromSystem.getImageInformation ? &fromSystem : nullptr;
}

}  // namespace Kestrune
