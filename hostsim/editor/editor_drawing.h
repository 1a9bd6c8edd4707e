// The editor's drawing, as scenario statements ask for it: the object's icon as MakeIconEx
// fills it, and the editor frame after EditorDisplay drew the object on it, each written to a
// PNG file.
#pragma once

#include "hostsim/runtime/extension_api.h"
#include "hostsim/runtime/host_process.h"

#include <string>

namespace HostSim {

// The frame's colour before the object is drawn on it (light grey, 0x00BBGGRR).
constexpr uint32_t kFrameBackground = 0x00C8C8C8;

// Calls MakeIconEx with a fresh host surface and writes that surface to `path`. Answers an empty
// text, or the reason it could not (no such export, no PNG encoder, an empty icon, a write).
std::string WriteIconImage(const ExtensionApi& api, HostProcess& process, const std::string& path);

// Makes a width x height frame for the editor window, calls EditorDisplay with the object's
// rectangle at (x, y) and writes the frame to `path` (nowhere when it is empty). Answers as WriteIconImage.
std::string WriteEditorFrame(const ExtensionApi& api, HostProcess& process, int width, int height, int x, int y,
                             const std::string& path);

}  // namespace HostSim
