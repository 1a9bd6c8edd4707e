// The host property grid's entry record: what the editor's grid takes for each property of an
// object (an array of them, ended by an all-zero entry).
#pragma once

#include <cstdint>

namespace Kestrune::Host {

// Six 32-bit fields on the host. `id` is kFirstPropertyId plus the entry's position
// (kFolderEndId for a folder end; both in host/host_numbers.h); `typeCode` is 1000 plus the type id; `createParam` points to the type's creation
// parameter when `options` has bit 0x4.
struct PropertyEntry {
  uint32_t id;
  const char16_t* title;
  const char16_t* info;
  uint32_t typeCode;
  uint32_t options;
  const void* createParam;
};
#if !defined(_WIN64) && !defined(__x86_64__)
static_assert(sizeof(PropertyEntry) == 24, "six 32-bit fields on the host");
#endif

}  // namespace Kestrune::Host
