// The host's fixed numbers that are no request: the fields of its version word, the first
// identifiers of the editor's three menus, and the ids of its property grid. The library and the
// host simulator both take them from here, so the two sides cannot count differently. The
// request numbers and their arguments are in host/host_requests.h.
#pragma once

#include <cstdint>

namespace Kestrune::Host {

// ---------------------------------------------------------------------------------------------
// The version word the host's version query answers: bits 16-31 the version (0x0205 for 2.5),
// bits 12-15 the edition, bits 0-11 the build.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t kHostVersion25 = 0x0205;
// The edition (bits 12-15 of the word, kept in place) of the Developer edition, which keeps its
// settings under a registry path of its own.
constexpr uint32_t kEditionDeveloper = 0x4000;

constexpr uint32_t VersionOfWord(uint32_t versionWord) {
  return versionWord >> 16;
}
constexpr uint32_t EditionOfWord(uint32_t versionWord) {
  return versionWord & 0xF000u;
}
constexpr uint32_t BuildOfWord(uint32_t versionWord) {
  return versionWord & 0x0FFFu;
}
// The word of `version`, `build` (below 0x1000) and an edition as EditionOfWord gives it.
constexpr uint32_t MakeVersionWord(uint32_t version, uint32_t build, uint32_t edition = 0) {
  return (version << 16) | (edition & 0xF000u) | (build & 0x0FFFu);
}

// ---------------------------------------------------------------------------------------------
// The editor's menus: an entry's menu identifier is the first identifier of its kind plus the
// entry's number; the host hands the identifier back to the Get*CodeFromMenu routines.
// ---------------------------------------------------------------------------------------------
constexpr int kActionMenuFirstId = 25000;
constexpr int kConditionMenuFirstId = 26000;
constexpr int kExpressionMenuFirstId = 27000;

// ---------------------------------------------------------------------------------------------
// The property grid's ids: ids below kFirstPropertyId are the host's own properties; the
// extension's property at position i of its list is kFirstPropertyId + i. Every folder end
// carries kFolderEndId, so it names no one entry.
// ---------------------------------------------------------------------------------------------
constexpr uint32_t kFirstPropertyId = 0x80000;
constexpr uint32_t kFolderEndId = 0x7FFFF;
// An entry's type code is kPropertyTypeCodeBase plus the type id its records store; a folder end
// carries the bare code kFolderEndTypeCode.
constexpr uint32_t kPropertyTypeCodeBase = 1000;
constexpr uint32_t kFolderEndTypeCode = 3;

}  // namespace Kestrune::Host
