// Showing the update check's result once, the first time the editor draws the object's icon:
// error and notice boxes, a few words drawn onto the 32x32 icon for the update kinds, and an
// offer to open the download page.
//
// Relies on: the shared record of core/update_checker.h (read only after a final state is
// published), the settings "MsgBoxForMajorUpdate" and "MsgBoxForMinorUpdate", the message boxes,
// and an IconNoticeCanvas that draws on the icon surface (the host's surface in the editor).
#pragma once

#include "core/update_response.h"

#include <cstdint>

namespace Kestrune::Update {

struct NoticeRect {
  int left, top, right, bottom;
};
struct NoticeColour {
  uint8_t red, green, blue;
};
struct NoticeLine {
  const char16_t* text;
  int x, y;  // where the line starts; it is drawn into the rectangle from there to (32, 32)
};

// What the icon notice of one update kind draws.
struct IconNoticeLayout {
  NoticeRect backdrop;
  NoticeColour backdropColour;
  NoticeLine lines[3];
  int lineCount;
  NoticeColour textColour;
};
// The layout of MajorUpdate, MinorUpdate or ReinstallNeeded; null for every other state.
const IconNoticeLayout* IconNoticeLayoutFor(UpdateState state);

// The icon surface as the notice draws on it. The text font is height 8, weight 400, ANSI
// characters, antialiased, modern family, face "Small Fonts"; the canvas creates and deletes it.
class IconNoticeCanvas {
 public:
  virtual ~IconNoticeCanvas() = default;
  virtual int Width() const = 0;
  virtual bool HasAlpha() const = 0;
  // Sets every alpha byte of the rectangle's rows to 255.
  virtual void MakeOpaque(const NoticeRect& rect) = 0;
  virtual void Fill(const NoticeRect& rect, NoticeColour colour) = 0;
  virtual void DrawLines(const NoticeLine* lines, int count, NoticeColour colour) = 0;
};

// Draws the layout: the backdrop made opaque (when the icon has alpha), filled, then the lines.
void DrawIconNotice(IconNoticeCanvas& canvas, const IconNoticeLayout& layout);

// Handles the published result once per process: nothing while the check runs; then the box of
// its kind, the icon notice on `icon` (none when null) and the download offer. Later calls do
// nothing.
void ShowUpdateNotice(IconNoticeCanvas* icon);

// Test-only: lets ShowUpdateNotice handle a result again.
void ResetUpdateNoticeForTesting();

}  // namespace Kestrune::Update
