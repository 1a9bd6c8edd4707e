// What the parts of the simulated editor share: the one active editor (the image editors and the
// enumeration routines receive no host descriptor), and the reading of texts the library hands
// over, bounded because a faulty library may hand over a text without its end.
#pragma once

#include <cstddef>
#include <string>

namespace HostSim {

class EditorPlay;

namespace EditorShared {

constexpr size_t kMaxItems = 4096;
constexpr size_t kMaxTextUnits = 65536;

// The editor whose play runs now; null between plays.
EditorPlay*& ActiveEditor();
// A terminated UTF-16 text the library handed over, read within kMaxTextUnits; false when it
// has no end there. A null text is empty.
bool ReadLibraryText(const char16_t* text, std::string& out);
// A text as the scenario language quotes it.
std::string Quote(const std::string& text);

}  // namespace EditorShared
}  // namespace HostSim
