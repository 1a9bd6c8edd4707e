// `quillet --version`: which build this is, so that a game maker can tell which build saved a
// file. The default cipher key is shown only as a fingerprint: the first four bytes of a block
// of eight zero bytes enciphered under it, as cipher key check values are usually given. Two
// builds with the same fingerprint read and write the same encrypted files.
#include "tools/quillet/commands.h"

#include "xml_object/blowfish.h"
#include "xml_object/encrypted_file_format.h"

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>

namespace QuilletTool {

namespace {

std::string DefaultKeyFingerprint() {
  const std::string& key = Quillet::DefaultCipherKey();
  Quillet::Blowfish cipher;
  std::uint8_t block[8] = {};
  if (cipher.Initialise(reinterpret_cast<const std::uint8_t*>(key.data()), key.size()) != Quillet::BlowfishStatus::Ok ||
      cipher.EncipherEcb(block, sizeof block) != Quillet::BlowfishStatus::Ok)
    return "unavailable";
  char hex[9];
  std::snprintf(hex, sizeof hex, "%02x%02x%02x%02x", block[0], block[1], block[2], block[3]);
  return hex;
}

}  // namespace

void WriteVersion(std::ostream& out) {
  out << "quillet " << QUILLET_VERSION << " (Quillet extension build " << QUILLET_EXTENSION_BUILD
      << ", Kestrune framework build " << QUILLET_FRAMEWORK_BUILD << ")\n"
      << "default cipher key fingerprint: " << DefaultKeyFingerprint() << '\n';
}

}  // namespace QuilletTool
