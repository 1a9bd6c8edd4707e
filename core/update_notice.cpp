/*
 * Shows the published result of the update check once, on the editor thread. ShowUpdateNotice
 * returns without effect while the state is Running. It sets noticeShown as soon as a final state
 * is seen, so a box or an early return still uses up the one showing. Error, ExtDevError and
 * SdkUpdate each end with a single box. The three update kinds first draw their constant
 * IconNoticeLayout on the icon, when one is given, and then show either a plain box or a Yes/No
 * download offer.
 */
#include "core/update_notice.h"

#include "core/settings_file.h"
#include "core/update_checker.h"
#include "platform/platform.h"
#include "services/messages.h"

namespace Kestrune::Update {
namespace {

// The fields follow IconNoticeLayout's order: backdrop rectangle, backdrop colour, three lines
// with their start points, how many lines are drawn, and the text colour. The minor and reinstall
// layouts draw two lines, so their third entry is a null placeholder.
constexpr IconNoticeLayout kMajorLayout{
    {1, 8, 30, 27}, {80, 80, 80}, {{u"MAJOR", 2, 7}, {u"UPDATE", 1, 13}, {u"NEEDED", 2, 19}}, 3, {240, 0, 0}};
constexpr IconNoticeLayout kMinorLayout{
    {1, 18, 31, 31}, {60, 60, 60}, {{u"UPDATE", 1, 17}, {u"NEEDED", 2, 23}, {nullptr, 0, 0}}, 2, {0, 180, 180}};
constexpr IconNoticeLayout kReinstallLayout{
    {1, 18, 31, 31}, {60, 60, 60}, {{u"REINSTL", 1, 17}, {u"NEEDED", 2, 23}, {nullptr, 0, 0}}, 2, {180, 0, 0}};

constexpr unsigned kDefaultButtonSecond = 0x100;

// This flag has no lock. Only ShowUpdateNotice and the test reset read or write it.
bool noticeShown = false;

// The download offer: a Yes/No box without owner whose text also shows the address, so that the
// user sees where Yes leads; Yes opens it.
void OfferDownload(const char16_t* intro, const std::u16string& message, const std::u16string& url,
                   const char16_t* title, unsigned style) {
  // The intro already ends in a newline, and the blank line sets the address apart: "Major update
  // for Quillet:\n" + message + "\n\n" + url.
  const std::u16string text = intro + message + u"\n\n" + url;
  if (Platform::ShowMessageBox(nullptr, text.c_str(), title, style) == Platform::AnswerYes) Platform::OpenAddress(url);
}

}  // namespace

const IconNoticeLayout* IconNoticeLayoutFor(UpdateState state) {
  switch (state) {
    case UpdateState::MajorUpdate:
      return &kMajorLayout;
    case UpdateState::MinorUpdate:
      return &kMinorLayout;
    case UpdateState::ReinstallNeeded:
      return &kReinstallLayout;
    default:
      return nullptr;
  }
}

void DrawIconNotice(IconNoticeCanvas& canvas, const IconNoticeLayout& layout) {
  // Alpha is forced first so that the filled backdrop is not left transparent on an icon with an
  // alpha channel. The lines come last so that the fill does not cover them.
  if (canvas.HasAlpha()) canvas.MakeOpaque(layout.backdrop);
  canvas.Fill(layout.backdrop, layout.backdropColour);
  canvas.DrawLines(layout.lines, layout.lineCount, layout.textColour);
}

void ShowUpdateNotice(IconNoticeCanvas* icon) {
  if (noticeShown) return;
  const UpdateResult result = ReadUpdateResult();
  // The flag is set only after this check, so a call made while the thread runs does not use up
  // the single showing.
  if (result.state == UpdateState::Running) return;
  noticeShown = true;
  // The thread's handle stays open until Free: the thread may still be finishing.

  const std::u16string message = Platform::Utf8ToUtf16(*result.message);
  switch (result.state) {
    case UpdateState::Error:
      // An Error box shows the narrow log text, hence %hs. The other two box kinds show the
      // converted server message.
      ErrorBox(u"Update check error", u"Error occurred while checking for extension updates:\n%hs",
               result.log->c_str());
      return;
    case UpdateState::ExtDevError:
      ErrorBox(u"Update check error", u"Extension developer error occurred while checking for extension updates:\n%s",
               message.c_str());
      return;
    case UpdateState::SdkUpdate:
      WarningBox(u"SDK update notice", u"SDK update for Quillet:\n%s", message.c_str());
      return;
    case UpdateState::MajorUpdate:
    case UpdateState::MinorUpdate:
    case UpdateState::ReinstallNeeded:
      break;
    default:
      return;
  }

  if (icon) {
    // The layouts' coordinates assume a 32-pixel icon. Returning here also skips the download
    // offer below.
    if (icon->Width() != 32) {
      ErrorBox(u"Kestrune error", u"Quillet's icon width is not 32. Contact the extension developer.");
      return;
    }
    // The result is never null here, because the first switch lets only the three update kinds
    // reach this point.
    DrawIconNotice(*icon, *IconNoticeLayoutFor(result.state));
  }

  const std::u16string url = Platform::Utf8ToUtf16(*result.url);
  const unsigned offerStyle = Platform::BoxYesNo | Platform::BoxIconInformation | kDefaultButtonSecond;
  switch (result.state) {
    case UpdateState::MajorUpdate:
      // A major update is announced unless the setting is exactly "false". A minor update (below)
      // is announced only when its setting is exactly "true", so a missing value shows the first
      // and hides the second.
      if (ReadSetting("MsgBoxForMajorUpdate", 20) == "false") return;
      if (url.empty())
        InfoBox(u"Update notice", u"Major update for Quillet:\n%s", message.c_str());
      else
        OfferDownload(u"Major update for Quillet:\n", message, url, u"Quillet update notice", offerStyle);
      return;
    case UpdateState::MinorUpdate:
      if (ReadSetting("MsgBoxForMinorUpdate", 20) != "true") return;
      if (url.empty())
        InfoBox(u"update notice", u"Minor update for Quillet:\n%s", message.c_str());
      else
        OfferDownload(u"Minor update for Quillet:\n", message, url, u"Quillet update notice ", offerStyle);
      return;
    default:  // ReinstallNeeded
      // A reinstall message of three UTF-16 units or fewer shows no box, although the icon has
      // already been drawn.
      if (message.size() <= 3) return;
      if (url.empty())
        InfoBox(u"Reinstall needed", u"Reinstalled needed for Quillet:\n%s", message.c_str());
      else
        OfferDownload(u"Reinstall needed for Quillet:\n", message, url, u"Quillet error",
                      Platform::BoxYesNo | Platform::BoxIconError);
      return;
  }
}

void ResetUpdateNoticeForTesting() {
  noticeShown = false;
}

}  // namespace Kestrune::Update
