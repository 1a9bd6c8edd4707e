// The late start-up, run when the first object instance is built: it can only now ask the
// host's run-time library about the application (whether it is the 2.5+ edition).
#include "core/framework_state.h"
#include "services/process_facts.h"
#include "core/host_library.h"
#include "platform/platform.h"
#include "services/messages.h"

namespace Kestrune {
namespace {

bool lateInitDone = false;

// Display mode from the application header's flags word, computed once.
int DisplayMode(const Host::ApplicationHeader* app) {
  static const int mode = [app] {
    const uint16_t flags = app ? app->flags : 0;
    if (flags & 0x0006) return 2;
    if ((flags & 0xC000) == 0xC000) return 7;
    if (flags & 0x8000) return 6;
    if (flags & 0x4000) return 5;
    return 3;
  }();
  return mode;
}

}  // namespace

void LateInit(Host::RUNDATA* rdPtr) {
  if (lateInitDone) return;
  if (Platform::CurrentThreadId() != MainThreadID)
    FatalError(u"Use of %s outside of main thread is forbidden", u"LateInit");
  lateInitDone = true;
  if (!IsFusion25 || RunMode != RunModeApplication) return;

  Host::RunHeader* rh = rdPtr->rHo.rhPtr;
  const Host::HostLibrary* library = ResolveHostLibrary(SDK ? SDK->mV : nullptr);
  if (!rh || !library || !library->getImageInformation || !library->queryImageBank) return;
  uint8_t record[64] = {};
  if (library->getImageInformation(rh->application, 1, record)) {
    IsFusion25Plus = (record[17] & 0x08) != 0;
    return;
  }
  if (library->queryImageBank(rh->application) != 0) FatalError(u"Failed to read image bank; unknown error.\n");
  IsFusion25Plus = DisplayMode(rh->application) == 7;
  if (!IsFusion25Plus)
    LogMessage(LogWarning,
               u"App has no images; can't check for CF2.5+ DLC reliably. Add an Active. Assuming not CF2.5+.\n");
}

void ResetLateInitForTesting() {
  lateInitDone = false;
}

}  // namespace Kestrune
