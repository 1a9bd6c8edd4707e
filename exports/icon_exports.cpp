// The editor's icon exports: drawing the object in the frame editor (where the update check's
// result is shown once) and filling the host's icon surface. Both run through the host-boundary
// guard: a fault is logged and shown in a box, and the frame or icon is left as it is.
#include "core/framework_state.h"
#include "core/host_boundary.h"
#include "core/host_library.h"
#include "core/surface.h"
#include "core/update_notice.h"
#include "exports/exports.h"
#include "services/messages.h"
#include "services/process_facts.h"

using namespace Kestrune;

namespace {
// The host's colour word (0x00BBGGRR) of the grey that stands in for an icon the host refused
// to blit.
constexpr uint32_t kIconFallbackColour = 0x808080;

const Host::SurfaceRoutines* SurfaceRoutinesFor(const mV* mV) {
  const Host::HostLibrary* library = ResolveHostLibrary(mV);
  return library ? library->surfaces : nullptr;
}
Host::HostSurface* FrameworkIcon() {
  return SDK ? SDK->icon : nullptr;
}

// Draws the icon on the editor's frame at the object's rectangle; see EditorDisplay.
void DrawInEditor(mV* mV, Host::Rect* rc) {
  if (RunMode != RunModeEditor) FatalError(u"Cannot create Surface from editor window, not in editor.\n");
  const Host::SurfaceRoutines* routines = SurfaceRoutinesFor(mV);
  Host::HostSurface* frameSurface = routines && mV ? routines->editorWindowSurface(mV->window, 0) : nullptr;
  if (!frameSurface || !routines->isValid(frameSurface))
    FatalError(u"Cannot create Surface from main window, unknown error.\n");
  const Surface frame(frameSurface, *routines, u"the editor frame");

  Host::HostSurface* iconSurface = FrameworkIcon();
  const Surface icon(iconSurface, *routines, u"the extension icon");
  SurfaceNoticeCanvas canvas(icon);
  try {
    Update::ShowUpdateNotice(iconSurface ? &canvas : nullptr);
  } catch (...) {
    // Only allocation can fail there; the notice is skipped and drawing goes on.
  }
  if (!iconSurface || !rc) return;
  // A refused blit is in the log; the object's place is then filled in grey, so that the game
  // maker still sees (and can select) the object instead of an empty spot on the frame.
  if (!icon.BlitOnto(frame, rc->left, rc->top))
    routines->fill(frameSurface, rc->left, rc->top, icon.Width(), icon.Height(), kIconFallbackColour);
}
}  // namespace

void KESTRUNE_HOSTCALL EditorDisplay(mV* mV, ObjectInfo*, LevelObject*, EDITDATA*, Host::Rect* rc) {
  GuardHostCall(u"EditorDisplay", [&] { DrawInEditor(mV, rc); });
}

int KESTRUNE_HOSTCALL MakeIconEx(mV* mV, Host::HostSurface* iconSurface, char16_t*, ObjectInfo*, EDITDATA*) {
  return GuardHostCall(u"MakeIconEx", 0, [&] {
    const Host::SurfaceRoutines* routines = SurfaceRoutinesFor(mV);
    if (!routines || !iconSurface) return 0;
    routines->deleteContents(iconSurface);
    if (Host::HostSurface* icon = FrameworkIcon()) routines->clone(iconSurface, icon, -1, -1);
    routines->setTransparentColour(iconSurface, 0xFF00FF);
    return 0;
  });
}
