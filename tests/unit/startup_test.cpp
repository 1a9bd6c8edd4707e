// The start-up: run mode, language, the descriptor from a sibling file or the resource, the
// language block choice, and the failures that make Initialize answer -1.
#include "core/folders.h"
#include "core/framework_state.h"
#include "core/settings_file.h"
#include "core/startup.h"
#include "exports/framework_builder.h"
#include "services/process_facts.h"
#include "exports/exports.h"
#include "core/host_library.h"
#include "platform/platform.h"
#include "support/test_support.h"
#include "support/fresh_process_test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

using namespace Kestrune;
using QuilletTest::Recorder;
using QuilletTest::U16;
using QuilletTest::U8;
using QuilletTest::WriteFile;

namespace {

uint32_t KESTRUNE_HOSTCALL Version25(mV*) {
  return 0x02050000u | 295;
}
uint32_t KESTRUNE_HOSTCALL VersionDeveloper25(mV*) {
  // Adds the 0x4000 bit; the language test uses this to make start-up read the developer edition's
  // registry key.
  return 0x02050000u | 0x4000 | 295;
}
Host::HostWord KESTRUNE_HOSTCALL NoRequest(mV*, int, void*, Host::HostWord, Host::HostWord, Host::HostWord) {
  // Answers 0 to every request from start-up.
  return 0;
}

class StartupTest : public QuilletTest::FreshProcessTest {
 protected:
  void SetUp() override {
    // The base class runs first; the library and host program paths are then pointed into this
    // test's own temporary folder, so sibling files are looked for there.
    FreshProcessTest::SetUp();
    dir = QuilletTest::MakeTempDir("startup");
    Platform::OverrideLibraryPath(U16(dir + "/Quillet.mfx"));
    Platform::OverrideHostProgramPath(U16(dir + "/host/runtime.exe"));
    descriptor = {Version25, NoRequest, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  }
  void TearDown() override {
    // Overrides are cleared with empty strings so later tests see no leftover paths.
    Platform::OverrideLibraryPath(u"");
    Platform::OverrideHostProgramPath(u"");
    Platform::OverrideCommandLine(u"");
  }
  // Gives "<no state>" when nothing was published, so a failed start-up shows up as a value
  // mismatch instead of a null dereference.
  std::string Identifier() const { return SDK ? (*SDK->json)["Identifier"].asString() : "<no state>"; }

  std::string dir;
  mV descriptor{};
};

const char* const kTinyDescriptor = R"({"Identifier":"%s","Lang":{"About":{"Name":"T"}}})";
std::string Tiny(const char* id) {
  std::string s = kTinyDescriptor;
  // Replaces the "%s" placeholder with id: Tiny("ENGL") gives
  // {"Identifier":"ENGL","Lang":{"About":{"Name":"T"}}}.
  s.replace(s.find("%s"), 2, id);
  return s;
}

TEST_F(StartupTest, PrefersTheLanguageSiblingThenThePlainSiblingThenTheResource) {
  WriteFile(dir + "/Quillet.EN.json", Tiny("ENGL"));
  WriteFile(dir + "/Quillet.json", Tiny("PLAI"));
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  // The default language code here is EN, so the EN sibling wins over the plain one.
  EXPECT_EQ(Identifier(), "ENGL");

  // Without a reset, a second Initialize answers 0 and reads nothing, as the next test shows.
  QuilletTest::ResetProcessState();
  std::remove((dir + "/Quillet.EN.json").c_str());
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  EXPECT_EQ(Identifier(), "PLAI");

  QuilletTest::ResetProcessState();
  std::remove((dir + "/Quillet.json").c_str());
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  // With no sibling left, the descriptor built into the library is used; its identifier is "LXEV".
  EXPECT_EQ(Identifier(), "LXEV");
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(StartupTest, SiblingBesideTheHostProgramOrInItsRuntimeFolderIsFound) {
  std::string host = dir + "/host";
  std::string runtime = host + "/Data/Runtime";
  std::filesystem::create_directories(runtime);
  WriteFile(runtime + "/Quillet.json", Tiny("RUNT"));
  // Only the runtime folder has the file, so it is found there.
  EXPECT_EQ(U8(GetSiblingPath(u"json")), host + "/Data/Runtime/Quillet.json");
  WriteFile(host + "/Quillet.json", Tiny("HOST"));
  // Once a file sits beside the host program, that one is preferred over the runtime folder.
  EXPECT_EQ(U8(GetSiblingPath(u"json")), host + "/Quillet.json");
  // With no file of that extension anywhere, the answer is an empty path.
  EXPECT_EQ(U8(GetSiblingPath(u"png")), "");
}

TEST_F(StartupTest, ASecondInitializeAnswersZeroAndReadsNothing) {
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  FrameworkState* first = SDK;
  WriteFile(dir + "/Quillet.json", "not json");
  // The unparsable sibling would fail a real load; success and the unchanged state pointer show it
  // was never read.
  EXPECT_EQ(Initialize(&descriptor, 0), 0);
  EXPECT_EQ(SDK, first);
  EXPECT_TRUE(rec.boxes.empty());
}

struct FailureCase {
  const char* name;
  std::string fileContent;
  const char* caption;
  const char* text;
};

TEST_F(StartupTest, DescriptorFaultsShowOneBoxAndFail) {
  const FailureCase cases[] = {
      {"empty file", "", "Error parsing JSON - Quillet",
       "JSON file for Quillet couldn't be parsed:\nLine 1, char 0: Unrecognised start; not a UTF-8 BOM or brace. Is "
       "the "
       "JSON not in UTF-8 encoding?"},
      {"trailing garbage", "{} x", "Error parsing JSON - Quillet",
       "JSON file for Quillet couldn't be parsed:\nLine 1, char 3: Trailing garbage: `x`"},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.name);
    rec.Reset();
    const std::string bytes = c.fileContent;
    // The builder is called directly on the bytes, so each fault is tested without the file
    // lookup.
    const BuildOutcome built = BuildFrameworkState(bytes.data(), bytes.size(), &descriptor, OperationTable());
    EXPECT_EQ(built.status, StateBuildStatus::ParseFailed);
    EXPECT_EQ(built.state, nullptr);
    ASSERT_EQ(rec.boxes.size(), 1u);
    EXPECT_EQ(rec.boxes[0].caption, c.caption);
    // Character positions count from 0: in "{} x" the stray "x" is at char 3, and an empty file
    // fails at char 0.
    EXPECT_EQ(rec.boxes[0].text, c.text);
  }
  // Initialize answers -1 for such a descriptor and publishes nothing.
  WriteFile(dir + "/Quillet.json", "{} x");
  EXPECT_EQ(Initialize(&descriptor, 0), -1);
  // On failure nothing is published, so SDK stays null.
  EXPECT_EQ(SDK, nullptr);
}

TEST_F(StartupTest, RunModeFollowsTheHostProcess) {
  struct Case {
    const char* name;
    void* window;
    int quiet;
    int expected;
  } cases[] = {{"quiet", nullptr, 1, RunModeQuiet},
               {"editor", &descriptor, 0, RunModeEditor},
               {"application", nullptr, 0, RunModeApplication}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuilletTest::ResetProcessState();
    descriptor.window = c.window;
    ASSERT_EQ(Initialize(&descriptor, c.quiet), 0);
    EXPECT_EQ(RunMode, c.expected);
    // The window pointer passed in is recorded unchanged.
    EXPECT_EQ(EditorWindow, c.window);
    EXPECT_TRUE(IsFusion25);
    // Checked against the same platform query of the ntdll exports.
    EXPECT_EQ(IsWine, Platform::NtdllExports("wine_get_version")) << "true exactly under Wine";
    EXPECT_EQ(MainThreadID, Platform::CurrentThreadId());
  }
}

TEST_F(StartupTest, TheEditorsTestRunIsRecognisedByItsFolders) {
  // <root>/Extensions/Unicode/Quillet.mfx run by <root>/Data/Runtime/Unicode/edrt.exe, with
  // <root>/mmf2.exe present.
  std::string root = dir + "/Fusion/";
  // Folder layout alone is not enough: the built-application result below shows the extra file at
  // the root is also required.
  std::filesystem::create_directories(root + "Extensions/Unicode");
  Platform::OverrideLibraryPath(U16(root + "Extensions/Unicode/Quillet.mfx"));
  Platform::OverrideHostProgramPath(U16(root + "Data/Runtime/Unicode/edrt.exe"));
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  EXPECT_EQ(RunMode, RunModeApplication) << "without mmf2.exe it is a built application";

  // An empty file is enough; only its presence is tested.
  WriteFile(root + "mmf2.exe", "");
  QuilletTest::ResetProcessState();
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  EXPECT_EQ(RunMode, RunModeTestRun);
  // The root is reported with its trailing separator, exactly as built here.
  EXPECT_EQ(U8(FusionRootFolder()), root);
}

TEST_F(StartupTest, EditorLanguageComesFromTheRegistryAndPicksTheSibling) {
  Platform::WriteUserRegistryTextForTesting(u"Software\\Clickteam\\Fusion Developer 2.5\\General", u"language",
                                            u"1036");
  // Each edition key holds a different value, so the chosen code shows which key was read: the
  // developer one gives FR, the standard one JP.
  Platform::WriteUserRegistryTextForTesting(u"Software\\Clickteam\\Fusion 2.5\\General", u"language", u"1041");
  WriteFile(dir + "/Quillet.FR.json", Tiny("FREN"));
  WriteFile(dir + "/Quillet.JP.json", Tiny("JAPN"));
  struct Case {
    const char* name;
    uint32_t(KESTRUNE_HOSTCALL* version)(mV*);
    void* window;
    const char* code;
    const char* identifier;
  } cases[] = {{"developer edition", VersionDeveloper25, &descriptor, "FR", "FREN"},
               {"standard edition", Version25, &descriptor, "JP", "JAPN"},
               {"built application reads no language", Version25, nullptr, "EN", "LXEV"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QuilletTest::ResetProcessState();
    // Both the version query and the window change per case, and the state is reset before each
    // Initialize.
    descriptor.versionQuery = c.version;
    descriptor.window = c.window;
    ASSERT_EQ(Initialize(&descriptor, 0), 0);
    EXPECT_EQ(U8(std::u16string(LanguageCode)), c.code);
    EXPECT_EQ(Identifier(), c.identifier);
  }
  EXPECT_TRUE(rec.boxes.empty());
}

TEST_F(StartupTest, LanguagesSettingChoosesTheBlockIgnoringCaseAndOneLeadingSpace) {
  WriteFile(dir + "/Quillet.json",
            R"({"Identifier":"LANG","Deutsch":{"About":{"Name":"D"}},"UK English":{"About":{"Name":"E"}},"x":1})");
  struct Case {
    const char* setting;
    bool editor;
    const char* chosen;
  } cases[] = {{"Languages = French; UK English\n", true, "UK English"},
               {"Languages=French;  uk english\n", true, "Deutsch"},  // two spaces: only one is dropped
               {"Languages=uk ENGLISH\n", true, "UK English"},
               {"Languages=UK English\n", false, "Deutsch"}};  // built applications use the default block
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setting);
    QuilletTest::ResetProcessState();
    WriteFile(dir + "/Kestrune.ini", c.setting);
    descriptor.window = c.editor ? &descriptor : nullptr;
    ASSERT_EQ(Initialize(&descriptor, 0), 0);
    EXPECT_EQ(U8(CurrentLanguageName), c.chosen);
  }
}

TEST_F(StartupTest, WithoutAboutNameTheLastEntryIsTheLanguage) {
  // Set directly because the builder is called without Initialize; built applications use the
  // default block.
  RunMode = RunModeApplication;
  const std::string lastIsObject = R"({"Identifier":"LAST","A":{"Actions":[]},"B":{"Conditions":[]}})";
  BuildOutcome built = BuildFrameworkState(lastIsObject.data(), lastIsObject.size(), &descriptor, OperationTable());
  ASSERT_EQ(built.status, StateBuildStatus::Ok);
  EXPECT_EQ(U8(built.state->languageName), "B");
  // No block has an About Name, so the last entry, "B", is taken, and the language pointer refers
  // into the parsed document itself.
  EXPECT_EQ(built.state->language, &(*built.state->json)["B"]);

  // A last entry that is no object gives the "Internal JSON error" box; the state is still built.
  rec.Reset();
  const std::string lastIsText = R"({"A":{"Actions":[]},"Identifier":"LAST"})";
  // Here the last entry is the text "Identifier", which cannot serve as a language block.
  built = BuildFrameworkState(lastIsText.data(), lastIsText.size(), &descriptor, OperationTable());
  ASSERT_EQ(built.status, StateBuildStatus::Ok);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Internal JSON error - Quillet");
  EXPECT_EQ(rec.boxes[0].text, "The JSON parser could not find a JSON object to use for current language.");
  // The state is still built, but with no language block it has no actions.
  EXPECT_TRUE(built.state->actions.infos.empty());

  // Initialize publishes the chosen block's name as a process fact.
  WriteFile(dir + "/Quillet.json", lastIsObject);
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  EXPECT_EQ(U8(CurrentLanguageName), "B");
}

// Every box of the property list that names the language names the block the settings chose,
// not "<default>": the name is set before the list that reports through it is built.
TEST_F(StartupTest, StartupBoxesNameTheChosenLanguage) {
  // Each property fault gives its own box in list order. Indices count every list item from 0,
  // including the "Category" string.
  WriteFile(dir + "/Quillet.json", R"({"Identifier":"LANG","Deutsch":{"About":{"Name":"D"}},
    "UK English":{"About":{"Name":"E"},"Properties":[
      "Category",
      {"Type":"!Reserved","Title":"R"},
      {"Type":"Editbox String"},
      {"Type":"Editbox String","Title":"Speed"},
      {"Type":"Editbox String","Title":"speed"},
      {"Type":"Editbox Strin","Title":"Typo"}]}})");
  WriteFile(dir + "/Kestrune.ini", "Languages=UK English\n");
  // A window is set so the editor run mode applies and the Languages setting is honoured.
  descriptor.window = &descriptor;
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  const char* const expected[] = {
      "Properties contains a string \"Category\" instead of an object. Multiple categories of properties not "
      "currently implemented. (UK English)",
      "You have specified an invalid Parameter type \"!Reserved\". These types are reserved. (UK English)",
      "Invalid or no title specified for property index 2. (UK English)",
      "Property title \"speed\" is reused between JSON index 3 and index 4. (UK English)",
      "Property index 5 \"Typo\" has an unrecognised property type \"Editbox Strin\" in the JSON (under UK English "
      "language).\nCheck your spelling of the \"Type\" Parameter.",
  };
  std::vector<std::string> texts;
  for (const QuilletTest::RecordedBox& box : rec.boxes) texts.push_back(box.text);
  EXPECT_EQ(texts, std::vector<std::string>(std::begin(expected), std::end(expected)));
}

TEST_F(StartupTest, AToolWithoutVersionQueryMustBeTheMossgroveProgram) {
  descriptor.versionQuery = nullptr;
  Platform::OverrideHostProgramPath(u"C:\\Tools\\Mossgrove.exe");
  // With no version query, start-up accepts this one host program, uses the built-in descriptor
  // and leaves the run mode undetermined.
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  EXPECT_EQ(Identifier(), "LXEV");
  EXPECT_EQ(RunMode, RunModeUndetermined);

  // The exit runs in a child process, so it does not end the test program. The child resets its
  // state and installs the recorder itself, then any other host program makes Initialize exit with
  // code 3.
  EXPECT_EXIT(
      {
        QuilletTest::ResetProcessState();
        Recorder::Instance().Install();
        Platform::OverrideHostProgramPath(u"C:\\Tools\\Other.exe");
        Initialize(&descriptor, 0);
      },
      ::testing::ExitedWithCode(3), "");
}

TEST_F(StartupTest, ATemporaryRuntimeTakesItsPathFromTheCommandLine) {
  Platform::OverrideHostProgramPath(u"C:\\Temp\\x.tmp\\stdrt.exe");
  Platform::OverrideCommandLine(u"\"C:\\Temp\\x.tmp\\stdrt.exe\" /SF \"D:\\Games\\My Game.exe\" -x");
  // The quoted path after /SF is taken as the running application, spaces included, and later
  // arguments are ignored.
  EXPECT_EQ(U8(RunningApplicationPath()), "D:\\Games\\My Game.exe");
  Platform::OverrideCommandLine(u"stdrt.exe /SF \"unterminated");
  // With the quote left unterminated, the host program's own path is used instead.
  EXPECT_EQ(U8(RunningApplicationPath()), "C:\\Temp\\x.tmp\\stdrt.exe");
}

TEST_F(StartupTest, InvalidParameterHandlerIsInstalledUnlessQuietOrAlreadySet) {
  Platform::SetInvalidParameterHandler(nullptr);
  // In quiet mode no handler is installed, so the one cleared above stays null.
  ASSERT_EQ(Initialize(&descriptor, 1), 0);
  EXPECT_EQ(Platform::CurrentInvalidParameterHandler(), nullptr);
  QuilletTest::ResetProcessState();
  ASSERT_EQ(Initialize(&descriptor, 0), 0);
  ASSERT_EQ(Platform::CurrentInvalidParameterHandler(), &Kestrune_Invalid_Parameter);

  rec.Reset();
  // Calling the handler directly shows what it reports: one log line at level 6 and one box.
  Platform::CurrentInvalidParameterHandler()(nullptr, nullptr, nullptr, 0, 0);
  ASSERT_EQ(rec.logs.size(), 1u);
  EXPECT_EQ(rec.logs[0].level, 6);
  EXPECT_EQ(rec.logs[0].text, "CRT invalid parameter crash - since it's not Debug, no trace information.");
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Invalid parameter crash! - Quillet");
  // Cleared so later tests start with no handler installed.
  Platform::SetInvalidParameterHandler(nullptr);
}

}  // namespace
