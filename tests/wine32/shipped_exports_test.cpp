// The shipped Quillet.mfx called as the 32-bit host calls it: every export looked up by name
// (GetProcAddress) and called through the host's own pointer type (hostsim/runtime/
// host_export_types.h), with the callee's stack and registers checked after each call
// (hostsim/runtime/host_call.h). The scenarios call the same way the exports that the simulator
// plays; this program calls the others: set-up answers, menus and texts, the object's stored
// block, pausing a run-time object, the debugger, and the run-time library's invalid-parameter
// handler. (DllMain is the system loader's: loading the library calls it.) A callee that removes another number
// of argument bytes than the host leaves to it, or changes a register the host keeps, fails
// here with its name. Only the 32-bit Windows build has more than one calling convention, so
// only it builds this program.
#include "hostsim/runtime/extension_api.h"
#include "hostsim/runtime/extension_catalog.h"
#include "hostsim/runtime/host_call.h"
#include "hostsim/runtime/host_export_types.h"
#include "hostsim/runtime/host_process.h"
#include "hostsim/runtime/host_sink.h"
#include "hostsim/runtime/library_loader.h"
#include "hostsim/runtime/object_host.h"
#include "tests/support/plain_result_printer.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace HostSim;
namespace Types = HostSim::HostTypes;

std::vector<std::string>& Breaks() {
  static std::vector<std::string> breaks;
  return breaks;
}

void RecordBreak(const char* routine, HostConvention, size_t, const StackReport& report) {
  Breaks().push_back(std::string(routine) + ": removed " + std::to_string(report.bytesRemoved) + " bytes" +
                     (report.registersKept ? "" : ", changed EBX, ESI or EDI"));
}

// The library, loaded once for the program, initialised by a host of the application mode.
class ShippedLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    const char* path = std::getenv("QUILLET_SHIPPED_LIBRARY");
    ASSERT_NE(path, nullptr) << "QUILLET_SHIPPED_LIBRARY names the Quillet.mfx to test";
    std::string error;
    library = OpenLibrary(path, error);
    ASSERT_NE(library, nullptr) << error;
    ASSERT_EQ(ResolveExports(library, api), "");
    SetConventionBreakHandler(RecordBreak);
    sink = MakeSink(sinkState);
    api.installSink(&sink);
    process = new HostProcess(HostMode::App);
    ASSERT_EQ(api.initialize(process->descriptor(), 0), 0);
    ASSERT_EQ(api.getRunObjectInfos(process->descriptor(), &infos), 1);
  }
  static void TearDownTestSuite() {
    if (process) api.free(process->descriptor());
    EXPECT_EQ(Breaks(), std::vector<std::string>{}) << "calls that broke the host's calling convention";
  }
  void SetUp() override {
    ASSERT_NE(process, nullptr);
    Breaks().clear();
  }
  void TearDown() override { EXPECT_EQ(Breaks(), std::vector<std::string>{}); }

  // The export `name`, with the host's type.
  template <typename Pointer>
  static HostRoutine<Pointer> Export(const char* name) {
    HostRoutine<Pointer> routine;
    routine.Bind(name, reinterpret_cast<Pointer>(FindExport(library, name)));
    EXPECT_TRUE(routine) << name;
    return routine;
  }
  static mV* host() { return process->descriptor(); }

  static LibraryHandle library;
  static ExtensionApi api;
  static SinkState sinkState;
  static Kestrune::Platform::Sink sink;
  static HostProcess* process;
  static RunObjectInfos infos;
};
LibraryHandle ShippedLibrary::library = nullptr;
ExtensionApi ShippedLibrary::api;
SinkState ShippedLibrary::sinkState;
Kestrune::Platform::Sink ShippedLibrary::sink;
HostProcess* ShippedLibrary::process = nullptr;
RunObjectInfos ShippedLibrary::infos{};

TEST_F(ShippedLibrary, SetUpAnswers) {
  const auto getInfos = Export<Types::GetInfos>("GetInfos");
  EXPECT_EQ(getInfos(7), 254u);
  EXPECT_EQ(getInfos(8), 1u);
  EXPECT_EQ(getInfos(5), 0u);
  const char16_t** dependencies = Export<Types::GetDependencies>("GetDependencies")();
  ASSERT_NE(dependencies, nullptr);
  EXPECT_EQ(dependencies[0], nullptr);
  EXPECT_EQ(infos.identifier, 0x5645584Cu);
  EXPECT_EQ(api.getRunObjectDataSize(nullptr, nullptr), 362);
  // One routine for both; it reads nothing of the block.
  uint8_t runData[362] = {};
  auto* rdPtr = reinterpret_cast<Types::RUNDATA*>(runData);
  EXPECT_EQ(Export<Types::PauseRunObject>("PauseRunObject")(rdPtr), 0);
  EXPECT_EQ(Export<Types::ContinueRunObject>("ContinueRunObject")(rdPtr), 0);
}

TEST_F(ShippedLibrary, MenusAndMenuIdentifiers) {
  const struct {
    const char* menu;
    const char* code;
    short first;
  } kinds[] = {{"GetActionMenu", "GetActionCodeFromMenu", 25000},
               {"GetConditionMenu", "GetConditionCodeFromMenu", 26000},
               {"GetExpressionMenu", "GetExpressionCodeFromMenu", 27000}};
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.menu);
    void* menu = Export<Types::GetMenu>(kind.menu)(host(), nullptr, nullptr);
    ASSERT_NE(menu, nullptr);
    EXPECT_GT(GetMenuItemCount(static_cast<HMENU>(menu)), 0);
    DestroyMenu(static_cast<HMENU>(menu));
    EXPECT_EQ(Export<Types::GetCodeFromMenu>(kind.code)(host(), static_cast<short>(kind.first + 28)), 28);
  }
}

// The texts of the editor's event lists, each written into the host's buffer.
TEST_F(ShippedLibrary, EntryTextsIntoTheHostsBuffers) {
  char16_t buffer[260];
  const struct {
    const char* name;
    short id;
    const char16_t* text;
  } strings[] = {{"GetActionString", 0, u"Load File %0"},
                 {"GetConditionString", 9, u"%o Expression %0 Is True"},
                 {"GetExpressionString", 0, u"XmlFileName("},
                 {"GetExpressionTitle", 0, u"XmlFileName("}};
  for (const auto& s : strings) {
    buffer[0] = u'?';
    Export<Types::GetEntryString>(s.name)(host(), s.id, buffer, static_cast<short>(260));
    EXPECT_EQ(std::u16string(buffer), s.text) << s.name;
  }
  const struct {
    const char* name;
    short id;
    const char16_t* text;
  } titles[] = {{"GetActionTitle", 0, u"Filename"},
                {"GetConditionTitle", 9, u"Expression"},
                {"GetExpressionParam", 5, u"Attribute name"}};
  for (const auto& t : titles) {
    buffer[0] = u'?';
    Export<Types::GetEntryParameterTitle>(t.name)(host(), t.id, static_cast<short>(0), buffer, static_cast<short>(260));
    EXPECT_EQ(std::u16string(buffer), t.text) << t.name;
  }
  char16_t name[260], author[260], copyright[260], comment[260], www[260];
  EXPECT_EQ(Export<Types::GetObjInfos>("GetObjInfos")(host(), nullptr, name, author, copyright, comment, www), comment);
  EXPECT_EQ(std::u16string(name), u"Quillet");
  EXPECT_EQ(std::u16string(Export<Types::GetHelpFileName>("GetHelpFileName")()), u"Help/Example.chm");
}

uint32_t WordAt(const uint8_t* block, size_t offset) {
  uint32_t word;
  std::memcpy(&word, block + offset, sizeof word);
  return word;
}
void PutWord(uint8_t* block, size_t offset, uint32_t word) {
  std::memcpy(block + offset, &word, sizeof word);
}

// A new object's stored block, built by the library at the address and of the size the host
// allocated, then loaded, duplicated and unloaded as the editor does. The block is a file format
// of 32-bit words at fixed offsets: its host header, the smart-property header at 20, and the
// visibility slot at 40, which holds an address only in memory and is cleared whenever the host
// loads or duplicates a block.
TEST_F(ShippedLibrary, StoredBlockAtTheHostsAddress) {
  constexpr size_t kVisibilitySlot = 40;
  uint8_t* block = process->NewEditData(infos.editDataSize);
  ASSERT_NE(block, nullptr);
  auto* edPtr = reinterpret_cast<Types::EDITDATA*>(block);
  uint8_t levelObject[64] = {};
  ASSERT_EQ(api.createObject(host(), reinterpret_cast<Types::LevelObject*>(levelObject), edPtr), 0);
  EXPECT_EQ(WordAt(block, 0), infos.editDataSize);   // size word
  EXPECT_EQ(WordAt(block, 8), 0x102u);               // version 2, smart properties
  EXPECT_EQ(WordAt(block, 16), 20u);                 // the smart-property header's offset
  EXPECT_EQ(std::memcmp(block + 20, "2TSK", 4), 0);  // its version tag
  EXPECT_EQ(WordAt(block, 36), infos.editDataSize);  // its size of the block
  PutWord(block, kVisibilitySlot, 0xCAFEF00Du);
  EXPECT_EQ(Export<Types::LoadObject>("LoadObject")(host(), u"project.mfa", edPtr, 0), 0);
  EXPECT_EQ(WordAt(block, kVisibilitySlot), 0u);
  PutWord(block, kVisibilitySlot, 0xCAFEF00Du);
  uint8_t objectInfo[64] = {};
  Export<Types::DuplicateObject>("DuplicateObject")(host(), reinterpret_cast<Types::ObjectInfo*>(objectInfo), edPtr);
  EXPECT_EQ(WordAt(block, kVisibilitySlot), 0u);
  Export<Types::UnloadObject>("UnloadObject")(host(), edPtr, 0);
  process->ReleaseEditData();
}

// The debugger's exports on a live run-time object, whose Extension the library finds in the
// RUNDATA the host hands over. The object registers no debugger items: the tree is only its
// terminator, and an item asked for by number is reported missing in the log.
TEST_F(ShippedLibrary, DebuggerOnALiveObject) {
  struct NoEvents : EventRunner {
    void RunEvents(int) override {}
  } events;
  ASSERT_NE(process->NewEditData(infos.editDataSize), nullptr);
  uint8_t levelObject[64] = {};
  ASSERT_EQ(api.createObject(host(), reinterpret_cast<Types::LevelObject*>(levelObject),
                             reinterpret_cast<Types::EDITDATA*>(process->editData())),
            0);
  const Catalog catalog = ReadCatalog(api, host(), infos);
  ObjectHost object(api, *process, infos, catalog, events);
  std::string error;
  ASSERT_TRUE(object.Create(error)) << error;
  uint16_t* tree = Export<Types::GetDebugTree>("GetDebugTree")(object.runData());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree[0], 0xFFFF);
  const size_t before = sinkState.logLines.size();
  char16_t buffer[256] = {u'x', 0};
  Export<Types::GetDebugItem>("GetDebugItem")(buffer, object.runData(), 1);
  Export<Types::EditDebugItem>("EditDebugItem")(object.runData(), 1);
  EXPECT_EQ(buffer[0], u'x');
  EXPECT_EQ(sinkState.logLines.size(), before + 2);
  object.Destroy();
  process->ReleaseEditData();
}

// The C run-time's invalid-parameter handler: a plain call, which logs and shows its box.
TEST_F(ShippedLibrary, InvalidParameterHandler) {
  const size_t before = sinkState.logLines.size();
  Export<Types::Kestrune_Invalid_Parameter>("Kestrune_Invalid_Parameter")(nullptr, nullptr, nullptr, 0u,
                                                                           static_cast<uintptr_t>(0));
  bool logged = false;
  for (size_t i = before; i < sinkState.logLines.size(); ++i)
    logged = logged || sinkState.logLines[i].find("CRT invalid parameter crash") != std::string::npos;
  EXPECT_TRUE(logged);
}

}  // namespace

// gtest's own printer crashes a failing 32-bit program in the wine root with an arbitrary exit
// status (support/plain_result_printer.h); a planted fault must fail this program.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  QuilletTest::UsePlainResultPrinter();
  return RUN_ALL_TESTS();
}
