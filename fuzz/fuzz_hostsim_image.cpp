// Feeds arbitrary bytes to quillet-host's image import, as a sibling icon file would reach it:
// the import information (header only) and the import itself (decode into a surface), each of
// which takes the memory file over. Whatever the bytes, no crash, no leak, and an imported
// surface matches the size it reports.
#include "hostsim/imaging/image_filter.h"
#include "hostsim/imaging/surface_routines.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Kestrune::Host::SurfaceRoutines& r = HostSim::SimulatedSurfaceRoutines();
  void* manager = HostSim::SimulatedImageFilterManager();
  const auto length = static_cast<uint32_t>(size);

  Kestrune::Host::HostFile* file = r.createMemoryFile();
  r.openMemoryFile(file, data, length);
  uint8_t information[32];
  r.importInformation(manager, file, information);

  HostSim::OwnedHostSurface target;
  file = r.createMemoryFile();
  r.openMemoryFile(file, data, length);
  if (r.importImage(manager, file, target.Host(), nullptr, 0)) {
    const HostSim::PixelSurface* pixels = target.Pixels();
    if (!pixels || pixels->Width() != r.width(target.Host()) || pixels->Width() <= 0) std::abort();
    // Drawing the imported image somewhere must stay inside both surfaces.
    HostSim::OwnedHostSurface frame;
    r.create(frame.Host(), 40, 40, nullptr);
    r.blit(target.Host(), frame.Host(), -3, 5, Kestrune::Host::kBlitKeepAlpha);
  }
  return 0;
}
