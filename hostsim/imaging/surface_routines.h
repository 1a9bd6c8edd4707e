// The host's surface and image routines (host/host_interface.h `SurfaceRoutines`) as the
// simulated editor offers them: every host surface object holds a pointer to a PixelSurface in
// its bytes, the editor window has a frame surface, and images come in through the image-filter
// stand-in (hostsim/imaging/image_filter.h).
#pragma once

#include "hostsim/imaging/pixel_surface.h"
#include "host/host_interface.h"

namespace HostSim {

// The routine table; every routine stops exceptions at its edge and answers its failure value.
const Kestrune::Host::SurfaceRoutines& SimulatedSurfaceRoutines();

// A host surface object the simulator owns (the editor frame, the icon handed to MakeIconEx),
// constructed as the host's constructor would and destructed with it.
class OwnedHostSurface {
 public:
  OwnedHostSurface();
  ~OwnedHostSurface();
  OwnedHostSurface(const OwnedHostSurface&) = delete;
  OwnedHostSurface& operator=(const OwnedHostSurface&) = delete;

  Kestrune::Host::HostSurface* Host() { return &host_; }
  // The pixels behind it; null only when memory ran out in the constructor.
  PixelSurface* Pixels();

 private:
  Kestrune::Host::HostSurface host_{};
};

// The PixelSurface inside a host surface object, or null for null or an unconstructed object.
PixelSurface* PixelsOf(const Kestrune::Host::HostSurface* surface);

// The editor frame that ordinal 34 answers for `window`; null clears it.
void SetEditorFrame(void* window, Kestrune::Host::HostSurface* frame);

}  // namespace HostSim
