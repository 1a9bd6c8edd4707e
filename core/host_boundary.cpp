// Reporting of exceptions caught at the host boundary (see host_boundary.h).
#include "core/host_boundary.h"

#include "services/messages.h"

namespace Kestrune {

void ReportFaultAtHostBoundary(const char16_t* routine, const std::exception* caught, bool quiet) noexcept {
  // The services format into fixed buffers and do not allocate, so they can report an
  // allocation failure; a throw from them all the same is swallowed, never passed on.
  try {
    const char* what = caught ? caught->what() : "an exception of unknown type";
    LogMessage(LogError, u"%s: stopped by %hs; the call answers its neutral result.\n", routine, what);
    if (!quiet)
      ErrorBox(u"Kestrune SDK error", u"%s was stopped by %hs and answered its neutral result.", routine, what);
  } catch (...) {
  }
}

}  // namespace Kestrune
