// The host's image-filter stand-in: file objects over bytes in memory, the import of a PNG file
// into a surface, and the import information (the file's colour depth in bits at byte 24).
// Both import routines take the file object over and release it, as the library expects.
#pragma once

#include "host/host_interface.h"

namespace HostSim {

// What mV::imageFilterManager points at in the simulated editor; the routines check for it.
struct ImageFilterManager {
  int marker;
};
ImageFilterManager* SimulatedImageFilterManager();

// Whether this build can decode PNG files; without it the simulated editor offers no image
// filter manager, so the library builds no icon (and shows no import error for every script).
bool CanImportImages();

Kestrune::Host::HostFile* CreateMemoryFile();
// Copies `size` bytes into the file; 0 when the file is null or memory runs out.
int OpenMemoryFile(Kestrune::Host::HostFile* file, const void* data, uint32_t size);
// Decodes the file into `target`; non-zero on success. Releases the file.
int ImportImage(void* manager, Kestrune::Host::HostFile* file, Kestrune::Host::HostSurface* target, void*, int);
// Fills 32 bytes of `information`, byte 24 the colour depth (0 when unknown); non-zero when
// the header was read. Releases the file.
int ImportInformation(void* manager, Kestrune::Host::HostFile* file, uint8_t* information);

}  // namespace HostSim
