/*
 * Carries out Surface's description and blit and SurfaceNoticeCanvas's drawing, all through the
 * host's surface routines. The canvas turns notice rectangles, colours and lines into host calls
 * on its wrapped surface. The alpha lock in MakeOpaque and the font in DrawLines are both released
 * before the call returns.
 */
#include "core/surface.h"

#include "platform/platform.h"
#include "services/messages.h"

#include <cstring>

namespace Kestrune {
namespace {
// The host's colour word: 0x00BBGGRR.
uint32_t ColourWord(Update::NoticeColour colour) {
  // Example: red 0x12, green 0x34 and blue 0x56 give 0x00563412.
  return static_cast<uint32_t>(colour.red) | (static_cast<uint32_t>(colour.green) << 8) |
         (static_cast<uint32_t>(colour.blue) << 16);
}
}  // namespace

std::u16string Surface::Describe() const {
  // An invalid surface is never asked for its size or alpha.
  if (!IsValid()) return std::u16string(name_) + u" (not a valid surface)";
  const std::string size = std::to_string(Width()) + "x" + std::to_string(Height());
  return std::u16string(name_) + u" (" + Platform::Utf8ToUtf16(size) + (HasAlpha() ? u", alpha)" : u", no alpha)");
}

bool Surface::BlitOnto(const Surface& target, int x, int y) const {
  const uint32_t flags = HasAlpha() ? Host::kBlitKeepAlpha : 0;
  // The host answers nonzero for a done blit.
  if (routines_.blit(surface_, target.HostObject(), x, y, flags) != 0) return true;
  LogMessage(LogError, u"Blit from %s to %s failed.\n", Describe().c_str(), target.Describe().c_str());
  return false;
}

void SurfaceNoticeCanvas::MakeOpaque(const Update::NoticeRect& rect) {
  Host::HostSurface* host = surface_.HostObject();
  int pitch = 0;
  // A null alpha pointer means nothing is changed, and there is no unlock.
  uint8_t* alpha = surface_.Routines().lockAlpha(host, &pitch);
  if (!alpha) return;
  // Whole rows of the rectangle, as the notice has always made them opaque.
  const int height = surface_.Height();
  // Rows are clamped to the surface, and every row is made opaque across its whole pitch. Example:
  // top -2, bottom 3, height 2 gives rows 0 and 1.
  for (int row = rect.top; row < rect.bottom && row < height; ++row)
    if (row >= 0) std::memset(alpha + static_cast<ptrdiff_t>(row) * pitch, 255, static_cast<size_t>(pitch));
  surface_.Routines().unlockAlpha(host);
}

void SurfaceNoticeCanvas::Fill(const Update::NoticeRect& rect, Update::NoticeColour colour) {
  surface_.Routines().fill(surface_.HostObject(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                           ColourWord(colour));
}

void SurfaceNoticeCanvas::DrawLines(const Update::NoticeLine* lines, int count, Update::NoticeColour colour) {
  // One font serves every line of the call and is deleted after the last.
  void* font = Platform::CreateNoticeFont();
  for (int i = 0; i < count; ++i) {
    // Each line starts at its own point in a 32 by 32 box, and the no-clip flag lets the text run
    // past it.
    const int32_t rect[4] = {lines[i].x, lines[i].y, 32, 32};
    const int length = static_cast<int>(Platform::Utf16Length(lines[i].text));
    surface_.Routines().drawText(surface_.HostObject(), lines[i].text, length, rect, Host::kDrawTextNoClip,
                                 ColourWord(colour), font, 1, 0, 0, 1, 0, 0, 8);
  }
  Platform::DeleteNoticeFont(font);
}

}  // namespace Kestrune
