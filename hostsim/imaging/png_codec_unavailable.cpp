// A build without a PNG library: images can be neither imported nor written, and says so.
#include "hostsim/imaging/png_codec.h"

namespace HostSim {

bool PngCodecAvailable() {
  return false;
}

bool DecodePng(const uint8_t*, size_t, RgbaImage&, std::string& error) {
  error = "this build of quillet-host cannot read PNG files";
  return false;
}

bool EncodePng(const RgbaImage&, std::vector<uint8_t>&, std::string& error) {
  error = "this build of quillet-host cannot write PNG files";
  return false;
}

}  // namespace HostSim
