// The editor's icon exports against a stand-in of the host's surface routines that records what
// it is asked to do: EditorDisplay shows the update notice once (drawn on the icon) and blits
// the icon onto the frame, MakeIconEx copies the icon with the transparent colour, and the two
// fatal errors of EditorDisplay.
#include "core/framework_state.h"
#include "core/icon_builder.h"
#include "core/update_checker.h"
#include "core/update_notice.h"
#include "exports/exports.h"
#include "platform/platform.h"
#include "services/process_facts.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Kestrune;
using QuilletTest::Recorder;

namespace {

// A host surface stand-in. The host object's bytes carry a pointer to what the stand-in
// remembers, so that surfaces the framework constructs in its own memory work too.
struct FakeSurface {
  // Stores the object's own address in the host bytes, so Of can recover it from a HostSurface
  // alone. Copying is deleted because a copy's bytes would still point at the original.
  FakeSurface() { std::memcpy(host.hostBytes, &self, sizeof self); }
  FakeSurface(const FakeSurface&) = delete;
  FakeSurface& operator=(const FakeSurface&) = delete;
  Host::HostSurface host{};
  // Exists only so its value, this, can be copied into hostBytes.
  FakeSurface* self = this;
  int width = 32, height = 32;
  bool alpha = false;
  bool valid = true;
  // Always 32x32 bytes, whatever width is later set; LockAlpha hands it out with pitch equal to
  // the width.
  std::vector<uint8_t> alphaPlane = std::vector<uint8_t>(32 * 32, 0);
  // Every routine called on this surface appends one line here, in order. The tests compare the
  // whole list.
  std::vector<std::string> calls;
};
// Reads back the pointer written by the constructor or by Construct. So fixture surfaces and
// surfaces the framework builds in its own memory both resolve.
FakeSurface* Of(const Host::HostSurface* s) {
  FakeSurface* fake;
  std::memcpy(&fake, s->hostBytes, sizeof fake);
  return fake;
}

// What the image routines answer, set by each test.
struct ImageHost {
  bool prototypeOk = true;
  bool importOk = true;
  bool importedAlpha = true;
  uint8_t depth = 32;
  bool blitOk = true;
  // Framework-made surfaces and files log here, not on a FakeSurface, since they have none the
  // test can reach.
  std::vector<std::string> log;  // the calls of the framework-made surfaces and files
  // Construct adds one and Destruct removes one; BuildWith expects it back at 0.
  int liveSurfaces = 0;
} imageHost;
// Holds the bytes given to OpenMemoryFile. ImportImage and ImportInformation delete it, since
// importing takes the file over.
struct FakeFile {
  std::string bytes;
};

// The surface returned for the editor window, or nullptr when unset.
FakeSurface* frame = nullptr;
// Lets a test check which window pointer EditorDisplay passed on.
void* lastWindow = nullptr;

// The surface routines are the host library's member calls (thiscall on the 32-bit host); GCC
// notes the attribute on plain functions under -Wattributes.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wattributes"
Host::HostSurface* EditorWindowSurface(void* window, int) {
  lastWindow = window;
  return frame ? &frame->host : nullptr;
}
int KESTRUNE_THISCALL IsValid(const Host::HostSurface* s) {
  return Of(s)->valid;
}
int KESTRUNE_THISCALL Width(const Host::HostSurface* s) {
  return Of(s)->width;
}
int KESTRUNE_THISCALL Height(const Host::HostSurface* s) {
  return Of(s)->height;
}
int KESTRUNE_THISCALL HasAlpha(const Host::HostSurface* s) {
  return Of(s)->alpha;
}
void KESTRUNE_THISCALL DeleteContents(Host::HostSurface* s) {
  Of(s)->calls.push_back("delete");
}
// Logs 1 when the source is a FakeSurface's own host member, and 0 for a framework-built surface
// whose bytes point elsewhere. Only the width is copied.
void KESTRUNE_THISCALL Clone(Host::HostSurface* s, const Host::HostSurface* source, int w, int h) {
  Of(s)->calls.push_back("clone " + std::to_string(source == &Of(source)->host) + " " + std::to_string(w) + " " +
                         std::to_string(h));
  Of(s)->width = Of(source)->width;
}
void KESTRUNE_THISCALL SetTransparentColour(Host::HostSurface* s, uint32_t colour) {
  Of(s)->calls.push_back("transparent " + std::to_string(colour));
}
// When blitOk is false it returns 0 before logging, so a refused blit leaves no line on the
// target.
int KESTRUNE_THISCALL Blit(const Host::HostSurface* s, Host::HostSurface* target, int x, int y, uint32_t flags) {
  if (!imageHost.blitOk) return 0;
  Of(target)->calls.push_back("blit from " + std::to_string(Of(s)->width) + " at " + std::to_string(x) + "," +
                              std::to_string(y) + " flags " + std::to_string(flags));
  return 1;
}
uint8_t* KESTRUNE_THISCALL LockAlpha(Host::HostSurface* s, int* pitch) {
  *pitch = Of(s)->width;
  Of(s)->calls.push_back("lock alpha");
  return Of(s)->alphaPlane.data();
}
void KESTRUNE_THISCALL UnlockAlpha(Host::HostSurface* s) {
  Of(s)->calls.push_back("unlock alpha");
}
void KESTRUNE_THISCALL Fill(Host::HostSurface* s, int x, int y, int w, int h, uint32_t colour) {
  Of(s)->calls.push_back("fill " + std::to_string(x) + "," + std::to_string(y) + " " + std::to_string(w) + "x" +
                         std::to_string(h) + " " + std::to_string(colour));
}
// Logs the text with its given length and the rectangle's four values. It then appends the six
// integer options with no separators between them, which is why expected lines read "100100".
int KESTRUNE_THISCALL DrawText(Host::HostSurface* s, const char16_t* text, int length, const int32_t* rect,
                               uint32_t format, uint32_t colour, void*, int blitMode, int blitOperation, int parameter,
                               int antialias, int leftMargin, int rightMargin, int tabSize) {
  Of(s)->calls.push_back("text " + QuilletTest::U8(std::u16string(text, static_cast<size_t>(length))) + " at " +
                         std::to_string(rect[0]) + "," + std::to_string(rect[1]) + "-" + std::to_string(rect[2]) + "," +
                         std::to_string(rect[3]) + " format " + std::to_string(format) + " colour " +
                         std::to_string(colour) + " " + std::to_string(blitMode) + std::to_string(blitOperation) +
                         std::to_string(parameter) + std::to_string(antialias) + std::to_string(leftMargin) +
                         std::to_string(rightMargin) + " tab " + std::to_string(tabSize));
  return 1;
}

// Writes *out before returning, even on failure. So the framework's Create still sees a non-null
// prototype, which is why the "no prototype" case logs "with prototype".
int GetPrototype(Host::SurfacePrototype** out, int depth, int type, int driver) {
  imageHost.log.push_back("prototype " + std::to_string(depth) + " " + std::to_string(type) + " " +
                          std::to_string(driver));
  *out = reinterpret_cast<Host::SurfacePrototype*>(&imageHost);
  return imageHost.prototypeOk;
}
// Allocates a fake reporting 0x0 and writes its address into the framework's HostSurface. It keeps
// that size until Create or a successful import sets one.
void KESTRUNE_THISCALL Construct(Host::HostSurface* s) {
  auto* fake = new FakeSurface;
  fake->width = fake->height = 0;
  std::memcpy(s->hostBytes, &fake, sizeof fake);
  ++imageHost.liveSurfaces;
}
void KESTRUNE_THISCALL Destruct(Host::HostSurface* s) {
  delete Of(s);
  --imageHost.liveSurfaces;
}
void KESTRUNE_THISCALL Create(Host::HostSurface* s, int w, int h, Host::SurfacePrototype* prototype) {
  Of(s)->width = w;
  Of(s)->height = h;
  imageHost.log.push_back("create " + std::to_string(w) + "x" + std::to_string(h) +
                          (prototype ? " with prototype" : " without prototype"));
}
void KESTRUNE_THISCALL CreateAlpha(Host::HostSurface* s) {
  Of(s)->alpha = true;
  imageHost.log.push_back("create alpha");
}
// A fixed code that the blit-failure box quotes as "Last error: 7".
int KESTRUNE_THISCALL LastError(const Host::HostSurface*) {
  return 7;
}
#pragma GCC diagnostic pop
Host::HostFile* CreateMemoryFile() {
  return reinterpret_cast<Host::HostFile*>(new FakeFile);
}
int OpenMemoryFile(Host::HostFile* file, const void* data, uint32_t size) {
  reinterpret_cast<FakeFile*>(file)->bytes.assign(static_cast<const char*>(data), size);
  return 1;
}
int ImportImage(void* manager, Host::HostFile* file, Host::HostSurface* target, void*, int) {
  // The file is owned from the first line, so it is freed on the failure return too. The log
  // records whether the manager is imageHost and whether the bytes begin with the PNG signature.
  const std::unique_ptr<FakeFile> owned(reinterpret_cast<FakeFile*>(file));
  imageHost.log.push_back(std::string("import ") + (manager == &imageHost ? "through the manager " : "") +
                          (owned->bytes.compare(0, 4, "\x89PNG") == 0 ? "of a PNG" : "of something else"));
  if (!imageHost.importOk) return 0;
  Of(target)->width = Of(target)->height = 32;
  Of(target)->alpha = imageHost.importedAlpha;
  return 1;
}
// Deletes the file and reports imageHost.depth in byte 24, returning 1 even when the import itself
// is set to fail.
int ImportInformation(void*, Host::HostFile* file, uint8_t* information) {
  delete reinterpret_cast<FakeFile*>(file);
  information[24] = imageHost.depth;
  return 1;
}

// Aggregate initialisation follows the member order of SurfaceRoutines, so the entries must stay
// in this order.
const Host::SurfaceRoutines kSurfaces{EditorWindowSurface,
                                      IsValid,
                                      Width,
                                      Height,
                                      HasAlpha,
                                      DeleteContents,
                                      Clone,
                                      SetTransparentColour,
                                      Blit,
                                      LockAlpha,
                                      UnlockAlpha,
                                      Fill,
                                      DrawText,
                                      GetPrototype,
                                      Construct,
                                      Destruct,
                                      Create,
                                      CreateAlpha,
                                      LastError,
                                      CreateMemoryFile,
                                      OpenMemoryFile,
                                      ImportImage,
                                      ImportInformation};

int KESTRUNE_HOSTCALL NoImage(void*, uint16_t, uint8_t*) {
  return 0;
}
int KESTRUNE_HOSTCALL NoBank(void*) {
  return 0;
}
// The library answers no images and no banks; only the surface routines table is real.
const Host::HostLibrary kLibrary{NoImage, NoBank, &kSurfaces};
char editorWindow;
// The third field is the editor window, checked through lastWindow. The fourth, the image filter
// manager, is null here. The fifth is the library.
Host::mV descriptor{nullptr, nullptr, &editorWindow, nullptr, &kLibrary, nullptr, nullptr, nullptr};

class IconExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Recorder::Instance().Install();
    Recorder::Instance().Reset();
    // The name in this descriptor is the "Quillet" the expected captions and messages contain.
    ASSERT_NE(QuilletTest::UseDescriptor(R"({"Identifier":"LXEV","UK English":{"About":{"Name":"Quillet"}}})"),
              nullptr);
    // Editor mode is needed, since application mode makes EditorDisplay exit.
    RunMode = RunModeEditor;
    MainThreadID = Platform::CurrentThreadId();
    // The icon has alpha by default; a test that wants none clears it before calling.
    icon.alpha = true;
    SDK->icon = &icon.host;
    frame = &frameSurface;
  }
  void TearDown() override {
    SDK->icon = nullptr;
    frame = nullptr;
    // The notice is shown only once, so its state is reset to keep it from carrying into the next
    // test.
    Update::ResetUpdateCheckerForTesting();
    Update::ResetUpdateNoticeForTesting();
  }
  FakeSurface icon, frameSurface;
};

TEST_F(IconExportsTest, EditorDisplayShowsTheMajorNoticeOnceAndBlitsTheIconWithAlpha) {
  Update::CheckOutcome outcome;
  outcome.state = Update::UpdateState::MajorUpdate;
  outcome.message = "Version 3";
  Update::PublishUpdateOutcomeForTesting(outcome);
  Host::Rect rc{40, 50, 72, 82};

  // Called twice: the notice is drawn on the icon and the box opened only the first time, while
  // the icon is blitted both times.
  EditorDisplay(&descriptor, nullptr, nullptr, nullptr, &rc);
  EditorDisplay(&descriptor, nullptr, nullptr, nullptr, &rc);

  EXPECT_EQ(lastWindow, &editorWindow);
  // The alpha is locked and unlocked before anything is drawn. The fill covers x 1..29 and rows
  // 8..26, and the three words follow at rising y.
  const std::vector<std::string> drawn{
      "lock alpha",
      "unlock alpha",
      "fill 1,8 29x19 " + std::to_string(0x505050),
      "text MAJOR at 2,7-32,32 format 2048 colour 240 100100 tab 8",
      "text UPDATE at 1,13-32,32 format 2048 colour 240 100100 tab 8",
      "text NEEDED at 2,19-32,32 format 2048 colour 240 100100 tab 8",
  };
  EXPECT_EQ(icon.calls, drawn);
  // At column 0, rows 8 through 26 (the fill's 19 rows) become opaque and every other row stays 0.
  for (int row = 0; row < 32; ++row)
    EXPECT_EQ(icon.alphaPlane[static_cast<size_t>(row) * 32], row >= 8 && row < 27 ? 255 : 0) << "row " << row;
  EXPECT_EQ(frameSurface.calls,
            (std::vector<std::string>{"blit from 32 at 40,50 flags 1", "blit from 32 at 40,50 flags 1"}));
  ASSERT_EQ(Recorder::Instance().boxes.size(), 1u);
  EXPECT_EQ(Recorder::Instance().boxes[0].caption, "Update notice - Quillet");
  EXPECT_EQ(Recorder::Instance().boxes[0].text, "Major update for Quillet:\nVersion 3");
}

TEST_F(IconExportsTest, AnIconWithoutAlphaIsBlittedWithoutAndGetsNoAlphaWrites) {
  icon.alpha = false;
  Update::CheckOutcome outcome;
  outcome.state = Update::UpdateState::MinorUpdate;
  Update::PublishUpdateOutcomeForTesting(outcome);
  Host::Rect rc{0, 0, 32, 32};
  EditorDisplay(&descriptor, nullptr, nullptr, nullptr, &rc);
  // Three calls and no lock or unlock, because without an alpha plane nothing is written to one.
  ASSERT_EQ(icon.calls.size(), 3u);
  EXPECT_EQ(icon.calls[0], "fill 1,18 30x13 " + std::to_string(0x3C3C3C));
  EXPECT_EQ(frameSurface.calls, (std::vector<std::string>{"blit from 32 at 0,0 flags 0"}));
  EXPECT_TRUE(Recorder::Instance().boxes.empty()) << "the minor box is off by default";
}

TEST_F(IconExportsTest, ARefusedBlitIsLoggedAndTheObjectsPlaceIsFilled) {
  Update::CheckOutcome outcome;
  outcome.state = Update::UpdateState::NothingToShow;
  Update::PublishUpdateOutcomeForTesting(outcome);
  frameSurface.width = 640;
  frameSurface.height = 480;
  // Restored straight after the call, before any ASSERT could return early and leave the global
  // refusing blits in later tests.
  imageHost.blitOk = false;
  Host::Rect rc{8, 16, 40, 48};
  EditorDisplay(&descriptor, nullptr, nullptr, nullptr, &rc);
  imageHost.blitOk = true;
  // The fill is placed at rc's left and top, sized 40 - 8 by 48 - 16, which is 32x32.
  EXPECT_EQ(frameSurface.calls, (std::vector<std::string>{"fill 8,16 32x32 " + std::to_string(0x808080)}));
  ASSERT_EQ(Recorder::Instance().logs.size(), 1u);
  EXPECT_EQ(Recorder::Instance().logs[0].level, 6);
  EXPECT_EQ(Recorder::Instance().logs[0].text,
            "Blit from the extension icon (32x32, alpha) to the editor frame (640x480, no alpha) failed.\n");
  EXPECT_TRUE(Recorder::Instance().boxes.empty());
}

TEST_F(IconExportsTest, MakeIconExCopiesTheIconWithTheTransparentColour) {
  FakeSurface target;
  target.width = 16;
  // Returns 0, and the target gets exactly three steps: contents deleted, a clone of SDK->icon at
  // its own size (-1,-1), and the transparent colour 0xFF00FF. The fake Clone turns width 16 into
  // 32.
  EXPECT_EQ(MakeIconEx(&descriptor, &target.host, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(target.calls,
            (std::vector<std::string>{"delete", "clone 1 -1 -1", "transparent " + std::to_string(0xFF00FF)}));
  EXPECT_EQ(target.width, 32);
}

TEST_F(IconExportsTest, EditorDisplayOutsideTheEditorOrWithoutAFrameSurfaceIsFatal) {
  Host::Rect rc{0, 0, 32, 32};
  // Each statement runs in a death-test child, so RunMode and frameSurface.valid change only
  // there. The second case therefore runs in editor mode with an invalid frame.
  EXPECT_EXIT(
      {
        QuilletTest::InstallStderrSink();
        RunMode = RunModeApplication;
        EditorDisplay(&descriptor, nullptr, nullptr, nullptr, &rc);
      },
      ::testing::ExitedWithCode(3), "Cannot create Surface from editor window, not in editor.");
  EXPECT_EXIT(
      {
        QuilletTest::InstallStderrSink();
        frameSurface.valid = false;
        EditorDisplay(&descriptor, nullptr, nullptr, nullptr, &rc);
      },
      ::testing::ExitedWithCode(3), "Cannot create Surface from main window, unknown error.");
}

// Builds the icon from the shipped PNG (the test program's own resource 101) with the image
// host set up as `setUp` says; answers the framework-made surfaces' log and the boxes.
struct IconBuild {
  // The log and boxes of one build, plus the icon's width and alpha, or -1 and false when no icon
  // was made.
  std::vector<std::string> log;
  std::vector<std::string> boxes;
  int width = -1;
  bool alpha = false;
};
IconBuild BuildWith(void (*setUp)(ImageHost&)) {
  // imageHost is global, so it is reset before each case's setUp changes it.
  imageHost = ImageHost();
  setUp(imageHost);
  Recorder::Instance().Reset();
  IconBuild result;
  {
    // The fourth field is &imageHost, so ImportImage logs "through the manager".
    Host::mV withImages{nullptr, nullptr, &editorWindow, &imageHost, &kLibrary, nullptr, nullptr, nullptr};
    FrameworkState state;
    // The state is scoped, so its destruction, which must destroy every surface made, happens
    // before liveSurfaces is checked.
    BuildIcon(state, &withImages);
    if (state.icon) {
      result.width = Of(state.icon)->width;
      result.alpha = Of(state.icon)->alpha;
    }
  }
  EXPECT_EQ(imageHost.liveSurfaces, 0) << "every surface made is destroyed";
  result.log = imageHost.log;
  for (const auto& box : Recorder::Instance().boxes) result.boxes.push_back(box.caption + ": " + box.text);
  return result;
}

void NoChange(ImageHost&) {}
void NoAlpha(ImageHost& h) {
  h.importedAlpha = false;
}
void NoPrototype(ImageHost& h) {
  h.prototypeOk = false;
}
void ImportFailsAtLowDepth(ImageHost& h) {
  h.importOk = false;
  h.depth = 4;
}
void ImportFails(ImageHost& h) {
  h.importOk = false;
  h.depth = 24;
}
void BlitFails(ImageHost& h) {
  h.blitOk = false;
}

TEST(IconBuild, EveryStepAndItsBox) {
  Recorder::Instance().Install();
  const std::string prototype = "prototype 32 1 3";
  const std::string import = "import through the manager of a PNG";
  const std::string create = "create 32x32 with prototype";
  // The log differs by case: without imported alpha there is no "create alpha". A failed import
  // leaves the surface at Construct's 0x0. The depth from ImportInformation decides between the
  // "too small" box (4) and the plain failure (24).
  struct Case {
    const char* name;
    void (*setUp)(ImageHost&);
    std::vector<std::string> log;
    std::vector<std::string> boxes;
    int width;
    bool alpha;
  } cases[] = {
      {"with alpha", NoChange, {prototype, import, create, "create alpha"}, {}, 32, true},
      {"without alpha", NoAlpha, {prototype, import, create}, {}, 32, false},
      {"no prototype",
       NoPrototype,
       {prototype, import, create, "create alpha"},
       {"Kestrune error - Quillet: Getting surface prototype failed."},
       32,
       true},
      {"import fails, low depth",
       ImportFailsAtLowDepth,
       {prototype, import, "create 0x0 with prototype"},
       {"Failed to load ext icon - Quillet: Quillet's Icon.png uses a bit depth of 4, which is too small."},
       0,
       false},
      {"import fails",
       ImportFails,
       {prototype, import, "create 0x0 with prototype"},
       {"Failed to load ext icon - Quillet: Quillet's Icon.png failed to load."},
       0,
       false},
      {"blit fails",
       BlitFails,
       {prototype, import, create, "create alpha"},
       {"Kestrune error - Quillet: Blitting to ext icon surface failed. Last error: 7."},
       32,
       true},
  };
  for (const Case& c : cases) {
    // Names the case in any failure message from this iteration.
    SCOPED_TRACE(c.name);
    const IconBuild built = BuildWith(c.setUp);
    EXPECT_EQ(built.log, c.log);
    EXPECT_EQ(built.boxes, c.boxes);
    EXPECT_EQ(built.width, c.width);
    EXPECT_EQ(built.alpha, c.alpha);
  }
}

// With a null image filter manager in the fourth field, BuildIcon leaves state.icon null.
TEST(IconBuild, WithoutAnImageFilterManagerThereIsNoIcon) {
  Host::mV noImages{nullptr, nullptr, &editorWindow, nullptr, &kLibrary, nullptr, nullptr, nullptr};
  FrameworkState state;
  BuildIcon(state, &noImages);
  EXPECT_EQ(state.icon, nullptr);
}

}  // namespace
