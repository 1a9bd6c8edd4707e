/*
 * Renders two of the object's editor images through the library's exports and saves them as PNG
 * files. Each function makes an owned host surface and hands it to the export with the process's
 * descriptor and edit-time block. It then encodes the surface with WritePng. For the frame,
 * FrameInstalled registers the surface as the editor window's frame only while EditorDisplay runs.
 * Both functions answer an empty text on success, or else the first reason they stopped.
 */
#include "hostsim/editor/editor_drawing.h"

#include "hostsim/runtime/host_files.h"
#include "hostsim/imaging/png_codec.h"
#include "hostsim/imaging/surface_routines.h"

#include <vector>

namespace HostSim {
namespace {

// Answers an empty text on success; otherwise it answers the encoder's own error, or a message
// naming the path that could not be written.
std::string WritePng(const PixelSurface& surface, const std::string& path) {
  std::vector<uint8_t> file;
  std::string error;
  if (!EncodePng(surface.ToImage(), file, error)) return error;
  if (!WriteWholeFile(path, std::string(file.begin(), file.end()))) return "cannot write the file \"" + path + "\"";
  return {};
}

// Clears the editor frame when the drawing ends, however it ends.
class FrameInstalled {
 public:
  FrameInstalled(void* window, Kestrune::Host::HostSurface* frame) { SetEditorFrame(window, frame); }
  ~FrameInstalled() { SetEditorFrame(nullptr, nullptr); }
  FrameInstalled(const FrameInstalled&) = delete;
  FrameInstalled& operator=(const FrameInstalled&) = delete;
};

}  // namespace

std::string WriteIconImage(const ExtensionApi& api, HostProcess& process, const std::string& path) {
  if (!api.makeIconEx) return "the extension has no export MakeIconEx";
  OwnedHostSurface icon;
  if (!icon.Pixels()) return "out of memory";
  char16_t name[] = u"";
  api.makeIconEx(process.descriptor(), icon.Host(), name, nullptr, reinterpret_cast<EDITDATA*>(process.editData()));
  if (!icon.Pixels()->IsValid()) return "MakeIconEx left the icon surface empty";
  return WritePng(*icon.Pixels(), path);
}

std::string WriteEditorFrame(const ExtensionApi& api, HostProcess& process, int width, int height, int x, int y,
                             const std::string& path) {
  if (!api.editorDisplay) return "the extension has no export EditorDisplay";
  OwnedHostSurface frame;
  if (!frame.Pixels() || !frame.Pixels()->Create(width, height, kFrameBackground)) return "cannot make the frame";
  {
    // The braces end this guard before the PNG is written, so the editor frame is already cleared
    // when WritePng runs.
    const FrameInstalled installed(process.descriptor()->window, frame.Host());
    // The object's rectangle is a fixed 32 x 32 square with its corner at (x, y); for example, x
    // 10 and y 20 give left 10, top 20, right 42, bottom 52.
    Kestrune::Host::Rect rect{x, y, x + 32, y + 32};
    api.editorDisplay(process.descriptor(), nullptr, nullptr, reinterpret_cast<EDITDATA*>(process.editData()), &rect);
  }
  // With an empty path, the frame is still drawn, so faults are still noticed, but nothing is
  // written.
  return path.empty() ? std::string() : WritePng(*frame.Pixels(), path);
}

}  // namespace HostSim
