// The start-up's work before the framework state is built: recording the process facts and
// finding the descriptor's bytes (a sibling file or the library's resource).
#pragma once

#include "host/host_interface.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Kestrune {

// Records the process facts for the host descriptor `mV` (null or without a version query: a
// tool loaded the library) and the quiet flag. False after an error box when start-up cannot go
// on; a library loaded without a host by a program other than the host's tool ends the process.
bool RecordStartupFacts(Host::mV* mV, bool quiet);

// The file named like the library with another extension, beside it, beside the host program or
// in its Data/Runtime folder; empty when there is none.
std::u16string GetSiblingPath(const std::u16string& extension);

enum class ReadSource { NotFound = 0, File = 1, Resource = 2 };

// Bytes read by ReadFromFileOrResource: a file's content (owned here) or a resource of the
// module (owned by the module).
struct SourceBytes {
  ReadSource source = ReadSource::NotFound;
  std::string fileContent;            // a file's bytes
  const uint8_t* resource = nullptr;  // a resource's bytes
  size_t resourceSize = 0;

  const char* Data() const {
    return source == ReadSource::File ? fileContent.data() : reinterpret_cast<const char*>(resource);
  }
  size_t Size() const { return source == ReadSource::File ? fileContent.size() : resourceSize; }
};

// Reads the language-specific sibling ("EN.json"), the plain sibling ("json"), or resource
// `resourceNumber` of type "TAVI" (0: none). NotFound, after a box for the read errors, when
// nothing could be read.
SourceBytes ReadFromFileOrResource(const std::u16string& extension, int resourceNumber);

}  // namespace Kestrune
