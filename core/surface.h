// `Surface`: the framework's wrapper around one of the host's drawing surfaces. It knows the
// host's surface routines, checks and describes the surface, and blits it onto another. It never
// owns the host object: whoever made the surface releases it. A failed blit is logged with both
// surfaces described, because the host says no more than that it refused.
#pragma once

#include "core/update_notice.h"
#include "host/host_interface.h"

#include <string>

namespace Kestrune {

class Surface {
 public:
  // `name` says what the surface is in log lines ("the extension icon"); it must outlive the wrapper.
  Surface(Host::HostSurface* surface, const Host::SurfaceRoutines& routines, const char16_t* name = u"a surface")
      : surface_(surface), routines_(routines), name_(name) {}

  Host::HostSurface* HostObject() const { return surface_; }
  const Host::SurfaceRoutines& Routines() const { return routines_; }
  bool IsValid() const { return surface_ && routines_.isValid(surface_) != 0; }
  int Width() const { return routines_.width(surface_); }
  int Height() const { return routines_.height(surface_); }
  bool HasAlpha() const { return routines_.hasAlpha(surface_) != 0; }
  // The name, the size and whether there is an alpha channel: "the extension icon (32x32, alpha)".
  std::u16string Describe() const;
  // Blits the whole surface onto `target` with its top-left corner at (x, y), scale 1, no
  // rotation, keeping the alpha channel when this surface has one. False when the host refused,
  // after the log line "Blit from SOURCE to TARGET failed." (each described as above).
  bool BlitOnto(const Surface& target, int x, int y) const;

 private:
  Host::HostSurface* surface_;
  const Host::SurfaceRoutines& routines_;
  const char16_t* name_;
};

// The update notice drawn on the icon surface with the host's routines and the notice font.
class SurfaceNoticeCanvas : public Update::IconNoticeCanvas {
 public:
  explicit SurfaceNoticeCanvas(const Surface& surface) : surface_(surface) {}
  int Width() const override { return surface_.Width(); }
  bool HasAlpha() const override { return surface_.HasAlpha(); }
  void MakeOpaque(const Update::NoticeRect& rect) override;
  void Fill(const Update::NoticeRect& rect, Update::NoticeColour colour) override;
  void DrawLines(const Update::NoticeLine* lines, int count, Update::NoticeColour colour) override;

 private:
  const Surface& surface_;
};

}  // namespace Kestrune
