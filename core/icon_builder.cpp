/*
 * Builds the object's icon surface at start-up through the host's surface routines. BuildIcon runs
 * the steps and turns an out-of-memory failure into a box, so start-up goes on without an icon.
 * The steps make an empty icon surface from a host prototype; when resource 101 is found, they
 * import it into a second surface and blit it onto the icon, created at the imported size. Alpha
 * is kept when the image has it; otherwise magenta is made transparent. The icon reaches the state
 * only at the end.
 */
#include "core/icon_builder.h"

#include "core/host_library.h"
#include "core/startup.h"
#include "services/messages.h"

#include <new>

namespace Kestrune {
namespace {

constexpr uint32_t kMagenta = 0xFF00FF;

// A host surface object in memory of our own, constructed and destructed by the host.
std::shared_ptr<Host::HostSurface> NewSurface(const Host::SurfaceRoutines& routines) {
  auto* surface = new Host::HostSurface{};
  routines.construct(surface);
  // The deleter keeps a pointer, not a copy, so the routines must outlive every surface. Those
  // from ResolveHostLibrary are function-local statics.
  const Host::SurfaceRoutines* kept = &routines;
  return std::shared_ptr<Host::HostSurface>(surface, [kept](Host::HostSurface* s) {
    kept->destruct(s);
    delete s;
  });
}

// A host file object over the bytes; the routine it is handed to releases it.
Host::HostFile* MemoryFile(const Host::SurfaceRoutines& routines, const SourceBytes& image) {
  Host::HostFile* file = routines.createMemoryFile();
  if (file) routines.openMemoryFile(file, image.Data(), static_cast<uint32_t>(image.Size()));
  return file;
}

void BuildIconSteps(FrameworkState& state, Host::mV* mV) {
  if (!mV || !mV->imageFilterManager) return;
  const Host::HostLibrary* library = ResolveHostLibrary(mV);
  if (!library || !library->surfaces) return;
  const Host::SurfaceRoutines& routines = *library->surfaces;

  Host::SurfacePrototype* prototype = nullptr;
  if (!routines.getPrototype(&prototype, 32, 1, 3)) ErrorBox(u"Kestrune error", u"Getting surface prototype failed.");
  std::shared_ptr<Host::HostSurface> icon = NewSurface(routines);

  const SourceBytes image = ReadFromFileOrResource(u"png", 101);
  if (image.source != ReadSource::NotFound) {
    std::shared_ptr<Host::HostSurface> imported = NewSurface(routines);
    const bool importOk =
        routines.importImage(mV->imageFilterManager, MemoryFile(routines, image), imported.get(), nullptr, 0) != 0;
    if (!importOk) {
      uint8_t information[32] = {};
      routines.importInformation(mV->imageFilterManager, MemoryFile(routines, image), information);
      const unsigned depth = information[24];
      if (depth <= 4)
        ErrorBox(u"Failed to load ext icon", u"Quillet's Icon.png uses a bit depth of %u, which is too small.", depth);
      else
        ErrorBox(u"Failed to load ext icon", u"Quillet's Icon.png failed to load.");
    }
    const bool alpha = routines.hasAlpha(imported.get()) != 0;
    if (!alpha) routines.setTransparentColour(imported.get(), kMagenta);
    routines.create(icon.get(), routines.width(imported.get()), routines.height(imported.get()), prototype);
    if (alpha)
      routines.createAlpha(icon.get());
    else
      routines.setTransparentColour(icon.get(), kMagenta);
    // The blit runs only after a successful import, so a failed import still leaves an icon
    // surface of the imported surface's size.
    if (importOk && !routines.blit(imported.get(), icon.get(), 0, 0, alpha ? Host::kBlitKeepAlpha : 0))
      ErrorBox(u"Kestrune error", u"Blitting to ext icon surface failed. Last error: %i.",
               routines.lastError(imported.get()));
  }
  // When no image is found, the state still gets the surface that was constructed but never
  // created.
  state.icon = icon.get();
  state.iconOwner = std::move(icon);
}

}  // namespace

void BuildIcon(FrameworkState& state, Host::mV* mV) {
  try {
    BuildIconSteps(state, mV);
  } catch (const std::bad_alloc&) {
    ErrorBox(u"Out of memory", u"Quillet's icon could not be built.");
  }
}

}  // namespace Kestrune
