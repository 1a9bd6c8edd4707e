// The run-time entry points: the object type's description, the life of an object, the
// OEFLAGS check, LoadObject's bookkeeping and the debugger entry points.
#include "core/dispatch.h"
#include "core/framework_state.h"
#include "services/process_facts.h"
#include "exports/exports.h"
#include "platform/platform.h"
#include "properties/block/stored_block.h"
#include "support/fake_host.h"
#include "support/test_support.h"
#include "xml_object/extension.h"

#include <gtest/gtest.h>

#include <thread>

using namespace Kestrune;
using QuilletTest::FakeHost;
using QuilletTest::FakeHostDescriptor;
using QuilletTest::Recorder;

namespace {

// Each test starts with a new FakeHost and an emptied Recorder, so the boxes and logs a test
// checks come from that test alone.
class RuntimeExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_unique<FakeHost>();
    Recorder::Instance().Reset();
  }
  std::unique_ptr<FakeHost> host;
  Recorder& rec = Recorder::Instance();
};

// GetInfos answers from a fixed table: codes 0 to 9 each have a listed answer, and -1, outside the
// table, answers 0.
TEST_F(RuntimeExportsTest, InfoAnswersComeFromTheFixedTable) {
  const std::pair<int, uint32_t> cases[] = {{0, 0x300}, {1, 0},   {2, 0x100}, {3, 0}, {4, 0}, {5, 0},
                                            {6, 2},     {7, 254}, {8, 1},     {9, 0}, {-1, 0}};
  for (auto [code, answer] : cases) EXPECT_EQ(GetInfos(code), answer) << code;
  const char16_t** dependencies = GetDependencies();
  ASSERT_NE(dependencies, nullptr);
  // The list holds no entries: its first element is already the null end.
  EXPECT_EQ(dependencies[0], nullptr);
  EXPECT_EQ(GetRunObjectDataSize(nullptr, nullptr), static_cast<short>(Host::kRunDataSize));
  EXPECT_EQ(Free(FakeHostDescriptor()), 0);
}

TEST_F(RuntimeExportsTest, RunInformationDescribesTheObjectType) {
  RunObjectInfos infos{};
  infos.spare = 0xAB;
  EXPECT_EQ(GetRunObjectInfos(nullptr, &infos), 1);
  EXPECT_EQ(infos.numActions, 41);
  EXPECT_EQ(infos.numConditions, 10);
  EXPECT_EQ(infos.numExpressions, 34);
  EXPECT_EQ(infos.editDataSize, 86);
  EXPECT_EQ(infos.oeFlags, 0x100u);
  EXPECT_EQ(infos.windowProcPriority, 100);
  EXPECT_EQ(infos.spare, 0xAB) << "the spare byte is not written";
  EXPECT_EQ(infos.editorPreferences, 0);
  EXPECT_EQ(infos.identifier, 0x5645584Cu) << "\"LXEV\", first character lowest";
  EXPECT_EQ(infos.version, 0x0102);
  // The action table is the framework's own routine array, and its slot at index numActions, 41,
  // is null and ends the list.
  EXPECT_EQ(infos.actions, SDK->actions.routines.data());
  EXPECT_EQ(infos.actions[41], nullptr);
}

// For OEFLAGS 0x100 the extension pointer fills the last pointer-sized slot of the run data.
// Create writes it and Destroy zeroes it again, and pause, continue and handle each answer 0 while
// the object lives.
TEST_F(RuntimeExportsTest, TheExtensionPointerLivesWhereTheFlagsSay) {
  host->Create("<a/>");
  const size_t offset = Host::ExtensionPointerOffset(0x100);
  EXPECT_EQ(offset + sizeof(void*), Host::kRunDataSize);
  EXPECT_NE(Host::ReadExtensionPointer(host->rundata(), offset), nullptr);
  EXPECT_EQ(host->extension()->Runtime.objectSelection.owner, host->extension());
  EXPECT_EQ(PauseRunObject(host->rundata()), 0);
  EXPECT_EQ(ContinueRunObject(host->rundata()), 0);
  EXPECT_EQ(HandleRunObject(host->rundata()), 0);
  host->Destroy();
  EXPECT_EQ(Host::ReadExtensionPointer(host->rundata(), offset), nullptr);
  // The position table: every flag adds its host block.
  EXPECT_EQ(Host::ExtensionPointerOffset(0x0010) - Host::ExtensionPointerOffset(0), 120u + 158u);
  EXPECT_EQ(Host::ExtensionPointerOffset(0x0020) - Host::ExtensionPointerOffset(0), 120u + 80u);
  EXPECT_EQ(Host::ExtensionPointerOffset(0x0200) - Host::ExtensionPointerOffset(0), 120u + 36u);
  // 0x0230 is 0x0200, 0x0020 and 0x0010 together, so its distance from the base is the three
  // blocks tested singly, 36 + 80 + 158, plus the same 120.
  EXPECT_EQ(Host::ExtensionPointerOffset(0x0230) - Host::ExtensionPointerOffset(0), 120u + 80u + 158u + 36u);
}

TEST_F(RuntimeExportsTest, AlteredFlagsEndTheProcessWithTheFatalError) {
  host->Create("<a/>");
  // 0: the pointer would be in the host's own (zero) bytes; 0x110: beyond the block, never read.
  for (uint32_t flags : {0x0000u, 0x0110u}) {
    // Each check runs in a child process and passes when that child exits with code 3 and its
    // stderr matches the text; 256 is 0x100 in decimal.
    EXPECT_EXIT(
        {
          QuilletTest::InstallStderrSink();
          host->rundata()->rHo.oeFlags = flags;
          HandleRunObject(host->rundata());
        },
        ::testing::ExitedWithCode(3),
        "OEFLAGS was altered between Fusion start and this MFA creation.\nThe MFA uses an object of OEFLAGS " +
            std::to_string(flags) + ", but the Extension expects OEFLAGS 256.");
  }
}

// A 62-byte block whose size word is 62, with a tag at offset 20 and a nonzero word at offset 40.
// With the tag "2TSK", LoadObject answers 0, zeroes the word at 40 and shows nothing.
TEST_F(RuntimeExportsTest, LoadObjectChecksTheTagAndClearsTheVisibilitySlot) {
  std::vector<uint8_t> block(62, 0);
  Properties::WriteU32(&block[0], 62);
  std::memcpy(&block[20], "2TSK", 4);
  Properties::WriteU32(&block[40], 0x12345678);
  EXPECT_EQ(LoadObject(FakeHostDescriptor(), u"x.mfa", reinterpret_cast<EDITDATA*>(block.data()), 0), 0);
  EXPECT_EQ(Properties::ReadU32(&block[40]), 0u);
  EXPECT_TRUE(rec.boxes.empty());
  // Changing the tag alone makes LoadObject show one property-error box.
  std::memcpy(&block[20], "1TSK", 4);
  LoadObject(FakeHostDescriptor(), u"x.mfa", reinterpret_cast<EDITDATA*>(block.data()), 0);
  ASSERT_EQ(rec.boxes.size(), 1u);
  EXPECT_EQ(rec.boxes[0].caption, "Kestrune property error - Quillet");
  EXPECT_EQ(rec.boxes[0].text, "Kestrune smart properties were not created correctly.");
  EXPECT_EQ(SDK->mV, FakeHostDescriptor());
}

TEST_F(RuntimeExportsTest, TheDebuggerTreeIsEmptyAndUnknownItemsAreRefused) {
  host->Create("<a/>");
  // The tree holds only its 0xFFFF end marker, so no item ID can be found in it.
  uint16_t* tree = GetDebugTree(host->rundata());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree[0], 0xFFFF);
  char16_t buffer[256] = {u'x', 0};
  // Both calls ask for items absent from the tree. GetDebugItem leaves the buffer as it was, and
  // each call writes one log line.
  GetDebugItem(buffer, host->rundata(), 0x85);
  EditDebugItem(host->rundata(), 3);
  EXPECT_EQ(buffer[0], u'x');
  ASSERT_EQ(rec.logs.size(), 2u);
  EXPECT_EQ(rec.logs[0].text, "Couldn't find debug ID in Fusion debugger list.\n");
}

TEST_F(RuntimeExportsTest, AnObjectBuiltOnAnotherThreadEndsTheProcess) {
  host->Create("<a/>");  // the late start-up has run on the main thread
  host->Destroy();
  // The second Create runs on a new thread, joined inside the child, and ends the child with code
  // 3.
  EXPECT_EXIT(
      {
        QuilletTest::InstallStderrSink();
        std::thread other([&] { host->Create("<a/>"); });
        other.join();
      },
      ::testing::ExitedWithCode(3), "Use of FusionDebugger outside of main thread is forbidden");
}

}  // namespace

namespace {
// GetOIListByIndex steps from the host's objectInfoList in 142-byte entries, so index 1 is first +
// 142. Index 2 lies past the fake host's entries, so it answers null and logs one line; the Reset
// before it clears what Create recorded.
TEST_F(RuntimeExportsTest, ObjectInfoEntriesAreFoundByIndexWithinTheHostsCount) {
  host->Create("<a/>");
  const auto& selection = host->extension()->Runtime.objectSelection;
  uint8_t* first = host->runHeader().objectInfoList;
  EXPECT_EQ(selection.firstObjectInfo, first);
  EXPECT_EQ(selection.GetOIListByIndex(1), first + 142) << "request 112 answers 0: 142-byte entries";
  rec.Reset();
  EXPECT_EQ(selection.GetOIListByIndex(2), nullptr);
  ASSERT_EQ(rec.logs.size(), 1u);
  EXPECT_EQ(rec.logs[0].text,
            "RunHeader::GetOIListByIndex() was passed invalid OIList index 2, are you passing a OI instead?\n");
}
}  // namespace
