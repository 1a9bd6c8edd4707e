// The check both resolvers run before a lookup: a text that cannot be a host name never reaches
// the system's resolver, which would otherwise take it to the name server.
#include "platform/platform_internal.h"

namespace Kestrune::Platform::detail {

bool IsImpossibleHostName(const char* host) {
  if (!host || !*host) return true;
  for (const char* c = host; *c; ++c)
    if (static_cast<unsigned char>(*c) <= ' ' || *c == 0x7F) return true;
  return false;
}

}  // namespace Kestrune::Platform::detail
